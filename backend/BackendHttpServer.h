#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace QNBackend {

class BackendService;
class FaultScript;
class RequestLog;
class RequestStats;

// Where and how the back-end listens.
struct ListenOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    // Both or neither: https with this certificate chain and key (PEM files).
    std::string certificateFile;
    std::string keyFile;
    // The most worker threads: each open connection holds one while it is kept alive, so this is
    // also how many clients are served at once. Threads are started as connections come.
    int threads = 2048;
};

// The back-end on HTTP (cpp-httplib): every GET, POST and PUT goes to the service, answers carry the
// code as their HTTP status, and what the library itself refuses (too long a body, a bad request
// line) gets the outer message form. Plain http only on a loopback address.
class BackendHttpServer {
public:
    // The log, the fault script and the statistics are optional and must outlive the server.
    BackendHttpServer(BackendService& service, RequestLog* log, FaultScript* faults,
                      RequestStats* stats = nullptr);
    ~BackendHttpServer();
    BackendHttpServer(const BackendHttpServer&) = delete;
    BackendHttpServer& operator=(const BackendHttpServer&) = delete;

    // Binds the socket: the port, or -1 with the reason in error (a non-loopback address without a
    // certificate, an unreadable certificate or key, an address in use).
    int Bind(const ListenOptions& options, std::string* error);
    // Serves until Stop; call after a successful Bind.
    void Run();
    // From any thread; requests held by a fault are released at once.
    void Stop();

    static bool IsLoopback(const std::string& host);
    // Whether an Accept-Encoding header lets the answer go gzipped ("gzip", or "*", without q=0).
    static bool AcceptsGzip(std::string_view acceptEncoding);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace QNBackend
