/*
 * Runs an httplib server on a background thread of the test process: each routed request is copied
 * into a plain request value, given to the test's handler, and the returned reply is translated
 * into httplib's response. Routes go in first, `Start` then binds and launches the listening
 * thread, and `Stop` joins it. Handlers run on httplib's threads, so they share an atomic request
 * count and a mutex-guarded set of gates with the test, which can hold an answer back until it
 * opens a gate.
 */
#include "support/LoopbackHttpServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace skid::testing {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    // Sizes are compared first because this form of `std::equal` reads as many characters of `b`
    // as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void Reply(const LoopbackHttpReply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.chunked) {
        // The provider runs after this function has returned and `reply` is gone, so the lambda
        // shares ownership of its own copy of the body.
        auto body = std::make_shared<std::string>(reply.body);
        res.set_chunked_content_provider(reply.contentType, [body](size_t offset, httplib::DataSink& sink) {
            constexpr size_t PIECE = 512;
            // httplib advances `offset` by what was written: a 1200-byte body goes out as 512, 512
            // and 176, and the call at 1200 ends it. An empty body ends on the first call.
            if (offset < body->size()) {
                sink.write(body->data() + offset, std::min(PIECE, body->size() - offset));
            } else {
                sink.done();
            }
            return true;
        });
    } else {
        res.set_content(reply.body, reply.contentType);
    }
}

}  // namespace

std::string LoopbackHttpRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return {};
}

struct LoopbackHttpServer::Impl {
    std::unique_ptr<httplib::Server> server;
    bool tls = false;
    std::thread thread;
    std::atomic<size_t> requests{0};
    // Guards `openGates` and `stopping`; `requests` is atomic and needs no lock.
    std::mutex mutex;
    std::condition_variable gateChanged;
    // Gates are never removed, so one opened before its handler waits lets that handler straight
    // through.
    std::set<std::string> openGates;
    bool stopping = false;
};

LoopbackHttpServer::LoopbackHttpServer() : m_impl(std::make_unique<Impl>()) {
    m_impl->server = std::make_unique<httplib::Server>();
}

LoopbackHttpServer::LoopbackHttpServer(const std::string& certFile, const std::string& keyFile)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    m_impl->tls = true;
}

LoopbackHttpServer::~LoopbackHttpServer() {
    Stop();
}

void LoopbackHttpServer::Handle(const std::string& method, const std::string& path,
                                LoopbackHttpHandler handler) {
    Impl* impl = m_impl.get();
    auto run = [impl, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        ++impl->requests;
        LoopbackHttpRequest request{req.method, req.path, {}, req.body, {}};
        // The target still carries the query: "/a?x=1&y=2" gives "x=1&y=2".
        if (const size_t mark = req.target.find('?'); mark != std::string::npos) {
            request.query = req.target.substr(mark + 1);
        }
        for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
        Reply(handler(request), res);
    };
    httplib::Server& server = *m_impl->server;
    if (method == "GET") {
        server.Get(path, run);
    } else if (method == "POST") {
        server.Post(path, run);
    } else if (method == "PUT") {
        server.Put(path, run);
    } else if (method == "DELETE") {
        server.Delete(path, run);
    }
}

bool LoopbackHttpServer::Start() {
    httplib::Server& server = *m_impl->server;
    if (!server.is_valid()) return false;
    Impl* impl = m_impl.get();
    server.set_error_handler([impl](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404) ++impl->requests;
    });
    // Without TCP_NODELAY (which accepted sockets inherit from the listener) the answer's header and
    // body go out as two small segments and the second waits for the client's delayed ACK: 40 ms a call.
    server.set_socket_options([](socket_t socket) {
        // A custom callback replaces httplib's own, so its defaults are applied here first.
        httplib::default_socket_options(socket);
        const int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    });
    m_port = server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return false;
    // The socket already listens, so a client may connect before this thread runs.
    m_impl->thread = std::thread([&server] { server.listen_after_bind(); });
    // A stop before the loop runs would be missed by it and leave the thread serving for ever.
    while (!server.is_running()) std::this_thread::yield();
    return true;
}

void LoopbackHttpServer::Stop() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->gateChanged.notify_all();
    // Waiting handlers are released before this point because the listening thread finishes only
    // once its workers do; a handler still parked would block the join.
    m_impl->server->stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return std::string(m_impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

size_t LoopbackHttpServer::RequestCount() const {
    return m_impl->requests.load();
}

void LoopbackHttpServer::WaitForGate(const std::string& gate) {
    std::unique_lock lock(m_impl->mutex);
    // The condition is tested before sleeping and after each wake, as a notification may be for
    // another gate.
    m_impl->gateChanged.wait(lock, [&] { return m_impl->stopping || m_impl->openGates.contains(gate); });
}

void LoopbackHttpServer::Open(const std::string& gate) {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->openGates.insert(gate);
    }
    // All gates share one condition variable, so waking a single waiter could pick one waiting for
    // a different gate and leave the right one asleep.
    m_impl->gateChanged.notify_all();
}

}  // namespace skid::testing
