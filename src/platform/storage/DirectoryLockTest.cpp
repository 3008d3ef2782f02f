/*
 * Takes the lock within one process and then from a forked child, and checks that it is refused
 * while held and free once the holder is gone.
 */
#include "platform/storage/DirectoryLock.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace skid {
namespace {

TEST(DirectoryLock, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    testing::TempDir dir;
    std::string problem;
    auto first = DirectoryLock::Acquire(dir.Path() / "data", problem);
    ASSERT_TRUE(first) << problem;
    // flock ties the lock to an open file, not to the process, so a second open conflicts even
    // within one process.
    EXPECT_FALSE(DirectoryLock::Acquire(dir.Path() / "data", problem));
    EXPECT_EQ(problem, "another game is using it");
    first.reset();
    EXPECT_TRUE(DirectoryLock::Acquire(dir.Path() / "data", problem)) << problem;
}

// A game killed with SIGKILL runs no clean-up: the kernel must drop its lock.
TEST(DirectoryLock, AKilledHolderReleasesIt) {
    testing::TempDir dir;
    testing::ChildProcess holder = testing::ChildProcess::Fork([&] {
        std::string problem;
        auto held = DirectoryLock::Acquire(dir.Path(), problem);
        // std::endl flushes, so the parent sees the line before the child pauses.
        std::cout << (held ? "held" : "refused: " + problem) << std::endl;
        pause();
        return 0;
    });
    ASSERT_EQ(holder.WaitForLine(testing::ChildProcess::Stream::Out, "."), "held");

    std::string problem;
    EXPECT_FALSE(DirectoryLock::Acquire(dir.Path(), problem)) << "held by the child";
    holder.Kill();
    // Waiting for the child to end makes sure its descriptor is closed before the next try.
    ASSERT_EQ(holder.Wait(), testing::ExitStatus::Signal(SIGKILL));
    EXPECT_TRUE(DirectoryLock::Acquire(dir.Path(), problem)) << problem;
}

}  // namespace
}  // namespace skid
