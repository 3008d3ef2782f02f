/*
 * Checks the launch options in turn and stops at the first refusal. The base URL is stored only
 * after the last check, so a refused launch gives a connection with no back-end and its reason in
 * `problem`.
 */
#include "boot/ServerConnection.h"

#include "platform/web/CurlWebTransport.h"

#include <fstream>

namespace QNCore {

ServerConnection ServerConnection::ForLaunch(std::string url, std::string caFile, bool log,
                                             std::string& problem) {
    problem.clear();
    ServerConnection connection{{}, std::move(caFile), log};
    if (url.empty()) {
        if (!connection.caFile.empty()) problem = "--server-ca needs --server";
        return connection;
    }
    if (url.find_first_of("?#") != std::string::npos) {
        problem = "the server URL " + url + " may not carry a query or fragment";
        return connection;
    }
    if (url.back() != '/') url += '/';
    if (std::string refusal = skid::CurlWebTransport::RefusalReason(url); !refusal.empty()) {
        problem = refusal;
        return connection;
    }
    if (!connection.caFile.empty() && !std::ifstream(connection.caFile).good()) {
        problem = "the CA file " + connection.caFile + " cannot be read";
        return connection;
    }
    connection.baseURL = std::move(url);
    return connection;
}

}  // namespace QNCore
