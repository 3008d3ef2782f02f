/*
 * Starts a child by fork, collects its stdout and stderr through non-blocking pipes and reaps it.
 * Running a program and running a forked function both go through Start; only for a program does
 * the parent wait on a status pipe to learn whether the exec worked. Afterwards WaitForLine and
 * Wait do the reading, through ReadAvailable and Drain, into m_output, and Reap records the end in
 * m_status. Nothing reads in the background, so a child that fills a pipe stalls until one of the
 * waits runs. A positive m_pid without m_status means a child is still to be reaped.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <regex>

namespace skid::testing {
namespace {

using std::chrono::milliseconds;

// How long one wait for output lasts at most before the child's state is looked at again.
constexpr milliseconds POLL_SLICE{10};

// Rounds up, so 0.3 ms left becomes a 1 ms poll and not a busy loop of zero waits. Negative
// durations become 0, because poll takes a negative timeout as no limit. The cap of 1,000,000 ms
// keeps the value within an int.
int Milliseconds(ChildProcess::Clock::duration duration) {
    const auto ms =
        std::chrono::ceil<milliseconds>(std::max(duration, ChildProcess::Clock::duration::zero()));
    return static_cast<int>(std::min<milliseconds::rep>(ms.count(), 1'000'000));
}

// The name of `entry` ("NAME=value"), or all of it.
std::string_view NameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> Environment(const ChildProcess::Options& options) {
    std::vector<std::string> entries;
    if (!options.emptyEnvironment)
        for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    // Each change first removes the entries of that name, so the last one wins without duplicates:
    // Set("A", "1") then Set("A", "2") leaves only "A=2".
    for (const auto& [name, value] : options.environment) {
        std::erase_if(entries, [&](const std::string& entry) { return NameOf(entry) == name; });
        if (value) entries.push_back(name + "=" + *value);
    }
    return entries;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// execve has used them. The closing null marks the end of the list, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Setting the descriptor to -1 makes a second call do nothing, so the clean-up paths may overlap.
void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// In the child: every descriptor from 3 up closes when it executes the program.
void CloseOnExecFrom3() {
    // Marking the descriptors instead of closing them keeps the status pipe usable until the exec,
    // so a failed execve can still be reported. The loop below is the fallback when close_range
    // fails, limited to 1,048,576 descriptors.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    const long limit = std::min(sysconf(_SC_OPEN_MAX), 1L << 20);
    for (int fd = 3; fd < limit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// In the child: the signal state a freshly started program expects (nothing blocked or ignored).
void DefaultSignals() {
    // Blocked and ignored signals are inherited through exec, so the test's own settings would
    // otherwise reach the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP) sigaction(number, &byDefault, nullptr);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    if (status.signal != 0)
        return out << "killed by signal " << status.signal << " (" << strsignal(status.signal) << ")";
    // This is the default ExitStatus, code -1 and signal 0, which Reap stores when waitid fails.
    if (status.code < 0) return out << "ended unseen";
    return out << "exit code " << status.code;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const Options& options) {
    // Everything the child needs is made here: between fork and exec it may only make system calls.
    std::error_code error;
    // Resolved before the child changes directory; a relative path would otherwise be looked up
    // from the new working directory.
    std::string path = std::filesystem::absolute(program, error).string();
    if (error) {
        m_startError = "cannot run " + program.string() + ": " + error.message();
        return;
    }
    std::vector<std::string> arguments{program.string()};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = Pointers(arguments);
    std::vector<std::string> environment = Environment(options);
    std::vector<char*> envp = Pointers(environment);
    const std::string directory = options.workingDirectory.string();

    Start(
        [&](int statusFd) {
            DefaultSignals();
            int failure[2] = {0, 0};  // what failed (1 the directory, 2 the program) and its errno
            if (!directory.empty() && chdir(directory.c_str()) != 0) {
                failure[0] = 1;
            } else {
                CloseOnExecFrom3();
                execve(path.c_str(), argv.data(), envp.data());
                failure[0] = 2;
            }
            // errno has to be saved before another call can change it. For a missing program the
            // parent receives {2, ENOENT} and builds "cannot run PATH: No such file or directory".
            failure[1] = errno;
            [[maybe_unused]] const ssize_t written = write(statusFd, failure, sizeof failure);
            // _exit skips the exit handlers and the buffer flushing inherited from the test
            // process.
            _exit(127);
        },
        [&](int stage, int number) {
            return (stage == 1 ? "cannot change to " + directory : "cannot run " + path) + ": " +
                   std::strerror(number);
        },
        options.pipedInput);
}

ChildProcess::ChildProcess(const std::filesystem::path& program) : ChildProcess(program, Options{}) {}

ChildProcess ChildProcess::Fork(const std::function<int()>& body, Input input) {
    ChildProcess child;
    child.Start(
        [&](int statusFd) {
            // No exec follows, so there is nothing to report; the null describeFailure below keeps
            // the parent from waiting on this pipe.
            close(statusFd);
            std::cout.setf(std::ios::unitbuf);
            // The exit code the test sees if the body throws.
            int result = 125;
            try {
                result = body();
            } catch (...) {
                std::cerr << "the child's body threw" << std::endl;
            }
            std::cout.flush();
            std::cerr.flush();
            // _exit does not flush stdio, so text the body left in C buffers would be lost without
            // this.
            std::fflush(nullptr);
            _exit(result);
        },
        nullptr, input == Input::Piped);
    return child;
}

void ChildProcess::Start(const std::function<void(int)>& inChild,
                         const std::function<std::string(int, int)>& describeFailure, bool pipedInput) {
    // in: the child's stdin (a pipe, or /dev/null as its read end); status: the exec's report.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    // Descriptors not opened yet are still -1 and are skipped, so this works after a failure at
    // any step. Callers build the message first, since close may change errno.
    const auto closeAll = [&] {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &status[0], &status[1]})
            CloseIfOpen(*fd);
    };
    // With /dev/null, in[1] stays -1; it becomes m_input, which makes Write return false.
    const bool inputReady =
        pipedInput ? pipe2(in, O_CLOEXEC) == 0 : (in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
    if (!inputReady || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
        pipe2(status, O_CLOEXEC) != 0) {
        m_startError = std::string("cannot make the child's pipes: ") + std::strerror(errno);
        closeAll();
        return;
    }

    const pid_t parent = getpid();
    std::fflush(nullptr);  // or the child would write out our buffered output a second time
    const pid_t pid = fork();
    if (pid < 0) {
        m_startError = std::string("cannot fork: ") + std::strerror(errno);
        closeAll();
        return;
    }
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // the test went before the line above
        // dup2 copies do not carry the close-on-exec flag, so these three survive the exec while
        // the original pipe ends do not.
        if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
            dup2(err[1], STDERR_FILENO) < 0)
            _exit(127);
        // status[1] is left out because inChild needs it.
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &status[0]}) CloseIfOpen(*fd);
        inChild(status[1]);
        _exit(127);
    }

    setpgid(pid, pid);  // as the child does: so a Kill straight away reaches the group
    m_pid = pid;
    // The parent must drop its copies of the write ends: while it held one, a read would never see
    // the end of the stream, and the status read below would block for good.
    for (int* fd : {&in[0], &out[1], &err[1], &status[1]}) CloseIfOpen(*fd);
    m_input = in[1];
    m_fd[0] = out[0];
    m_fd[1] = err[0];
    // Drain reads until EAGAIN, which needs non-blocking descriptors.
    for (int fd : m_fd) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    if (describeFailure) {
        // The status pipe closes unwritten when the program has started.
        int failure[2] = {0, 0};
        ssize_t got;
        do {
            // A successful exec closes the pipe and the read returns 0; a failure delivers both
            // ints at once.
            got = read(status[0], failure, sizeof failure);
        } while (got < 0 && errno == EINTR);
        if (got == static_cast<ssize_t>(sizeof failure)) {
            m_startError = describeFailure(failure[0], failure[1]);
            // The child exits right after its report, so the blocking reap is short. Resetting
            // m_pid then makes Started() false.
            Reap(true);
            Close();
            m_pid = -1;
            m_status.reset();
        }
    }
    CloseIfOpen(status[0]);
}

bool ChildProcess::Write(std::string_view bytes) {
    if (m_input < 0) return false;
    // A child that has gone would make the write raise SIGPIPE, which ends the test: hold it back
    // and take it off again.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    bool written = true;
    while (!bytes.empty()) {
        // This descriptor is in blocking mode, so a full pipe holds the test here until the child
        // reads.
        const ssize_t sent = write(m_input, bytes.data(), bytes.size());
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    // The zero timeout takes a pending SIGPIPE without waiting. It must happen before the old mask
    // returns, or the signal would be delivered then.
    if (!written && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

void ChildProcess::CloseInput() {
    CloseIfOpen(m_input);
}

ChildProcess::~ChildProcess() {
    Release();
}

void ChildProcess::Release() {
    CloseInput();
    // Once reaped, the process id may belong to another process, so only a child without a status
    // is signalled.
    if (Started() && !m_status) {
        Signal(SIGKILL);
        Reap(true);
    }
    Close();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

// Ends the child this object already owns before taking over the other. The source is left with
// m_pid and its descriptors at -1, so its destructor has nothing to kill or close.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    Release();
    m_pid = std::exchange(other.m_pid, -1);
    m_status = std::exchange(other.m_status, std::nullopt);
    m_startError = std::move(other.m_startError);
    m_input = std::exchange(other.m_input, -1);
    for (int s = 0; s < 2; ++s) {
        m_fd[s] = std::exchange(other.m_fd[s], -1);
        m_output[s] = std::move(other.m_output[s]);
        m_scanned[s] = std::exchange(other.m_scanned[s], 0);
    }
    return *this;
}

std::optional<std::string> ChildProcess::WaitForLine(Stream stream, const std::string& pattern,
                                                     Clock::duration timeout) {
    const std::regex wanted(pattern);
    const int s = static_cast<int>(stream);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::string& output = m_output[s];
        // Lines that do not match are used up too, so a later call cannot find them. With "ab\ncd"
        // the break is at 2, "ab" is tested and m_scanned becomes 3; "cd" waits for its line break
        // or the end of the stream.
        for (size_t end; (end = output.find('\n', m_scanned[s])) != std::string::npos;) {
            std::string line = output.substr(m_scanned[s], end - m_scanned[s]);
            m_scanned[s] = end + 1;
            if (std::regex_search(line, wanted)) return line;
        }
        if (m_fd[s] < 0) {
            // The stream has ended: what follows the last line break is a line too.
            if (m_scanned[s] == output.size()) return std::nullopt;
            std::string line = output.substr(m_scanned[s]);
            m_scanned[s] = output.size();
            return std::regex_search(line, wanted) ? std::optional(line) : std::nullopt;
        }
        const auto left = deadline - Clock::now();
        // Checked after the scan, so even a zero timeout finds a line that was read earlier.
        if (left <= Clock::duration::zero()) return std::nullopt;
        ReadAvailable(left);
    }
}

const std::string& ChildProcess::Output(Stream stream) const {
    return m_output[static_cast<int>(stream)];
}

void ChildProcess::Signal(int number) {
    if (!Started() || m_status) return;
    // A negative id addresses the whole process group; the child alone is the fallback if that
    // fails.
    if (kill(-m_pid, number) != 0) kill(m_pid, number);
}

std::optional<ExitStatus> ChildProcess::Wait(Clock::duration timeout) {
    if (!Started()) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    while (!m_status) {
        if (Reap(false)) break;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return std::nullopt;
        // Short slices let the loop notice the child's exit even when something else holds its
        // pipes open, and reading keeps the child from stalling on a full pipe.
        ReadAvailable(std::min<Clock::duration>(left, POLL_SLICE));
    }
    // Output written just before the exit may still be in the pipes.
    Drain();
    return m_status;
}

// Finding the child ended also reaps it and sets m_status; a later Wait returns that status and
// collects the remaining output.
bool ChildProcess::Running() {
    return Started() && !m_status && !Reap(false);
}

bool ChildProcess::ReadAvailable(Clock::duration timeout) {
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : m_fd)
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (count == 0) return false;
    // A timeout or an interrupted poll counts as "still open"; the callers check their own
    // deadlines.
    if (poll(fds, count, Milliseconds(timeout)) <= 0) return true;
    Drain();
    return m_fd[0] >= 0 || m_fd[1] >= 0;
}

void ChildProcess::Drain() {
    char buffer[4096];
    for (int s = 0; s < 2; ++s) {
        while (m_fd[s] >= 0) {
            const ssize_t got = read(m_fd[s], buffer, sizeof buffer);
            if (got > 0) {
                m_output[s].append(buffer, static_cast<size_t>(got));
            } else if (got == 0) {
                CloseIfOpen(m_fd[s]);  // the stream has ended
            } else if (errno != EINTR) {
                // EAGAIN means empty for now, so the stream stays open; other errors are treated
                // as its end.
                if (errno != EAGAIN) CloseIfOpen(m_fd[s]);
                break;
            }
        }
    }
}

bool ChildProcess::Reap(bool block) {
    // Look without reaping first: while the child is an unreaped zombie its process group id cannot
    // be anybody else's, so what it left in the group can be killed safely.
    siginfo_t info{};
    int result;
    do {
        // WNOWAIT leaves the zombie in place. With WNOHANG and no exit yet, waitid succeeds and
        // si_pid stays 0, which the check below takes as still running.
        result = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_status = ExitStatus{};  // not ours to wait for any more
        return true;
    }
    if (info.si_pid == 0) return false;
    kill(-m_pid, SIGKILL);
    int status = 0;
    // The child is known to have ended, so this does not wait for it; it collects the status and
    // frees the process id.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives code 3 and signal 0; a SIGKILL gives code -1 and signal 9.
    m_status =
        WIFSIGNALED(status) ? ExitStatus::Signal(WTERMSIG(status)) : ExitStatus::Code(WEXITSTATUS(status));
    return true;
}

// Only descriptors are closed; the text in m_output stays readable through Output.
void ChildProcess::Close() {
    CloseIfOpen(m_input);
    for (int& fd : m_fd) CloseIfOpen(fd);
}

}  // namespace skid::testing
