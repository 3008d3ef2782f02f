#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skid::testing {

// How a child process ended.
struct ExitStatus {
    int code = -1;   // its exit code, or -1 when a signal ended it
    int signal = 0;  // the signal that ended it, or 0

    static ExitStatus Code(int exitCode) { return {exitCode, 0}; }
    static ExitStatus Signal(int number) { return {-1, number}; }
    bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A process a test starts, watches and ends: a program run with its own arguments, environment and
// working directory (no shell in between), or a copy of the test process running a function. Its
// standard output and error come back through pipes; its standard input is /dev/null or a pipe the
// test writes to. The object owns the process: when it goes (the test passed, failed an ASSERT half
// way or threw) the process is killed and reaped, so a test never leaves one behind. A started
// program holds no descriptor of the test's but its three standard ones.
//
// The child runs in a process group of its own, which Kill ends whole (a shell's children too); what
// it leaves running in the group when it exits is killed as it is reaped. The kernel kills the child
// should the test's thread that started it die first.
class ChildProcess {
public:
    enum class Stream { Out, Err };
    enum class Input { None, Piped };  // stdin: /dev/null, or a pipe the test writes to
    using Clock = std::chrono::steady_clock;

    // What the program gets besides its name, built by chaining:
    // `ChildProcess::Options().Arguments({"-c", script}).Set("LANG", "C").Unset("HOME").In(dir)`.
    struct Options {
        std::vector<std::string> arguments;  // after the program's own name
        // Changes to the test's environment, in order: a value sets the variable, none removes it.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        bool emptyEnvironment = false;           // start from no variables at all, not the test's
        std::filesystem::path workingDirectory;  // none: the test's
        bool pipedInput = false;                 // stdin a pipe the test writes to, not /dev/null

        Options& Arguments(std::vector<std::string> list) {
            arguments = std::move(list);
            return *this;
        }
        Options& Set(const std::string& name, const std::string& value) {
            environment.emplace_back(name, value);
            return *this;
        }
        Options& Unset(const std::string& name) {
            environment.emplace_back(name, std::nullopt);
            return *this;
        }
        Options& EmptyEnvironment() {
            emptyEnvironment = true;
            return *this;
        }
        Options& In(const std::filesystem::path& directory) {
            workingDirectory = directory;
            return *this;
        }
        Options& WithInput() {
            pipedInput = true;
            return *this;
        }
    };

    // Starts `program` (a path; relative to the test's working directory, never looked up in PATH).
    // Started() says whether it runs; a program that cannot be run (missing, not executable, a
    // working directory that does not exist) does not start and StartError() says why.
    ChildProcess(const std::filesystem::path& program, const Options& options);
    explicit ChildProcess(const std::filesystem::path& program);
    // Forks the test process, which runs `body` and exits with what it returns. The copy shares the
    // test's open files and memory as they were; make it before opening what must not cross a fork
    // (an SQLite connection). Output written through std::cout reaches the test at once; C stdio
    // output when flushed.
    static ChildProcess Fork(const std::function<int()>& body, Input input = Input::None);

    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    const std::string& StartError() const { return m_startError; }
    pid_t Pid() const { return m_pid; }

    // Reads the child's output until a line of `stream` (after the one this found last) contains a
    // match of the ECMAScript regular expression `pattern`, and returns that line without its line
    // break. None when the deadline passes or the stream ends (the child exited) first. The last
    // line counts once the stream has ended, with or without a line break.
    std::optional<std::string> WaitForLine(Stream stream, const std::string& pattern,
                                           Clock::duration timeout = std::chrono::seconds(10));
    // Everything read from `stream` so far (all of it once Wait has returned a status).
    const std::string& Output(Stream stream) const;

    // With piped input: writes `bytes` to the child's stdin, false when it cannot (the child has gone
    // or closed it); CloseInput ends the stream, so the child reads end of file.
    bool Write(std::string_view bytes);
    void CloseInput();

    // Sends SIGKILL to the child's process group at once; Wait then reports the signal.
    void Kill() { Signal(SIGKILL); }
    void Signal(int number);

    // Waits for the child to end, reading its output meanwhile, and reaps it. None when the
    // deadline passes first (the child goes on, and the destructor still kills it).
    std::optional<ExitStatus> Wait(Clock::duration timeout = std::chrono::seconds(10));
    // Whether the child is still running (not yet reaped by Wait).
    bool Running();

private:
    ChildProcess() = default;
    // Forks; the child runs `inChild`, which never returns. With `describeFailure` the child is to
    // exec a program: it writes what failed and the errno to the descriptor it is given, and the
    // parent waits for that or for the exec.
    void Start(const std::function<void(int statusFd)>& inChild,
               const std::function<std::string(int stage, int error)>& describeFailure, bool pipedInput);
    void Release();                               // kills and reaps the child, closes the pipes
    bool ReadAvailable(Clock::duration timeout);  // false once both streams have ended
    void Drain();
    bool Reap(bool block);
    void Close();

    pid_t m_pid = -1;
    std::optional<ExitStatus> m_status;
    std::string m_startError;
    int m_input = -1;              // write end of the child's stdin, when piped
    int m_fd[2] = {-1, -1};        // read ends of the child's stdout and stderr
    std::string m_output[2];       // what each has given so far
    size_t m_scanned[2] = {0, 0};  // where the next WaitForLine looks from
};

}  // namespace skid::testing
