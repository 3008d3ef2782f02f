/*
 * Runs the back-end program as a child process for a test and talks to its operator endpoint over
 * HTTP. Start builds the command line, launches the program and learns its ports from lines
 * printed on stdout; the operator calls then use the second port with a token read from the
 * temporary directory. That directory belongs to the object and not to one run, so Kill followed
 * by Start works on the same files. Url and the operator calls depend on the ports that a
 * successful Start has stored.
 */
#include "support/BackendProcess.h"

#include "core/json/JsonSerializer.h"
#include "platform/web/CurlWebTransport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>

namespace skid::testing {

namespace {

std::optional<int> PortOf(const std::optional<std::string>& line) {
    if (!line) return std::nullopt;
    std::smatch match;
    static const std::regex PORT(R"(:(\d+)\s*$)");
    if (!std::regex_search(*line, match, PORT)) return std::nullopt;
    return std::stoi(match[1].str());
}

// A file that cannot be opened reads as an empty string, so LogLines gives an empty list while
// there is no log.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

BackendProcess::BackendProcess() : BackendProcess(Options()) {}

BackendProcess::BackendProcess(Options options) : m_options(std::move(options)) {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Start can name it.
    if (!m_options.faults.empty()) std::ofstream(m_dir.Path() / "faults.json") << m_options.faults;
}

std::filesystem::path BackendProcess::Program() {
    // A copy, for a soak that must outlive a rebuild of the tree.
    const char* copy = std::getenv("SKIDLINE_BACKEND_COPY");
    // A variable that is set but empty counts as unset.
    return copy && *copy ? copy : SKIDLINE_BACKEND_PROGRAM;
}

bool BackendProcess::Start(int port) {
    Kill();
    m_error.clear();
    const std::string seed = m_options.seed.empty() ? std::string(SKIDLINE_SOURCE_DIR) + "/backend/seed.json"
                                                    : m_options.seed.string();
    std::vector<std::string> arguments{"--listen", "127.0.0.1:" + std::to_string(port),
                                       "--seed",   seed,
                                       "--data",   DataFile().string(),
                                       "--log",    LogFile().string()};
    if (!m_options.faults.empty()) {
        arguments.push_back("--faults");
        arguments.push_back((m_dir.Path() / "faults.json").string());
    }
    // Port 0 has the system pick a port on every Start, so the operator port can change over a
    // Restart that keeps the main one.
    if (m_options.operatorEndpoint) {
        arguments.insert(arguments.end(), {"--operator-listen", "127.0.0.1:0", "--operator-token",
                                           (m_dir.Path() / "operator-token").string()});
    }
    arguments.insert(arguments.end(), m_options.arguments.begin(), m_options.arguments.end());
    m_process.emplace(Program(), ChildProcess::Options().Arguments(arguments).In(m_dir.Path()));
    if (!m_process->Started()) {
        m_error = "cannot run " + Program().string() + ": " + m_process->StartError();
        m_process.reset();
        return false;
    }
    // WaitForLine uses up the lines it passes over, so the "listening" line has to come before the
    // "operator" line; the other way round, the second wait would find nothing.
    const auto bound = PortOf(m_process->WaitForLine(ChildProcess::Stream::Out, "^listening "));
    // Without the endpoint, 0 passes the check below and later makes OperatorCall return none.
    const auto operatorPort = m_options.operatorEndpoint
                                  ? PortOf(m_process->WaitForLine(ChildProcess::Stream::Out, "^operator "))
                                  : std::optional<int>(0);
    if (!bound || !operatorPort) {
        // Copy stderr before Kill, which destroys the ChildProcess that holds the text.
        m_error = "the back-end printed no port: " + m_process->Output(ChildProcess::Stream::Err);
        Kill();
        return false;
    }
    m_port = *bound;
    m_operatorPort = *operatorPort;
    return true;
}

void BackendProcess::Kill() {
    if (!m_process) return;
    m_process->Kill();
    // Should this wait time out, the reset below still reaps the child, through the ChildProcess
    // destructor.
    m_process->Wait(std::chrono::seconds(10));
    m_process.reset();  // the port is kept: Restart listens on it again
}

std::string BackendProcess::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::string BackendProcess::Errors() const {
    return m_process ? m_process->Output(ChildProcess::Stream::Err) : std::string();
}

std::vector<QNCore::JsonTable> BackendProcess::LogLines() const {
    std::vector<QNCore::JsonTable> lines;
    std::istringstream text(ReadFile(LogFile()));
    std::string line;
    while (std::getline(text, line)) {
        auto value = QNCore::JsonSerializer::JsonDecode(line);
        if (value && value->GetTable()) lines.push_back(*value->GetTable());
    }
    return lines;
}

std::optional<QNCore::JsonTable> BackendProcess::OperatorGet(const std::string& path) const {
    return OperatorCall(WebMethod::GET, path, {});
}

std::optional<QNCore::JsonTable> BackendProcess::OperatorPut(const std::string& path,
                                                             const std::string& body) const {
    return OperatorCall(WebMethod::PUT, path, body);
}

std::optional<QNCore::JsonTable> BackendProcess::OperatorCall(WebMethod method, const std::string& path,
                                                              const std::string& body) const {
    if (m_operatorPort == 0) return std::nullopt;
    CurlWebTransport transport;
    WebRequest request;
    request.method = method;
    request.body = body;
    request.url = "http://127.0.0.1:" + std::to_string(m_operatorPort) + path;
    request.headers.emplace_back("Authorization", "Bearer " + ReadFile(m_dir.Path() / "operator-token"));
    request.transferTimeoutMs = 10'000;
    std::optional<WebResponse> answer;
    transport.Send(std::move(request), [&](const WebResponse& response) { answer = response; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The 15 second limit lies beyond the 10 second transfer timeout, leaving a stalled transfer
    // room to end by its own timeout first.
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        transport.Wait(10);
        transport.Poll();
    }
    // Any status but 200 gives none, other success codes such as 204 included.
    if (!answer || answer->status != 200) return std::nullopt;
    auto value = QNCore::JsonSerializer::JsonDecode(answer->body);
    if (!value || !value->GetTable()) return std::nullopt;
    return *value->GetTable();
}

}  // namespace skid::testing
