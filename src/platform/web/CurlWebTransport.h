#pragma once

#include "platform/web/IWebTransport.h"

#include <memory>
#include <string>

namespace skid {

// HTTP over libcurl's multi interface, driven by `Poll` on the owning thread: no thread of its own,
// no blocking in a frame. Calls to the same host reuse their connections.
//
// Safety: TLS peer and host name checks are always on; no redirect is followed (a 3xx is the
// answer); plain http goes to the loopback interface only, anything else is refused before a
// connection is made; answer bodies are capped per request; a header name or value with a line
// break or NUL refuses the call rather than letting it split the header block. The error texts and
// the log name the host at most, never the query (which may carry a signature).
class CurlWebTransport final : public IWebTransport {
public:
    struct Options {
        // A PEM file of the certificate authorities to trust instead of the system's store (a
        // private back-end's own CA); empty for the system's store.
        std::string caFile;
    };

    CurlWebTransport();
    explicit CurlWebTransport(Options options);
    // Calls still in flight are dropped; their completions never run.
    ~CurlWebTransport() override;
    CurlWebTransport(const CurlWebTransport&) = delete;
    CurlWebTransport& operator=(const CurlWebTransport&) = delete;

    // A time-out of 0 or less means the default, never "wait for ever".
    WebRequestId Send(WebRequest request, WebCompletion done) override;
    void Cancel(WebRequestId id) override;
    void Poll() override;
    size_t Pending() const override;

    // Blocks for up to `timeoutMs` until a call has something to do, for tools and tests that have
    // no frame to wait for. Returns at once when a completion is already due.
    void Wait(int timeoutMs);

    // Empty when the transport may send to the URL; otherwise why not. https may go anywhere; http
    // only to 127.0.0.0/8, ::1 or "localhost".
    static std::string RefusalReason(const std::string& url);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace skid
