/*
 * Serves the operator's HTTP calls on a loopback address, behind a bearer token. Binding fixes the
 * token, installs the check that runs ahead of the routes, registers the routes and opens the
 * port; Run then blocks in the listener until Stop is called from another thread. The handlers
 * keep no state of their own: they pass the work to the service, the fault script and the request
 * log, and turn the outcome into JSON. Bind must succeed before Run.
 */
#include "backend/OperatorEndpoint.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "backend/BackendHttpServer.h"
#include "backend/BackendService.h"
#include "backend/FaultScript.h"
#include "backend/RequestLog.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/codec/SecureRandom.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr const char* JSON_TYPE = "application/json";
constexpr size_t TOKEN_BYTES = 32;
// httplib refuses a larger body before a handler sees it. The value equals the limit
// FaultScript::Load sets for a file.
constexpr size_t MAX_OPERATOR_BODY_BYTES = size_t{1} << 20;
constexpr int DEFAULT_COUNT = 100;
constexpr int MAX_COUNT = 100000;

// If the body cannot be encoded, the status still goes out, with an empty object as the content.
void Reply(httplib::Response& response, int status, const JsonTable& body) {
    response.status = status;
    response.set_content(QNCore::JsonSerializer::JsonEncode(body).value_or("{}"), JSON_TYPE);
}

// For calls that only report whether they worked. A false becomes a 404 with the refusal text,
// which goes unused on success.
void Done(httplib::Response& response, bool ok, const std::string& refusal) {
    if (ok)
        Reply(response, 200, JsonTable{{"ok", true}});
    else
        Reply(response, 404, JsonTable{{"ok", false}, {"message", refusal}});
}

// Anything that is not a JSON object becomes an empty one, so handlers can look up a member by
// name without checking the body first.
JsonValue Body(const httplib::Request& request) {
    auto body = QNCore::JsonSerializer::JsonDecode(request.body);
    return body && body->IsTable() ? *body : JsonValue(JsonTable{});
}

// A number out of range is clamped, so 0 gives 1 and 500000 gives 100000. An absent value, a word,
// or a number too large for an int gives 100.
int CountParam(const httplib::Request& request, const char* name) {
    if (!request.has_param(name)) return DEFAULT_COUNT;
    try {
        return std::clamp(std::stoi(request.get_param_value(name)), 1, MAX_COUNT);
    } catch (...) {
        return DEFAULT_COUNT;
    }
}

// A symbolic link as the last part of the path makes the open fail, because of O_NOFOLLOW. A short
// write or a failed sync counts as failure too, so true means the whole token reached the file.
bool WriteToken(const std::filesystem::path& file, const std::string& token) {
    // Owner-only from its first byte; an older file is replaced, never appended to.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only when the file is created. An older file keeps its own
    // mode, so it is narrowed here before the token is written.
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) &&
                         ::fsync(fd) == 0;
    // The close comes first in the condition, so the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}

}  // namespace

// Holds the httplib server, which keeps that library out of the header. The service, the fault
// script and the log are borrowed and must outlive this object; the log may be null.
class OperatorEndpoint::Impl {
public:
    Impl(BackendService& service, FaultScript& faults, RequestLog* log)
        : m_service(service), m_faults(faults), m_log(log) {}

    int Bind(const std::string& host, int port, const std::string& token, std::string* error) {
        // Repeated here although the outer Bind checks it too, because BindWithToken comes
        // straight to this method.
        if (!BackendHttpServer::IsLoopback(host)) {
            *error = "the operator endpoint listens on a loopback address only";
            return -1;
        }
        // Set before the port opens and not changed while serving, so the pool's threads can read
        // it without a lock.
        m_token = token;
        // httplib takes ownership of the pool and deletes it when listening ends.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(2); };
        m_server.set_payload_max_length(MAX_OPERATOR_BODY_BYTES);
        // Runs before a route is chosen. Handled ends the request with the 401, so an unauthorised
        // caller cannot even learn which paths exist.
        m_server.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response& response) {
                if (Authorised(request)) return httplib::Server::HandlerResponse::Unhandled;
                Reply(response, 401, JsonTable{{"ok", false}, {"message", "no valid operator token"}});
                return httplib::Server::HandlerResponse::Handled;
            });
        Routes();
        // Port 0 lets the system choose, and the number it chose is returned. A fixed port is
        // returned as given, and -1 means that neither worked.
        const int bound =
            port == 0 ? m_server.bind_to_any_port(host) : (m_server.bind_to_port(host, port) ? port : -1);
        if (bound < 0) *error = "cannot listen on " + host + ":" + std::to_string(port);
        return bound;
    }

    void Run() {
        // Set before m_stopping is read. Stop writes and reads the two flags in the opposite
        // order, so either this thread sees the stop and never listens, or Stop sees it running
        // and waits.
        m_running = true;
        if (!m_stopping) m_server.listen_after_bind();
        m_running = false;
    }

    void Stop() {
        m_stopping = true;
        // One stop() may come after m_running is set but before the listener has started, and
        // would then do nothing. It is therefore repeated each millisecond until Run has left the
        // listener. With Run not active, this returns at once.
        while (m_running) {
            m_server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    bool Authorised(const httplib::Request& request) const {
        const std::string header = request.get_header_value("Authorization");
        const std::string expected = "Bearer " + m_token;
        // The comparison does not end at the first differing character, so its duration does not
        // show how much of a guess was right.
        return skid::Digest::SameInConstantTime(header, expected);
    }

    void Routes() {
        m_server.Get("/faults", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_faults.Describe(), JSON_TYPE);
        });
        m_server.Put("/faults", [this](const httplib::Request& request, httplib::Response& response) {
            std::string error;
            // A bad script gets a 400 with the parser's reason, and the rules in force stay.
            if (m_faults.Replace(request.body, &error))
                Reply(response, 200, JsonTable{{"ok", true}});
            else
                Reply(response, 400, JsonTable{{"ok", false}, {"message", error}});
        });
        m_server.Put(R"(/environments/([a-z0-9_-]+)/maintenance)", [this](const httplib::Request& request,
                                                                          httplib::Response& response) {
            Done(response, m_service.SetMaintenance(request.matches[1], Body(request)["on"].AsBool()),
                 "no such environment");
        });
        m_server.Put(R"(/environments/([a-z0-9_-]+)/minimum-version)", [this](const httplib::Request& request,
                                                                              httplib::Response& response) {
            Done(response,
                 m_service.SetMinimumVersion(request.matches[1], Body(request)["version"].AsString()),
                 "no such environment, or not a dotted version");
        });
        m_server.Get(R"(/environments/([a-z0-9_-]+)/players)", [this](const httplib::Request& request,
                                                                      httplib::Response& response) {
            JsonList players;
            // Each id is moved into the answer, as the returned list is not used again.
            for (auto& id : m_service.Store().ListPlayers(request.matches[1], CountParam(request, "limit")))
                players.emplace_back(std::move(id));
            Reply(response, 200, JsonTable{{"players", std::move(players)}});
        });
        m_server.Get(R"(/environments/([a-z0-9_-]+)/players/([^/]+)/analytics_events)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         JsonList events;
                         // Events are stored as text and decoded here, so they appear as objects
                         // and not as quoted strings. One that does not decode is left out, so the
                         // answer may hold fewer than the store returned.
                         for (const auto& text : m_service.Store().ListAnalyticsEvents(
                                  request.matches[1], request.matches[2], CountParam(request, "limit")))
                             if (auto event = QNCore::JsonSerializer::JsonDecode(text))
                                 events.push_back(std::move(*event));
                         Reply(response, 200, JsonTable{{"events", std::move(events)}});
                     });
        // httplib matches a pattern against the whole path and [^/]+ cannot cross a slash, so this
        // route does not catch the longer analytics_events path.
        m_server.Get(R"(/environments/([a-z0-9_-]+)/players/([^/]+))",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         auto player = m_service.DescribePlayer(request.matches[1], request.matches[2]);
                         if (player)
                             Reply(response, 200, *player->GetTable());
                         else
                             Done(response, false, "no such environment or player");
                     });
        // Serves locking and unlocking alike; the body's "locked" decides which.
        m_server.Put(R"(/environments/([a-z0-9_-]+)/players/([^/]+)/lock)",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         Done(response,
                              m_service.SetLocked(request.matches[1], request.matches[2],
                                                  Body(request)["locked"].AsBool()),
                              "no such environment or player");
                     });
        // The path says everything, so a body is not read.
        m_server.Put(
            R"(/environments/([a-z0-9_-]+)/players/([^/]+)/consents/([^/]+)/revoke)",
            [this](const httplib::Request& request, httplib::Response& response) {
                Done(response,
                     m_service.RevokeConsent(request.matches[1], request.matches[2], request.matches[3]),
                     "no such environment, player or consent");
            });
        m_server.Get("/log", [this](const httplib::Request& request, httplib::Response& response) {
            JsonList lines;
            // Without a log the answer is an empty list and still a 200. A line that does not
            // decode becomes null and keeps its place, unlike an event above.
            if (m_log)
                for (auto& line : m_log->Recent(static_cast<size_t>(CountParam(request, "lines"))))
                    lines.emplace_back(QNCore::JsonSerializer::JsonDecode(line).value_or(JsonValue()));
            Reply(response, 200, JsonTable{{"lines", std::move(lines)}});
        });
    }

    BackendService& m_service;
    FaultScript& m_faults;
    RequestLog* m_log;
    httplib::Server m_server;
    std::string m_token;
    // Atomic because Run and Stop work on them from different threads.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
};

OperatorEndpoint::OperatorEndpoint(BackendService& service, FaultScript& faults, RequestLog* log)
    : m_impl(std::make_unique<Impl>(service, faults, log)) {}

// Defined here, where Impl is a complete type, because destroying the std::unique_ptr needs its
// full definition.
OperatorEndpoint::~OperatorEndpoint() = default;

// Gives a token only if it was also stored, so the endpoint does not start with one that the
// operator cannot read.
std::optional<std::string> OperatorEndpoint::NewToken(const std::filesystem::path& tokenFile,
                                                      std::string* error) {
    auto token = skid::SecureRandom::Base64Text(TOKEN_BYTES);
    if (!token || !WriteToken(tokenFile, *token)) {
        *error = "cannot write the operator token to " + tokenFile.string();
        return std::nullopt;
    }
    return token;
}

int OperatorEndpoint::Bind(const std::string& host, int port, const std::filesystem::path& tokenFile,
                           std::string* error) {
    // Checked before NewToken, so a refused host leaves an existing token file as it was.
    if (!BackendHttpServer::IsLoopback(host)) {
        *error = "the operator endpoint listens on a loopback address only";
        return -1;
    }
    auto token = NewToken(tokenFile, error);
    return token ? m_impl->Bind(host, port, *token, error) : -1;
}

// For a caller that already holds a token: no file is written, and the loopback rule still applies
// inside Impl.
int OperatorEndpoint::BindWithToken(const std::string& host, int port, const std::string& token,
                                    std::string* error) {
    return m_impl->Bind(host, port, token, error);
}

void OperatorEndpoint::Run() {
    m_impl->Run();
}

void OperatorEndpoint::Stop() {
    m_impl->Stop();
}

}  // namespace QNBackend
