#include "support/ChildProcess.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace skid::testing {
namespace {

using namespace std::chrono_literals;
using Stream = ChildProcess::Stream;

constexpr const char* SH = "/bin/sh";

ChildProcess Shell(const std::string& script, ChildProcess::Options options = {}) {
    const std::vector<std::string> head{"-c", script, "sh"};
    options.arguments.insert(options.arguments.begin(), head.begin(), head.end());
    return ChildProcess(SH, options);
}

// Whether process `pid` has stopped running: gone, or a zombie its new parent has yet to reap.
// Waits up to a few seconds for a signal just sent to land.
bool Ended(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const char state = line.substr(line.rfind(')') + 2, 1)[0];
        if (state == 'Z' || state == 'X') return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ChildProcess, WaitsForALineThenKillsAtThatMoment) {
    ChildProcess child =
        Shell("echo starting; echo 'warming up' >&2; echo 'ready on port 4000'; exec sleep 60");
    ASSERT_TRUE(child.Started()) << child.StartError();
    EXPECT_EQ(child.WaitForLine(Stream::Out, "ready on port [0-9]+"), "ready on port 4000");
    EXPECT_EQ(child.WaitForLine(Stream::Err, "^warming"), "warming up");
    EXPECT_TRUE(child.Running());
    child.Kill();
    EXPECT_EQ(child.Wait(), ExitStatus::Signal(SIGKILL));
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Output(Stream::Out), "starting\nready on port 4000\n");
}

// Each WaitForLine looks after the line the last one found; the last line counts without its line
// break once the child has gone.
TEST(ChildProcess, FindsEachLineOnceAndTheLastOneUnterminated) {
    ChildProcess child = Shell("echo 'step 1'; echo 'step 2'; printf 'done'");
    EXPECT_EQ(child.WaitForLine(Stream::Out, "^step"), "step 1");
    EXPECT_EQ(child.WaitForLine(Stream::Out, "^step"), "step 2");
    EXPECT_EQ(child.WaitForLine(Stream::Out, "^step"), std::nullopt) << "the output has ended";
    EXPECT_EQ(child.Wait(), ExitStatus::Code(0));

    ChildProcess last = Shell("printf 'done'");
    EXPECT_EQ(last.WaitForLine(Stream::Out, "^done$"), "done");
}

// The arguments reach the program as they are (no shell reads them), the environment changes apply,
// the working directory is the one asked for, stdin is empty, and the exit code comes back with
// everything the child wrote.
TEST(ChildProcess, RunsWithItsArgumentsEnvironmentAndDirectory) {
    TempDir dir;
    setenv("SKIDLINE_CHILD_TEST_UNSET", "still here", 1);
    ChildProcess child =
        Shell(R"sh(printf '%s|%s|%s|%s\n' "$1" "$GREETING" "${SKIDLINE_CHILD_TEST_UNSET-unset}" "$(pwd)"
                                    cat; echo "stdin ended"; exit 3)sh",
              ChildProcess::Options()
                  .Arguments({"two words; $(echo not run) *"})
                  .Set("GREETING", "hello")
                  .Unset("SKIDLINE_CHILD_TEST_UNSET")
                  .In(dir.Path()));
    unsetenv("SKIDLINE_CHILD_TEST_UNSET");
    ASSERT_TRUE(child.Started()) << child.StartError();
    EXPECT_EQ(child.Wait(), ExitStatus::Code(3));
    EXPECT_EQ(child.Output(Stream::Out), "two words; $(echo not run) *|hello|unset|" +
                                             std::filesystem::canonical(dir.Path()).string() +
                                             "\nstdin ended\n");

    ChildProcess bare("/usr/bin/env", ChildProcess::Options().EmptyEnvironment());
    EXPECT_EQ(bare.Wait(), ExitStatus::Code(0));
    EXPECT_EQ(bare.Output(Stream::Out), "");
}

// Piped input reaches the program until the test closes it; a write to a child that has gone fails
// without ending the test (SIGPIPE).
TEST(ChildProcess, WritesToItsInput) {
    ChildProcess child = Shell("read first; echo \"got $first\"; cat; echo 'input ended'",
                               ChildProcess::Options().WithInput());
    EXPECT_TRUE(child.Write("go\n"));
    EXPECT_EQ(child.WaitForLine(Stream::Out, "^got"), "got go");
    EXPECT_TRUE(child.Write("rest\n"));
    child.CloseInput();
    EXPECT_EQ(child.Wait(), ExitStatus::Code(0));
    EXPECT_EQ(child.Output(Stream::Out), "got go\nrest\ninput ended\n");
    EXPECT_FALSE(child.Write("late")) << "closed";

    ChildProcess gone = Shell("exit 0", ChildProcess::Options().WithInput());
    EXPECT_EQ(gone.Wait(), ExitStatus::Code(0));
    EXPECT_FALSE(gone.Write(std::string(1 << 20, 'x')));
    EXPECT_FALSE(ChildProcess(SH, ChildProcess::Options().Arguments({"-c", "true"})).Write("x")) << "no pipe";
}

TEST(ChildProcess, HoldsNoDescriptorOfTheTestButItsOwnThree) {
    const int inheritable = open("/dev/null", O_RDONLY);  // no O_CLOEXEC: a plain fork would pass it on
    ASSERT_GE(inheritable, 3);
    ChildProcess other = Shell("exec sleep 60");  // its pipes must not leak into the next child
    ChildProcess child = Shell("ls /proc/$$/fd; readlink /proc/$$/fd/0");
    close(inheritable);
    EXPECT_EQ(child.Wait(), ExitStatus::Code(0));
    EXPECT_EQ(child.Output(Stream::Out), "0\n1\n2\n/dev/null\n");
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
    const struct {
        const char* program;
        const char* directory;
        const char* error;
    } cases[] = {
        {"/no/such/program", "", "cannot run /no/such/program: No such file or directory"},
        {"/etc/passwd", "", "cannot run /etc/passwd: Permission denied"},
        {SH, "/no/such/directory", "cannot change to /no/such/directory: No such file or directory"},
    };
    for (const auto& c : cases) {
        ChildProcess child(c.program, ChildProcess::Options().In(c.directory));
        EXPECT_FALSE(child.Started()) << c.program;
        EXPECT_EQ(child.StartError(), c.error);
        EXPECT_EQ(child.Wait(), std::nullopt);
    }
}

// A test that gives up on a silent child (a deadline passed, an ASSERT failed, an exception) still
// leaves no process behind.
TEST(ChildProcess, ASilentChildIsKilledAndReapedWhenTheTestGivesUp) {
    pid_t pid = 0;
    try {
        ChildProcess child = Shell("exec sleep 60");
        ChildProcess moved = std::move(child);
        pid = moved.Pid();
        EXPECT_EQ(moved.WaitForLine(Stream::Out, ".", 50ms), std::nullopt);
        EXPECT_EQ(moved.Wait(50ms), std::nullopt);
        EXPECT_TRUE(moved.Running());
        throw std::runtime_error("the test fails here");
    } catch (const std::runtime_error&) {
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "reaped, so no such process";
    EXPECT_EQ(errno, ESRCH);
}

// What the child started goes with it: at a kill, at its own exit, and when the test process dies
// without running a destructor.
TEST(ChildProcess, NothingItStartedOutlivesIt) {
    ChildProcess killed = Shell("sleep 60 & echo $!; wait");
    const pid_t first = std::stoi(killed.WaitForLine(Stream::Out, "^[0-9]+$").value_or("0"));
    killed.Kill();
    EXPECT_EQ(killed.Wait(), ExitStatus::Signal(SIGKILL));

    ChildProcess exited = Shell("sleep 60 & echo $!");
    const pid_t second = std::stoi(exited.WaitForLine(Stream::Out, "^[0-9]+$").value_or("0"));
    EXPECT_EQ(exited.Wait(), ExitStatus::Code(0));

    // A copy of the test starts a program, says which, and dies at once.
    ChildProcess crashing = ChildProcess::Fork([] {
        ChildProcess program = Shell("exec sleep 60");
        std::cout << program.Pid() << std::endl;
        kill(getpid(), SIGKILL);
        return 0;
    });
    const pid_t third = std::stoi(crashing.WaitForLine(Stream::Out, "^[0-9]+$").value_or("0"));
    EXPECT_EQ(crashing.Wait(), ExitStatus::Signal(SIGKILL));

    for (const pid_t pid : {first, second, third}) {
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(Ended(pid)) << pid;
    }
}

TEST(ChildProcess, AForkedCopyRunsTheBodyAndExitsWithItsResult) {
    int answer = 41;
    ChildProcess child = ChildProcess::Fork(
        [&] {
            char go = 0;
            if (read(STDIN_FILENO, &go, 1) != 1) return 99;
            std::cout << "answer " << ++answer << go << std::endl;
            std::cerr << "on stderr" << std::endl;
            return 4;
        },
        ChildProcess::Input::Piped);
    ASSERT_TRUE(child.Started()) << child.StartError();
    EXPECT_EQ(child.WaitForLine(Stream::Out, ".", 50ms), std::nullopt) << "waits for its go";
    EXPECT_TRUE(child.Write("!"));
    EXPECT_EQ(child.WaitForLine(Stream::Out, "^answer"), "answer 42!");
    EXPECT_EQ(child.Wait(), ExitStatus::Code(4));
    EXPECT_EQ(child.Output(Stream::Err), "on stderr\n");
    EXPECT_EQ(answer, 41) << "the copy's memory is its own";
}

}  // namespace
}  // namespace skid::testing
