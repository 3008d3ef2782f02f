#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skid {

enum class WebMethod { GET, POST, PUT, DELETE };

// "GET", "POST", "PUT" or "DELETE".
std::string_view WebMethodName(WebMethod method);

// One HTTP call as the caller describes it. The transport adds nothing to it but what HTTP itself
// needs (no cookies, no redirects, no default content type).
struct WebRequest {
    static constexpr long DEFAULT_CONNECT_TIMEOUT_MS = 10'000;
    static constexpr long DEFAULT_TRANSFER_TIMEOUT_MS = 30'000;
    // Large enough for the settings document and a full catalogue; anything bigger is refused.
    static constexpr size_t DEFAULT_MAX_RESPONSE_BYTES = size_t{8} << 20;

    WebMethod method = WebMethod::GET;
    // https to anywhere, or plain http to the loopback interface only.
    std::string url{};
    // Sent for every method but GET (a DELETE may carry one too).
    std::string body{};
    // In the order given; a name given twice is sent twice.
    std::vector<std::pair<std::string, std::string>> headers{};
    // Milliseconds to establish the connection (TLS handshake included).
    long connectTimeoutMs = DEFAULT_CONNECT_TIMEOUT_MS;
    // Milliseconds for the whole call, from its start to the last byte of the answer.
    long transferTimeoutMs = DEFAULT_TRANSFER_TIMEOUT_MS;
    // An answer body longer than this is refused (status 0).
    size_t maxResponseBytes = DEFAULT_MAX_RESPONSE_BYTES;
};

}  // namespace skid
