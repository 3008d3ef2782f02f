/*
 * Serves an operator's web console over HTTP or HTTPS: static page files, JSON views of the
 * backend, and changes to settings, player locks, the gate and the fault rules. Bind checks the
 * options, builds the server and registers the routes, Run then blocks serving requests, and Stop
 * ends it from another thread. Requests first meet Gatekeeper, which lets an /api/ call through to
 * its route on the strength of a session held in memory. Reads go mostly to ConsolePages, while
 * changes run one at a time under a shared mutex and are written to the audit log before the
 * reply. Sessions live in a map with its own mutex, so they end with the process.
 */
#include "backend/ConsoleServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "backend/BackendHttpServer.h"
#include "backend/BackendSeed.h"
#include "backend/BackendService.h"
#include "backend/ConsoleAssets.h"
#include "backend/ConsoleAudit.h"
#include "backend/ConsolePages.h"
#include "backend/FaultScript.h"
#include "backend/SettingsDocumentCheck.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/codec/SecureRandom.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
// 4 << 20 is 4,194,304 bytes. A settings document arrives whole in one body, so this also caps the
// size of a document that can be published.
constexpr size_t MAX_BODY_BYTES = size_t{4} << 20;
constexpr size_t SECRET_BYTES = 32;
constexpr int64_t SESSION_MS = 12 * 3600 * 1000;  // a sign-in lasts a working day
// Must stay above zero: SignIn takes the first map entry as its starting candidate when the map is
// full, which needs at least one entry.
constexpr size_t MAX_SESSIONS = 64;
constexpr size_t MAX_NAME_BYTES = 64;
constexpr size_t MAX_NOTE_BYTES = 200;
constexpr int DEFAULT_PER_PAGE = 50;
constexpr size_t DEFAULT_LINES = 200;
constexpr const char* DEFAULT_NAME = "operator";
// Only the console's own files run in the page: no inline script, nothing from elsewhere.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// Base64 without the characters a cookie or a header would need quoted.
std::optional<std::string> NewSecret() {
    // 32 bytes encode to 44 Base64 characters, one of them padding, so 43 are left after the
    // trimming below. Both the session id and the CSRF token are made here.
    auto text = skid::SecureRandom::Base64Text(SECRET_BYTES);
    if (!text) return std::nullopt;
    // These two swaps give the URL-safe Base64 alphabet; they map one to one, so no randomness is
    // lost.
    for (char& c : *text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!text->empty() && text->back() == '=') text->pop_back();
    return text;
}

// A body that cannot be encoded goes out as an empty object, still with the status given.
void Reply(httplib::Response& response, int status, const JsonValue& body) {
    response.status = status;
    response.set_content(QNCore::JsonSerializer::JsonEncode(body).value_or("{}"), JSON_TYPE);
}

// Gives refusals one shape, ok false and a message. It returns void, which lets the handlers write
// "return Refuse(...)" as an early exit.
void Refuse(httplib::Response& response, int status, const std::string& message) {
    Reply(response, status, JsonTable{{"ok", false}, {"message", message}});
}

// Gives nothing both for text that is not JSON and for JSON that is not an object, such as [1].
// Callers can therefore index the result by key without checking its kind again.
std::optional<JsonValue> Body(const httplib::Request& request) {
    auto body = QNCore::JsonSerializer::JsonDecode(request.body);
    if (!body || !body->IsTable()) return std::nullopt;
    return body;
}

// std::stoi reads leading digits, so "12abc" gives 12, while "abc" or a number too large for an
// int throws and gives the fallback. The range is not checked here; that is left to the caller.
int NumberParam(const httplib::Request& request, const char* name, int fallback) {
    if (!request.has_param(name)) return fallback;
    try {
        return std::stoi(request.get_param_value(name));
    } catch (...) {
        return fallback;
    }
}

// The value of one cookie of the request's Cookie header, or empty.
std::string CookieValue(const httplib::Request& request, const std::string& name) {
    const std::string header = request.get_header_value("Cookie");
    size_t at = 0;
    while (at < header.size()) {
        // The last pair has no semicolon, so find gives npos and the minimum turns that into the
        // end of the header. With "a=1; sid=xyz" the first pair ends at 3 and the next search
        // starts at 4; the second ends at 12, and 13 ends the loop.
        const size_t end = std::min(header.find(';', at), header.size());
        std::string pair = header.substr(at, end - at);
        at = end + 1;
        // Browsers separate pairs with a semicolon and a space, so the space has to go before the
        // name is compared. A pair of nothing but spaces is passed over.
        const size_t start = pair.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        pair = pair.substr(start);
        // The equals sign is part of the comparison, so a cookie whose name merely begins with the
        // wanted one does not match. The value may itself contain equals signs, since everything
        // after the first is returned.
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
    }
    return {};
}

// A text for the audit log: at most maxBytes, control characters as spaces, or the fallback when
// nothing printable is left.
std::string PrintableText(const JsonValue& value, size_t maxBytes, const std::string& fallback) {
    std::string text = value.AsString();
    if (text.size() > maxBytes) text.resize(maxBytes);
    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
    // negative, count as below 0x20 and be blanked.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text.find_first_not_of(' ') == std::string::npos ? fallback : text;
}

// Keeps the order of the list it is given. The check, the publish reply and the audit entry use it
// alike, so a change looks the same in all three.
JsonValue ChangesJson(const std::vector<SettingsChange>& changes) {
    JsonList list;
    for (const auto& change : changes)
        list.emplace_back(JsonTable{{"path", change.path},
                                    {"before", change.before},
                                    {"after", change.after},
                                    {"added", change.added},
                                    {"removed", change.removed}});
    return list;
}

}  // namespace

// Handlers run on several worker threads at once, so shared state needs its locks. Where both
// mutexes are needed, m_changeMutex is taken first and m_sessionMutex inside it, through
// SessionOf; taking them the other way round anywhere could deadlock.
class ConsoleServer::Impl {
public:
    // Keeps references to the service, faults and audit log, so these must outlive the console.
    // The token is only stored here; Bind is what refuses an empty one.
    Impl(BackendService& service, FaultScript& faults, RequestLog* log, RequestStats* stats,
         ConsoleAudit& audit, std::string operatorToken)
        : m_service(service),
          m_faults(faults),
          m_audit(audit),
          m_pages(service, faults, log, stats),
          m_token(std::move(operatorToken)) {
        // Each environment gets a checker built from its own seed settings. An environment missing
        // from this map is answered 404 by the check and publish routes.
        for (const auto& environment : service.Seed().Environments())
            m_checks.emplace(environment.name, SettingsDocumentCheck(environment.settings));
    }

    // Returns the port bound, or -1 with the reason in *error, which must not be null. The options
    // are checked before a server is created, and nothing is served until Run.
    int Bind(const ConsoleOptions& options, std::string* error) {
        // Giving either file counts as asking for https, so a forgotten second file is an error
        // and not a quiet fall back to plain http.
        const bool tls = !options.certificateFile.empty() || !options.keyFile.empty();
        if (tls && (options.certificateFile.empty() || options.keyFile.empty())) {
            *error = "the console's https needs both a certificate and a key";
            return -1;
        }
        // The operator token and the session cookie would cross the network readable over plain
        // http, so that is allowed only where traffic stays on the machine.
        if (!tls && !BackendHttpServer::IsLoopback(options.host)) {
            *error =
                "the console is served over plain http on a loopback address only; give --tls-cert and "
                "--tls-key";
            return -1;
        }
        // SignIn compares against this token, and an empty one would be matched by an empty
        // submission.
        if (m_token.empty()) {
            *error = "the console needs the operator token";
            return -1;
        }
        if (tls) {
            auto secure = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(),
                                                               options.keyFile.c_str());
            if (!secure->is_valid()) {
                *error = "the certificate or key cannot be read";
                return -1;
            }
            // m_secure is set with the https server because the cookies carry the Secure attribute
            // only then; a browser may drop such a cookie over plain http and sign-in would not
            // last.
            m_server = std::move(secure);
            m_secure = true;
        } else {
            m_server = std::make_unique<httplib::Server>();
        }
        // The server takes ownership of the pool and deletes it. Four workers mean up to four
        // handlers run at the same time, which is why sessions and changes are locked.
        m_server->new_task_queue = [] { return new httplib::ThreadPool(4); };
        m_server->set_payload_max_length(MAX_BODY_BYTES);
        // Runs before a route is chosen, so a new /api/ route is covered without any code of its
        // own.
        m_server->set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                return Gatekeeper(request, response);
            });
        // Runs after routing, so page files, JSON replies and the gatekeeper's refusals all carry
        // these headers. no-store keeps player data and CSRF tokens out of the browser's cache.
        m_server->set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Security-Policy", CONTENT_SECURITY_POLICY);
            response.set_header("X-Content-Type-Options", "nosniff");
            response.set_header("X-Frame-Options", "DENY");
            response.set_header("Referrer-Policy", "no-referrer");
            response.set_header("Cache-Control", "no-store");
        });
        Routes();
        // Port 0 lets the system pick a free port, and the caller learns which from the return
        // value. A fixed port is returned as given, or -1 when it cannot be bound.
        const int port = options.port == 0
                             ? m_server->bind_to_any_port(options.host)
                             : (m_server->bind_to_port(options.host, options.port) ? options.port : -1);
        if (port < 0) *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
        return port;
    }

    // Blocks until the server stops and needs a successful Bind first. m_running is set before
    // m_stopping is read, while Stop writes and reads them in the opposite order, so at least one
    // side sees the other: either Run never starts listening or Stop keeps asking until it ends.
    void Run() {
        m_running = true;
        if (!m_stopping) m_server->listen_after_bind();
        m_running = false;
    }

    // Asks again each millisecond because a stop that arrives before the listening loop has
    // started has no effect. It returns once Run has left the loop, so a request handler must not
    // call it: the loop waits for its workers, and the worker would wait for the loop. m_stopping
    // is never cleared, so a later Run returns at once.
    void Stop() {
        m_stopping = true;
        while (m_server && m_running) {
            m_server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    struct Session {
        // Sent back by the page in a header with each change. The browser adds the cookie by
        // itself but not this, so a request started by another site lacks it.
        std::string csrf;
        std::string who;
        std::string mark;  // names the session in the audit log without giving its cookie away
        // Fixed at sign-in and not moved by use, so a session ends 12 hours later even if it is
        // busy.
        int64_t expiresMs = 0;
    };

    // Returns a copy, so the caller can go on using it after the lock is released, even if another
    // thread signs that session out.
    std::optional<Session> SessionOf(const httplib::Request& request) {
        const std::string id = CookieValue(request, SESSION_COOKIE);
        if (id.empty()) return std::nullopt;
        std::lock_guard lock(m_sessionMutex);
        const int64_t now = m_service.Now();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            // Every id is compared whole and in constant time, so the lookup tells nothing of near misses.
            if (!skid::Digest::SameInConstantTime(it->first, id)) continue;
            // Expired sessions are dropped here, when their cookie is next presented, or by SignIn
            // when the map is full; no timer clears them. A session whose expiry equals the
            // present time already counts as over.
            if (it->second.expiresMs <= now) {
                m_sessions.erase(it);
                return std::nullopt;
            }
            return it->second;
        }
        return std::nullopt;
    }

    // Every /api/ call but sign-in needs a session, and every change its CSRF token too.
    httplib::Server::HandlerResponse Gatekeeper(const httplib::Request& request,
                                                httplib::Response& response) {
        // rfind with position 0 is a prefix test. Page files pass without a session, because the
        // sign-in page itself must load.
        if (request.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        // Signing in, and asking whether one is signed in (a page's first question, answered 200
        // either way so that a fresh page logs no failed request).
        if (request.path == "/api/session" && (request.method == "POST" || request.method == "GET"))
            return httplib::Server::HandlerResponse::Unhandled;
        auto session = SessionOf(request);
        if (!session) {
            Refuse(response, 401, "not signed in");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Anything but GET counts as a change, so the settings check, which alters nothing, needs
        // the token as well, and so does signing out. A missing header reads as an empty string
        // and does not match.
        if (request.method != "GET" &&
            !skid::Digest::SameInConstantTime(request.get_header_value(CSRF_HEADER), session->csrf)) {
            Refuse(response, 403, "a change needs the session's CSRF token");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    // Called after the change has been made, with m_changeMutex held. False means the entry was
    // not written; the change still stands, and the callers report that with a 500. The session is
    // looked up afresh, so if it ran out since the gatekeeper's check, the name and mark are left
    // empty.
    bool Audit(const httplib::Request& request, const std::string& environment, const std::string& what,
               const std::string& target, JsonValue before, JsonValue after) {
        const auto session = SessionOf(request);
        ConsoleAudit::Entry entry{m_service.Now(),
                                  session ? session->who : std::string(),
                                  session ? session->mark : std::string(),
                                  environment,
                                  what,
                                  target,
                                  std::move(before),
                                  std::move(after)};
        return m_audit.Write(entry);
    }

    // Uses the same seed list that m_checks was built from, so the two agree on which environments
    // exist.
    bool KnownEnvironment(const std::string& environment) const {
        return m_service.Seed().Find(environment) != nullptr;
    }

    // An unreadable body and a wrong token get the same 401. Both secrets are made before the map
    // is touched, so a failure there leaves no half-made session.
    void SignIn(const httplib::Request& request, httplib::Response& response) {
        auto body = Body(request);
        if (!body || !skid::Digest::SameInConstantTime((*body)["token"].AsString(), m_token)) {
            Refuse(response, 401, "that is not the operator token");
            return;
        }
        auto id = NewSecret();
        auto csrf = NewSecret();
        if (!id || !csrf) {
            Refuse(response, 500, "no secure random source");
            return;
        }
        // The mark is the first 8 hex digits of the id's MD5, 32 bits, enough to tell the few
        // sessions apart in the audit log.
        Session session{*csrf, PrintableText((*body)["name"], MAX_NAME_BYTES, DEFAULT_NAME),
                        skid::Digest::Md5Hex(*id).substr(0, 8), m_service.Now() + SESSION_MS};
        {
            std::lock_guard lock(m_sessionMutex);
            if (m_sessions.size() >= MAX_SESSIONS) {
                // Sessions all last equally long, so the one with the smallest expiry is the one
                // signed in first, and any that have expired go before live ones. The 65th sign-in
                // pushes out the first.
                auto oldest = m_sessions.begin();
                for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
                    if (it->second.expiresMs < oldest->second.expiresMs) oldest = it;
                m_sessions.erase(oldest);
            }
            m_sessions[*id] = session;
        }
        // Max-Age is in seconds: 43,200,000 ms / 1000 is 43200, matching the expiry kept on the
        // server. HttpOnly hides the id from scripts, so the CSRF token travels in the JSON body,
        // where the page can read it.
        response.set_header("Set-Cookie", std::string(SESSION_COOKIE) + "=" + *id +
                                              "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" +
                                              std::to_string(SESSION_MS / 1000) +
                                              (m_secure ? "; Secure" : ""));
        Reply(response, 200, JsonTable{{"ok", true}, {"who", session.who}, {"csrf", session.csrf}});
    }

    // The gatekeeper has already asked for a live session and its CSRF token. Removing the entry
    // is what ends the session; clearing the cookie only tidies the browser.
    void SignOut(const httplib::Request& request, httplib::Response& response) {
        const std::string id = CookieValue(request, SESSION_COOKIE);
        {
            std::lock_guard lock(m_sessionMutex);
            for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
                if (skid::Digest::SameInConstantTime(it->first, id)) {
                    m_sessions.erase(it);
                    break;
                }
        }
        // Max-Age=0 makes the browser delete the cookie, which works only if the name and path
        // match those set at sign-in.
        response.set_header("Set-Cookie", std::string(SESSION_COOKIE) +
                                              "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0" +
                                              (m_secure ? "; Secure" : ""));
        Reply(response, 200, JsonTable{{"ok", true}});
    }

    void Routes();
    void SettingsRoutes();
    void ChangeRoutes();

    BackendService& m_service;
    FaultScript& m_faults;
    ConsoleAudit& m_audit;
    ConsolePages m_pages;
    std::string m_token;
    // Filled in the constructor and only looked up afterwards, so handlers read it without a lock.
    std::map<std::string, SettingsDocumentCheck> m_checks;
    // Null until Bind creates it; Stop tests for that, but Run does not.
    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    std::mutex m_sessionMutex;
    // Keyed by the cookie's value and guarded by m_sessionMutex.
    std::map<std::string, Session> m_sessions;
    // One change to the settings of the console at a time, so before and after in the audit are true.
    std::mutex m_changeMutex;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
};

// Needs m_server, so Bind calls it after creating one. The handlers capture this, so the Impl must
// stay alive for as long as requests are served.
void ConsoleServer::Impl::Routes() {
    auto asset = [](const httplib::Request& request, httplib::Response& response) {
        const ConsoleAsset* file = FindConsoleAsset(request.path);
        if (!file) {
            response.status = 404;
            response.set_content("not found", "text/plain; charset=utf-8");
            return;
        }
        response.set_content(std::string(file->body), std::string(file->contentType));
    };
    // Matches the root or one lowercase name with a listed extension: /app.js does, /App.js and
    // /a/b.js do not. A matching path still gets 404 unless FindConsoleAsset knows it.
    m_server->Get(R"(/|/[a-z]+\.(html|css|js|svg))", asset);
    m_server->Post("/api/session", [this](const httplib::Request& request, httplib::Response& response) {
        SignIn(request, response);
    });
    // Hands the CSRF token out again, so a reloaded page can go on making changes without a new
    // sign-in.
    m_server->Get("/api/session", [this](const httplib::Request& request, httplib::Response& response) {
        auto session = SessionOf(request);
        if (!session) return Reply(response, 200, JsonTable{{"ok", true}, {"signed_in", false}});
        Reply(response, 200,
              JsonTable{{"ok", true}, {"signed_in", true}, {"who", session->who}, {"csrf", session->csrf}});
    });
    m_server->Delete("/api/session", [this](const httplib::Request& request, httplib::Response& response) {
        SignOut(request, response);
    });
    m_server->Get("/api/environments", [this](const httplib::Request&, httplib::Response& response) {
        JsonList names;
        for (const auto& environment : m_service.Seed().Environments()) names.emplace_back(environment.name);
        Reply(response, 200, JsonTable{{"environments", std::move(names)}});
    });
    m_server->Get(R"(/api/env/([a-z0-9_-]+)/overview)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!KnownEnvironment(request.matches[1]))
                          return Refuse(response, 404, "no such environment");
                      Reply(response, 200, m_pages.Overview(request.matches[1]));
                  });
    m_server->Get(R"(/api/env/([a-z0-9_-]+)/players)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!KnownEnvironment(request.matches[1]))
                          return Refuse(response, 404, "no such environment");
                      // A missing q reads as an empty search text. The page numbers are passed on
                      // as parsed, without a clamp here.
                      Reply(response, 200,
                            m_pages.Players(request.matches[1], request.get_param_value("q"),
                                            NumberParam(request, "page", 1),
                                            NumberParam(request, "per_page", DEFAULT_PER_PAGE)));
                  });
    m_server->Get(R"(/api/env/([a-z0-9_-]+)/players/([^/]+))",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      auto page = KnownEnvironment(request.matches[1])
                                      ? m_pages.Player(request.matches[1], request.matches[2])
                                      : std::nullopt;
                      if (!page) return Refuse(response, 404, "no such environment or player");
                      Reply(response, 200, *page);
                  });
    m_server->Get(R"(/api/env/([a-z0-9_-]+)/abtests)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!KnownEnvironment(request.matches[1]))
                          return Refuse(response, 404, "no such environment");
                      Reply(response, 200, m_pages.AbTests(request.matches[1]));
                  });
    m_server->Get("/api/faults", [this](const httplib::Request&, httplib::Response& response) {
        // Describe gives JSON as text; it is decoded so that the reply holds an object and not a
        // quoted string.
        Reply(response, 200, QNCore::JsonSerializer::JsonDecode(m_faults.Describe()).value_or(JsonValue()));
    });
    m_server->Get("/api/log", [this](const httplib::Request& request, httplib::Response& response) {
        // Clamped while still signed: cast to size_t first, a negative number would become a huge
        // one. So lines=-5 gives 1 and lines=5000 gives 1000.
        const int lines = NumberParam(request, "lines", static_cast<int>(DEFAULT_LINES));
        Reply(response, 200,
              m_pages.Log(static_cast<size_t>(std::clamp(lines, 1, 1000)), request.get_param_value("env"),
                          request.get_param_value("player")));
    });
    m_server->Get("/api/audit", [this](const httplib::Request& request, httplib::Response& response) {
        const int offset = std::max(0, NumberParam(request, "offset", 0));
        const int limit = std::clamp(NumberParam(request, "limit", 100), 1, 1000);
        JsonList entries;
        for (auto& entry : m_audit.Recent(static_cast<size_t>(offset), static_cast<size_t>(limit)))
            entries.push_back(std::move(entry));
        Reply(response, 200,
              JsonTable{{"total", static_cast<int64_t>(m_audit.Size())},
                        {"offset", offset},
                        {"entries", std::move(entries)}});
    });
    SettingsRoutes();
    ChangeRoutes();
}

// Check and publish use the same checker, so a document passes or fails both alike. Rolling back
// goes through publish as well, so there is one path by which the console stores settings.
void ConsoleServer::Impl::SettingsRoutes() {
    m_server->Get(R"(/api/env/([a-z0-9_-]+)/settings)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      if (!KnownEnvironment(request.matches[1]))
                          return Refuse(response, 404, "no such environment");
                      Reply(response, 200, m_pages.Settings(request.matches[1]));
                  });
    m_server->Get(
        R"(/api/env/([a-z0-9_-]+)/settings/versions/([0-9]{1,9}))",
        [this](const httplib::Request& request, httplib::Response& response) {
            // The route allows at most nine digits, so the largest number is 999999999 and
            // std::stoll can neither overflow nor meet a non-digit.
            auto version = m_service.Settings().Find(request.matches[1], std::stoll(request.matches[2]));
            if (!version) return Refuse(response, 404, "no such environment or version");
            Reply(response, 200, JsonTable{{"version", version->version}, {"document", *version->document}});
        });
    // Checks a document as publishing would: the first fault, or the changes against the one served.
    m_server->Post(R"(/api/env/([a-z0-9_-]+)/settings/check)", [this](const httplib::Request& request,
                                                                      httplib::Response& response) {
        auto body = Body(request);
        auto check = m_checks.find(request.matches[1]);
        if (check == m_checks.end()) return Refuse(response, 404, "no such environment");
        if (!body) return Refuse(response, 400, "the body must be a JSON object");
        const JsonValue& document = (*body)["document"];
        // A fault is answered with 200, because the check itself succeeded and the fault is its
        // result. Publishing the same document is answered with 400.
        if (auto fault = check->second.Check(document))
            return Reply(response, 200,
                         JsonTable{{"ok", false},
                                   {"fault", JsonTable{{"path", fault->path}, {"message", fault->message}}}});
        // Read without m_changeMutex, so the changes are a preview: another operator may publish
        // before this document is sent for real.
        const auto current = m_service.Settings().Current(request.matches[1]);
        Reply(response, 200,
              JsonTable{{"ok", true},
                        {"changes", ChangesJson(SettingsDocumentCheck::Diff(*current, document))}});
    });
    // Shared by the publish and rollback routes, which each keep a copy, since this local is gone
    // when SettingsRoutes returns. The copies hold only the this pointer.
    auto publish = [this](const httplib::Request& request, httplib::Response& response,
                          const std::string& environment, const JsonValue& document, const std::string& what,
                          const std::string& note) {
        auto check = m_checks.find(environment);
        if (check == m_checks.end()) return Refuse(response, 404, "no such environment");
        // A document with a fault is never published.
        if (auto fault = check->second.Check(document))
            return Reply(response, 400,
                         JsonTable{{"ok", false},
                                   {"message", fault->path + ": " + fault->message},
                                   {"fault", JsonTable{{"path", fault->path}, {"message", fault->message}}}});
        // Held from reading the old document until the audit entry is written. Without it, two
        // publishes could both record the same document as the one they replaced.
        std::lock_guard lock(m_changeMutex);
        const auto before = m_service.Settings().Current(environment);
        const auto session = SessionOf(request);
        std::string error;
        auto version = m_service.Settings().Publish(
            environment, document, session ? session->who : DEFAULT_NAME, note, m_service.Now(), &error);
        if (!version) return Refuse(response, 500, error);
        // Compares with the document as stored, not as sent, so the audit shows whatever
        // publishing itself set.
        const auto changes = SettingsDocumentCheck::Diff(*before, *version->document);
        JsonTable beforeEntry{{"updated_on", (*before)["updated_on"].AsInt64()}};
        JsonTable afterEntry{{"version", version->version},
                             {"updated_on", (*version->document)["updated_on"].AsInt64()},
                             {"changes", ChangesJson(changes)}};
        // The new version is not taken back when the audit fails; the 500 says so, and sending the
        // document again would publish it a second time.
        if (!Audit(request, environment, what, "settings", JsonValue(std::move(beforeEntry)),
                   JsonValue(std::move(afterEntry))))
            return Refuse(response, 500, "published, but the audit log could not be written");
        Reply(response, 200,
              JsonTable{{"ok", true},
                        {"version", version->version},
                        {"updated_on", (*version->document)["updated_on"].AsInt64()},
                        {"changes", ChangesJson(changes)}});
    };
    m_server->Post(R"(/api/env/([a-z0-9_-]+)/settings)",
                   [publish](const httplib::Request& request, httplib::Response& response) {
                       auto body = Body(request);
                       if (!body) return Refuse(response, 400, "the body must be a JSON object");
                       publish(request, response, request.matches[1], (*body)["document"], "publish settings",
                               PrintableText((*body)["note"], MAX_NOTE_BYTES, ""));
                   });
    // Publishes the old document anew and leaves the history in place, so a rollback can itself be
    // rolled back. An old document that no longer passes the check is refused like any other.
    m_server->Post(R"(/api/env/([a-z0-9_-]+)/settings/rollback)",
                   [this, publish](const httplib::Request& request, httplib::Response& response) {
                       auto body = Body(request);
                       if (!body) return Refuse(response, 400, "the body must be a JSON object");
                       const int64_t number = (*body)["version"].AsInt64();
                       auto version = m_service.Settings().Find(request.matches[1], number);
                       if (!version) return Refuse(response, 404, "no such environment or version");
                       publish(request, response, request.matches[1], *version->document,
                               "roll back settings", "rolled back to version " + std::to_string(number));
                   });
}

// The routes here keep one order: validate the body, take m_changeMutex, read the old state,
// change it, audit, reply. Reading the old state after the change would make the audit show the
// new value twice.
void ConsoleServer::Impl::ChangeRoutes() {
    m_server->Put(R"(/api/env/([a-z0-9_-]+)/players/([^/]+)/lock)", [this](const httplib::Request& request,
                                                                           httplib::Response& response) {
        auto body = Body(request);
        // Asks for a real boolean, so a missing field or the text "true" is refused and not taken
        // as an unlock.
        if (!body || !(*body)["locked"].IsBool())
            return Refuse(response, 400, "give {\"locked\": true|false}");
        const std::string environment = request.matches[1];
        const std::string player = request.matches[2];
        std::lock_guard lock(m_changeMutex);
        // The player's page serves two purposes: it shows that the player exists, and its locked
        // field is the before value for the audit.
        const auto page = KnownEnvironment(environment) ? m_pages.Player(environment, player) : std::nullopt;
        if (!page) return Refuse(response, 404, "no such environment or player");
        const bool locked = (*body)["locked"].AsBool();
        if (!m_service.SetLocked(environment, player, locked))
            return Refuse(response, 500, "the lock could not be stored");
        if (!Audit(request, environment, locked ? "lock player" : "unlock player", player,
                   JsonTable{{"locked", (*page)["locked"]}}, JsonTable{{"locked", locked}}))
            return Refuse(response, 500, "changed, but the audit log could not be written");
        Reply(response, 200, JsonTable{{"ok", true}, {"locked", locked}});
    });
    m_server->Put(R"(/api/env/([a-z0-9_-]+)/maintenance)", [this](const httplib::Request& request,
                                                                  httplib::Response& response) {
        auto body = Body(request);
        if (!body || !(*body)["on"].IsBool()) return Refuse(response, 400, "give {\"on\": true|false}");
        std::lock_guard lock(m_changeMutex);
        // An unknown environment has no gate, so this one read gives both the 404 and the before
        // value.
        const auto before = m_service.Gate(request.matches[1]);
        if (!before) return Refuse(response, 404, "no such environment");
        const bool on = (*body)["on"].AsBool();
        m_service.SetMaintenance(request.matches[1], on);
        if (!Audit(request, request.matches[1], "maintenance", request.matches[1],
                   JsonTable{{"maintenance", before->maintenance}}, JsonTable{{"maintenance", on}}))
            return Refuse(response, 500, "changed, but the audit log could not be written");
        Reply(response, 200, JsonTable{{"ok", true}});
    });
    m_server->Put(R"(/api/env/([a-z0-9_-]+)/minimum-version)",
                  [this](const httplib::Request& request, httplib::Response& response) {
                      auto body = Body(request);
                      if (!body || !(*body)["version"].IsString())
                          return Refuse(response, 400, "give {\"version\": \"1.2\"}");
                      std::lock_guard lock(m_changeMutex);
                      const auto before = m_service.Gate(request.matches[1]);
                      if (!before) return Refuse(response, 404, "no such environment");
                      const std::string version = (*body)["version"].AsString();
                      // The format is judged by SetMinimumVersion, whose false becomes a 400;
                      // nothing is audited then. An empty string removes the minimum.
                      if (!m_service.SetMinimumVersion(request.matches[1], version))
                          return Refuse(response, 400, "not a dotted version (\"\" for none)");
                      if (!Audit(request, request.matches[1], "minimum version", request.matches[1],
                                 JsonTable{{"minimum_version", before->minimumVersion}},
                                 JsonTable{{"minimum_version", version}}))
                          return Refuse(response, 500, "changed, but the audit log could not be written");
                      Reply(response, 200, JsonTable{{"ok", true}});
                  });
    // The raw body goes to Replace, which does the parsing and gives the reason for a refusal. The
    // route names no environment, so the audit entry has an empty one.
    m_server->Put("/api/faults", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_changeMutex);
        const JsonValue before =
            QNCore::JsonSerializer::JsonDecode(m_faults.Describe()).value_or(JsonValue());
        std::string error;
        // Applied at once: the next request already meets the new rules.
        if (!m_faults.Replace(request.body, &error)) return Refuse(response, 400, error);
        // Read back from the fault script rather than copied from the request, so the audit and
        // the reply show the rules as the script now describes them.
        const JsonValue after = QNCore::JsonSerializer::JsonDecode(m_faults.Describe()).value_or(JsonValue());
        if (!Audit(request, "", "fault script", "faults", before["rules"], after["rules"]))
            return Refuse(response, 500, "applied, but the audit log could not be written");
        Reply(response, 200, JsonTable{{"ok", true}, {"rules", after["rules"]}});
    });
}

ConsoleServer::ConsoleServer(BackendService& service, FaultScript& faults, RequestLog* log,
                             RequestStats* stats, ConsoleAudit& audit, std::string operatorToken)
    : m_impl(std::make_unique<Impl>(service, faults, log, stats, audit, std::move(operatorToken))) {}

// Defined here, where Impl is a complete type, because unique_ptr needs the whole type to delete
// it.
ConsoleServer::~ConsoleServer() = default;

int ConsoleServer::Bind(const ConsoleOptions& options, std::string* error) {
    return m_impl->Bind(options, error);
}

void ConsoleServer::Run() {
    m_impl->Run();
}

// Meant for a thread other than the one blocked in Run, and returns only when that one has
// finished listening.
void ConsoleServer::Stop() {
    m_impl->Stop();
}

}  // namespace QNBackend
