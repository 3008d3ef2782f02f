#pragma once

#include "platform/web/CurlWebTransport.h"
#include "platform/web/IWebTransport.h"

#include <functional>
#include <vector>

namespace skid::testing {

// libcurl, with every request seen (and, when the test says so, altered) on its way out.
class ObservedTransport final : public IWebTransport {
public:
    WebRequestId Send(WebRequest request, WebCompletion done) override {
        if (alter) alter(request);
        sent.push_back(request);
        return curl.Send(std::move(request), std::move(done));
    }
    void Cancel(WebRequestId id) override { curl.Cancel(id); }
    void Poll() override { curl.Poll(); }
    size_t Pending() const override { return curl.Pending(); }

    CurlWebTransport curl;
    std::function<void(WebRequest&)> alter;
    std::vector<WebRequest> sent;
};

}  // namespace skid::testing
