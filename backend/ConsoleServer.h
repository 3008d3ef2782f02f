#pragma once

#include <memory>
#include <string>

namespace QNBackend {

class BackendService;
class ConsoleAudit;
class FaultScript;
class RequestLog;
class RequestStats;

struct ConsoleOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    // Both or neither: https. Required on any address but loopback.
    std::string certificateFile;
    std::string keyFile;
};

// The operator's console: a web page (the static files built into the program) and the JSON
// endpoints behind it, on a port of its own.
//
// Sign-in takes the operator token (the same one as the operator endpoint's, compared in constant
// time) and gives a session cookie (HttpOnly, SameSite=Strict, Secure on https) and a CSRF token;
// every other endpoint needs the session, and every change (any method but GET) the CSRF token in
// the header "X-CSRF-Token" as well. Every change goes to the audit log before it answers.
//
//   POST   /api/session {"token", "name"}        sign in        GET /api/session   {"signed_in", "who",
//   "csrf"} DELETE /api/session                           sign out GET    /api/environments GET
//   /api/env/<env>/overview PUT    /api/env/<env>/maintenance {"on"}      PUT /api/env/<env>/minimum-version
//   {"version"} GET    /api/env/<env>/players?q=&page=&per_page= GET    /api/env/<env>/players/<id> PUT
//   /api/env/<env>/players/<id>/lock {"locked"} GET    /api/env/<env>/settings                GET
//   /api/env/<env>/settings/versions/<n> POST   /api/env/<env>/settings/check {"document"}: the first fault
//   and the changes POST   /api/env/<env>/settings {"document", "note"}: publishes (never a document with a
//   fault) POST   /api/env/<env>/settings/rollback {"version"} GET    /api/env/<env>/abtests GET /api/faults
//   PUT /api/faults {"rules": [...]} GET    /api/log?lines=&env=&player=            GET
//   /api/audit?offset=&limit=
class ConsoleServer {
public:
    // The log and the statistics are optional; everything must outlive the server.
    ConsoleServer(BackendService& service, FaultScript& faults, RequestLog* log, RequestStats* stats,
                  ConsoleAudit& audit, std::string operatorToken);
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // The port, or -1 with the reason (plain http off loopback, an unreadable certificate, an
    // address in use).
    int Bind(const ConsoleOptions& options, std::string* error);
    void Run();
    void Stop();

    static constexpr const char* SESSION_COOKIE = "skidline_console";
    static constexpr const char* CSRF_HEADER = "X-CSRF-Token";

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace QNBackend
