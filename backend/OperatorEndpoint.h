#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace QNBackend {

class BackendService;
class FaultScript;
class RequestLog;

// The operator's door, on a loopback port of its own: every call carries "Authorization: Bearer
// <token>", the token being made fresh at each start and written to a file only its owner can read.
//
//   GET  /faults                                   the fault rules and the uses they have left
//   PUT  /faults                                   body: a new fault script (a bad one changes nothing)
//   PUT  /environments/<env>/maintenance           body: {"on": true|false}
//   PUT  /environments/<env>/minimum-version       body: {"version": "1.2"} ("" for none)
//   GET  /environments/<env>/players?limit=N       the first N player ids (default 100)
//   GET  /environments/<env>/players/<id>          its lock, last counted index, balances, consents
//   PUT  /environments/<env>/players/<id>/lock     body: {"locked": true|false}
//   PUT  /environments/<env>/players/<id>/consents/<consent id>/revoke
//   GET  /log?lines=N                              the last N request log lines (default 100)
class OperatorEndpoint {
public:
    OperatorEndpoint(BackendService& service, FaultScript& faults, RequestLog* log);
    ~OperatorEndpoint();
    OperatorEndpoint(const OperatorEndpoint&) = delete;
    OperatorEndpoint& operator=(const OperatorEndpoint&) = delete;

    // Binds host:port (loopback only) and writes a new token to tokenFile (mode 0600): the port, or
    // -1 with the reason.
    int Bind(const std::string& host, int port, const std::filesystem::path& tokenFile, std::string* error);
    // The same with a token made beforehand (NewToken), which the console shares.
    int BindWithToken(const std::string& host, int port, const std::string& token, std::string* error);
    // A fresh token, written to tokenFile (mode 0600); none with the reason.
    static std::optional<std::string> NewToken(const std::filesystem::path& tokenFile, std::string* error);
    void Run();
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace QNBackend
