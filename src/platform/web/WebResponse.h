#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skid {

// The outcome of one call. A transport failure of any kind (refused URL, no connection, TLS
// refused, time-out, answer too large) has status 0, an empty body and the reason as the error.
struct WebResponse {
    static constexpr const char* NO_ERROR = "OK";

    long status = 0;
    // The answer's bytes as received (the server's text is UTF-8); empty on a failure.
    std::string body{};
    std::string error = NO_ERROR;
    // The final answer's header fields in the order received, names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> headers{};

    bool TransportFailed() const { return status == 0; }
    // The first value of the named header (names compare without case), or empty.
    std::string Header(std::string_view name) const;
};

}  // namespace skid
