#pragma once

#include "core/json/JsonValue.h"
#include "platform/web/WebRequest.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skid::testing {

// skidline-backend run for a test: in a temporary directory of its own (the SQLite file, the
// request log, the operator token and, when given, the fault script), on a free loopback port, with
// the shipped seed. It can be SIGKILLed and started again on the same files (on a new port), and it
// is always killed and reaped when the object goes.
class BackendProcess {
public:
    struct Options {
        std::string faults;  // a fault script's text; empty: none
        bool operatorEndpoint = true;
        std::vector<std::string> arguments;  // more of the back-end's own flags
        std::filesystem::path seed;          // a seed file of the test's; empty: the shipped one
    };

    BackendProcess();
    explicit BackendProcess(Options options);

    // Starts the back-end and waits for its port (0: any free one). False (StartError says why) when
    // it does not start.
    bool Start(int port = 0);
    // SIGKILL, then reaps it: no clean shut-down, whatever was in flight is cut. Port() stays.
    void Kill();
    // Kills it (when running) and starts it again on the same files and the same port, so clients go
    // on as they were.
    bool Restart() {
        Kill();
        return Start(m_port);
    }
    bool Running() { return m_process && m_process->Running(); }
    const std::string& StartError() const { return m_error; }

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT/": the client's --server.
    std::string Url() const;

    // The request log's lines so far, decoded (a line being written is left out).
    std::vector<QNCore::JsonTable> LogLines() const;
    // The operator endpoint's answer to a GET of `path` ("/environments/live/players/ID"), or none.
    std::optional<QNCore::JsonTable> OperatorGet(const std::string& path) const;
    // Its answer to a PUT of `body` to `path` ("/environments/live/players/ID/lock"), or none.
    std::optional<QNCore::JsonTable> OperatorPut(const std::string& path,
                                                 const std::string& body = "{}") const;

    const std::filesystem::path& Directory() const { return m_dir.Path(); }
    std::filesystem::path DataFile() const { return m_dir.Path() / "backend.sqlite"; }
    std::filesystem::path LogFile() const { return m_dir.Path() / "requests.jsonl"; }
    // What it wrote on stderr so far.
    std::string Errors() const;

    static std::filesystem::path Program();

private:
    std::optional<QNCore::JsonTable> OperatorCall(WebMethod method, const std::string& path,
                                                  const std::string& body) const;

    Options m_options;
    TempDir m_dir;
    std::optional<ChildProcess> m_process;
    int m_port = 0;
    int m_operatorPort = 0;
    std::string m_error;
};

}  // namespace skid::testing
