#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skid::testing {

struct LoopbackHttpRequest {
    std::string method;
    std::string path;
    // The raw query after "?" (empty when none), as the client sent it.
    std::string query;
    std::string body{};
    std::vector<std::pair<std::string, std::string>> headers{};

    // The first value of the named header (names compare without case), or empty.
    std::string Header(const std::string& name) const;
};

struct LoopbackHttpReply {
    int status = 200;
    std::string body{};
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers{};
    // Sent in chunks without a length announced up front.
    bool chunked = false;
};

using LoopbackHttpHandler = std::function<LoopbackHttpReply(const LoopbackHttpRequest&)>;

// An HTTP (or HTTPS) server on 127.0.0.1 and a free port, in this process, for tests of code that
// talks HTTP. Handlers run on the server's own threads; it is stopped (and every handler still
// waiting on a gate released) when it goes.
class LoopbackHttpServer {
public:
    // Plain http.
    LoopbackHttpServer();
    // https with this certificate chain and key (PEM files).
    LoopbackHttpServer(const std::string& certFile, const std::string& keyFile);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Routes are added before `Start`. `method` is "GET", "POST", "PUT" or "DELETE"; `path` exact.
    void Handle(const std::string& method, const std::string& path, LoopbackHttpHandler handler);

    // Binds a free port and serves; false when it cannot.
    bool Start();
    // Idempotent; opens every gate first so no handler keeps the server from stopping.
    void Stop();

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path (https for a TLS server).
    std::string Url(const std::string& path) const;
    // Requests that reached a handler (or found no route) so far.
    size_t RequestCount() const;

    // For handlers: blocks until `Open(gate)` or `Stop`.
    void WaitForGate(const std::string& gate);
    void Open(const std::string& gate);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = -1;
};

}  // namespace skid::testing
