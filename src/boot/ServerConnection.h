#pragma once

#include <string>

namespace skid {
class IWebTransport;
}

namespace QNCore {

// Which back-end the server client talks to, as the launch asked.
struct ServerConnection {
    // Ends in "/"; the live environment is under "live/", the others under "test/". Empty: there is
    // no back-end and every request fails at once as a transport failure.
    std::string baseURL;
    // A PEM file of the certificate authorities to trust instead of the system's; empty: the system's.
    std::string caFile;
    // One log line per request and answer (never a query, a key or a signature).
    bool log = false;
    // Not owned; what the requests go out through, for tests that watch them. None: libcurl, with
    // `caFile`.
    skid::IWebTransport* transport = nullptr;

    // The connection a launch's --server URL, --server-ca FILE and --server-log ask for, with a "/"
    // added to a URL that lacks one. `problem` is left empty when it may be used, else says why not:
    // a URL that is neither https nor http to the loopback interface, that carries a query or
    // fragment, or a CA file that cannot be read.
    static ServerConnection ForLaunch(std::string url, std::string caFile, bool log, std::string& problem);
};

}  // namespace QNCore
