#include "platform/storage/DirectoryLock.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace skid {
namespace {

TEST(DirectoryLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    testing::TempDir dir;
    std::string problem;
    auto first = DirectoryLock::Acquire(dir.Path() / "data", problem);
    ASSERT_TRUE(first) << problem;
    EXPECT_FALSE(DirectoryLock::Acquire(dir.Path() / "data", problem));
    EXPECT_EQ(problem, "another game is using it");
    first.reset();
    EXPECT_TRUE(DirectoryLock::Acquire(dir.Path() / "data", problem)) << problem;
}

// A game killed with SIGKILL runs no clean-up: the kernel must drop its lock.
TEST(DirectoryLock, AKilledHolderReleasesIt) {
    testing::TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string problem;
        auto held = DirectoryLock::Acquire(dir.Path(), problem);
        const char byte = held ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, 'y');

    std::string problem;
    EXPECT_FALSE(DirectoryLock::Acquire(dir.Path(), problem)) << "held by the child";
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(DirectoryLock::Acquire(dir.Path(), problem)) << problem;
}

}  // namespace
}  // namespace skid
