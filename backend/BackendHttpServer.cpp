#include "backend/BackendHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "backend/BackendService.h"
#include "backend/FaultScript.h"
#include "backend/RequestLog.h"
#include "backend/RequestStats.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Gzip.h"

namespace QNBackend {

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// With its charset named the library does not recognise the type and leaves the body alone: the
// back-end picks the encoding itself (the library would compress every answer with brotli at its
// slowest setting, which cost more than the call).
constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
// bytes: smaller answers go as they are, since gzip's header and a client's inflate cost more than
// the few bytes saved.
constexpr size_t COMPRESS_FROM_BYTES = 1024;
constexpr const char* NOT_JSON_BODY = "<html><body>Bad gateway</body></html>";
// seconds: a client that sends nothing for this long is dropped.
constexpr time_t READ_TIMEOUT_SECONDS = 30;
constexpr size_t KEEP_ALIVE_REQUESTS = 10000;
// seconds: an idle kept-alive connection holds a worker thread, so it is let go soon (the game's
// queue sends every half second while it has work).
constexpr time_t KEEP_ALIVE_SECONDS = 2;

Params ParamsOf(const httplib::Request& request) {
    return Params(request.params.begin(), request.params.end());
}

std::string RawPathOf(const httplib::Request& request) {
    return request.target.substr(0, request.target.find('?'));
}

std::string OuterText(int code, const std::string& message) {
    return BackendAnswer::Outer(code, message).Body(0);
}

// The answer a fault gives in place of the call, or none when the call runs.
std::optional<BackendAnswer> AnswerInstead(const Fault& fault) {
    switch (fault.kind) {
        case FaultKind::CODE:
            return BackendAnswer::Inner(fault.code, "Fault " + fault.name);
        case FaultKind::NO_CODE: {
            BackendAnswer answer = BackendAnswer::Inner(fault.code, "Fault " + fault.name);
            answer.DropCode();
            return answer;
        }
        case FaultKind::EMPTY_SUCCESS:
            return BackendAnswer::Inner(BackendAnswer::OK, "OK");
        case FaultKind::OUTER_MESSAGE:
            return BackendAnswer::Outer(fault.code, "Fault " + fault.name);
        case FaultKind::NOT_JSON:
            return BackendAnswer::Raw(fault.code, NOT_JSON_BODY);
        default:
            return std::nullopt;
    }
}

// The library serves a kept-alive connection on one thread until the client lets it go, so a fixed
// pool smaller than the number of clients left the rest waiting behind busy connections for
// seconds. This one starts a thread whenever a connection would otherwise wait, up to the cap, and
// keeps the threads it started for the next connections.
class ConnectionWorkers final : public httplib::TaskQueue {
public:
    explicit ConnectionWorkers(size_t maxThreads) : m_maxThreads(std::max<size_t>(1, maxThreads)) {}

    ~ConnectionWorkers() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_jobs.push_back(std::move(job));
        if (m_jobs.size() > m_idle && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { Work(); });
        m_wake.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_threads)
            if (thread.joinable()) thread.join();
    }

private:
    void Work() {
        std::unique_lock lock(m_mutex);
        while (true) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (m_jobs.empty()) return;  // stopping, and nothing left to finish
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_stopping = false;
};

}  // namespace

class BackendHttpServer::Impl {
public:
    Impl(BackendService& service, RequestLog* log, FaultScript* faults, RequestStats* stats)
        : m_service(service), m_log(log), m_faults(faults), m_stats(stats) {}

    int Bind(const ListenOptions& options, std::string* error) {
        const bool tls = !options.certificateFile.empty() || !options.keyFile.empty();
        if (tls && (options.certificateFile.empty() || options.keyFile.empty())) {
            *error = "https needs both a certificate and a key";
            return -1;
        }
        if (!tls && !IsLoopback(options.host)) {
            *error = "plain http is only served on a loopback address; give --tls-cert and --tls-key";
            return -1;
        }
        if (tls) {
            auto secure = std::make_unique<httplib::SSLServer>(options.certificateFile.c_str(),
                                                               options.keyFile.c_str());
            if (!secure->is_valid()) {
                *error = "the certificate or key cannot be read";
                return -1;
            }
            m_server = std::move(secure);
        } else {
            m_server = std::make_unique<httplib::Server>();
        }
        Configure(options);
        const int port = options.port == 0
                             ? m_server->bind_to_any_port(options.host)
                             : (m_server->bind_to_port(options.host, options.port) ? options.port : -1);
        if (port < 0) {
            *error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
            return port;
        }
        if (m_listenSocket >= 0) ::listen(m_listenSocket, SOMAXCONN);
        return port;
    }

    void Run() {
        m_running = true;
        if (!Stopping()) m_server->listen_after_bind();
        m_running = false;
    }

    void Stop() {
        {
            std::lock_guard lock(m_stopMutex);
            m_stopping = true;
        }
        m_stopped.notify_all();
        // The library ignores a stop that comes before its loop has started, so repeat it until the
        // loop has ended.
        while (m_server && m_running) {
            m_server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    void Configure(const ListenOptions& options) {
        const auto threads = static_cast<size_t>(std::max(1, options.threads));
        m_server->new_task_queue = [threads] { return new ConnectionWorkers(threads); };
        // The library listens with a backlog of 5: a thousand clients connecting at once had their
        // handshakes dropped and retried a second later. The bound socket is noted here and its
        // backlog raised after the bind.
        m_server->set_socket_options([this](int socket) {
            httplib::default_socket_options(socket);
            m_listenSocket = socket;
        });
        // The library writes an answer's headers and body apart; with Nagle on, the body waited for
        // the client's delayed acknowledgement (40 ms on Linux) on every call.
        m_server->set_tcp_nodelay(true);
        m_server->set_payload_max_length(BackendRequest::MAX_BODY_BYTES);
        m_server->set_read_timeout(READ_TIMEOUT_SECONDS, 0);
        m_server->set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
        m_server->set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        };
        m_server->Get(".*", handler);
        m_server->Post(".*", handler);
        m_server->Put(".*", handler);
        // What the library refuses on its own (a body over the limit, an unknown method) gets the
        // outer form too, so every answer is JSON.
        m_server->set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
                if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                response.set_content(OuterText(response.status, "the request was refused"), JSON_TYPE);
                return httplib::Server::HandlerResponse::Handled;
            }));
        m_server->set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
                response.status = BackendAnswer::SERVER_ERROR;
                response.set_content(OuterText(response.status, "internal error"), JSON_TYPE);
            });
    }

    void Serve(const httplib::Request& http, httplib::Response& response) {
        const auto started = std::chrono::steady_clock::now();
        RequestRecord record;
        record.method = http.method;
        record.path = http.path;
        std::string error;
        const bool get = http.method == "GET";
        auto request =
            get ? BackendRequest::FromQuery(http.method, RawPathOf(http), http.path, ParamsOf(http), &error)
                : BackendRequest::FromBody(http.method, RawPathOf(http), http.path, http.body, ParamsOf(http),
                                           &error);
        // Filled again by the service when the call reaches it; these stand for calls a fault answers.
        record.environment = EnvironmentOf(http.path);
        record.player = request ? request->Field("auth_player_id") : std::string();
        std::optional<Fault> fault;
        if (m_faults) fault = m_faults->Match(record.environment, http.method, http.path, record.player);
        if (fault) record.fault = fault->name;

        bool cut = false;
        int64_t skew = 0;
        std::optional<BackendAnswer> answer = fault ? BeforeTheCall(*fault, cut, skew) : std::nullopt;
        if (!answer && !cut) {
            answer = request ? m_service.Handle(*request, record)
                             : BackendAnswer::Outer(BackendAnswer::BAD_REQUEST, error);
            if (fault && fault->kind == FaultKind::CUT_AFTER) cut = true;
            if (fault && fault->kind == FaultKind::FREEZE)
                answer->Resources().Set("extra_data", QNCore::JsonTable{{"freeze_requests", true}});
        }
        record.code = cut ? 0 : answer->Code();
        if (cut)
            Cut(response);
        else
            // HTTP has no status 0; an inner code 0 travels as 200.
            Respond(response, answer->Code() == 0 ? BackendAnswer::OK : answer->Code(),
                    answer->Body(m_service.Now() + skew),
                    BackendHttpServer::AcceptsGzip(http.get_header_value("Accept-Encoding")));
        record.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (m_log) m_log->Write(record, m_service.Now());
        if (m_stats) m_stats->Add(record.environment, record.code, record.milliseconds, m_service.Now());
    }

    // What a fault does before the call: the answer it gives instead, or it cuts, holds or skews.
    std::optional<BackendAnswer> BeforeTheCall(const Fault& fault, bool& cut, int64_t& skew) {
        if (auto instead = AnswerInstead(fault)) return instead;
        switch (fault.kind) {
            case FaultKind::CUT_BEFORE:
                cut = true;
                break;
            case FaultKind::HANG:
                Hold(fault.milliseconds);
                cut = true;
                break;
            case FaultKind::DELAY:
                Hold(fault.milliseconds);
                break;
            case FaultKind::CLOCK_SKEW:
                skew = fault.milliseconds;
                break;
            default:
                break;
        }
        return std::nullopt;
    }

    static void Respond(httplib::Response& response, int status, std::string body, bool gzip) {
        response.status = status;
        if (gzip && body.size() >= COMPRESS_FROM_BYTES) {
            std::string compressed = skid::GzipCompress(body);
            if (!compressed.empty()) {
                body = std::move(compressed);
                response.set_header("Content-Encoding", "gzip");
            }
        }
        response.set_header("Vary", "Accept-Encoding");
        response.set_content(std::move(body), JSON_TYPE);
    }

    // Headers go out, then the connection closes before the promised body: the client sees a
    // broken transfer, never an answer.
    static void Cut(httplib::Response& response) {
        response.status = BackendAnswer::OK;
        response.set_content_provider(1, JSON_TYPE, [](size_t, size_t, httplib::DataSink&) { return false; });
    }

    bool Stopping() {
        std::lock_guard lock(m_stopMutex);
        return m_stopping;
    }

    // Waits the given ms (0: until the server stops), and never past a stop.
    void Hold(int64_t milliseconds) {
        std::unique_lock lock(m_stopMutex);
        auto stopping = [this] { return m_stopping; };
        if (milliseconds <= 0)
            m_stopped.wait(lock, stopping);
        else
            m_stopped.wait_for(lock, std::chrono::milliseconds(milliseconds), stopping);
    }

    static std::string EnvironmentOf(const std::string& path) {
        if (path.size() < 2 || path[0] != '/') return {};
        return path.substr(1, path.find('/', 1) - 1);
    }

    BackendService& m_service;
    RequestLog* m_log;
    FaultScript* m_faults;
    RequestStats* m_stats;
    std::unique_ptr<httplib::Server> m_server;
    int m_listenSocket = -1;
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::atomic<bool> m_running{false};
};

BackendHttpServer::BackendHttpServer(BackendService& service, RequestLog* log, FaultScript* faults,
                                     RequestStats* stats)
    : m_impl(std::make_unique<Impl>(service, log, faults, stats)) {}

BackendHttpServer::~BackendHttpServer() = default;

int BackendHttpServer::Bind(const ListenOptions& options, std::string* error) {
    return m_impl->Bind(options, error);
}

void BackendHttpServer::Run() {
    m_impl->Run();
}

void BackendHttpServer::Stop() {
    m_impl->Stop();
}

bool BackendHttpServer::AcceptsGzip(std::string_view acceptEncoding) {
    bool accepted = false;
    size_t at = 0;
    while (at <= acceptEncoding.size()) {
        const size_t comma = std::min(acceptEncoding.find(',', at), acceptEncoding.size());
        std::string_view item = acceptEncoding.substr(at, comma - at);
        at = comma + 1;
        const size_t semicolon = std::min(item.find(';'), item.size());
        std::string_view coding = item.substr(0, semicolon);
        std::string_view parameters = item.substr(semicolon);
        auto trim = [](std::string_view text) {
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
            return text;
        };
        coding = trim(coding);
        std::string lower(coding);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != "gzip" && lower != "x-gzip" && lower != "*") continue;
        // "q=0" (also "q=0.0", "q=0.000") refuses the coding; an explicit "gzip" outranks "*".
        bool refused = false;
        const size_t q = parameters.find("q=");
        if (q != std::string_view::npos) {
            std::string_view weight = trim(parameters.substr(q + 2));
            refused = !weight.empty() && weight.find_first_not_of("0.") == std::string_view::npos;
        }
        if (lower == "*") {
            accepted = accepted || !refused;
        } else {
            return !refused;
        }
    }
    return accepted;
}

bool BackendHttpServer::IsLoopback(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;  // names are not trusted to resolve to loopback
}

}  // namespace QNBackend
