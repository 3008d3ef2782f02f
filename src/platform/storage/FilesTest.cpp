/*
 * Checks the private data directory and the read-only assets behind Files by comparing what its
 * calls answer with what is really on disk and in the log. The fixture gives each test a fresh
 * temporary root, and helpers look at modes and names directly, so a stray temporary or a wide
 * mode shows even when the call reported success. Failures are brought about by process limits in
 * a forked child, by directory permissions, or by StorageFaults. Umask, environment, permissions
 * and faults outlive a single call, so the tests that change them put them back.
 */
#include "platform/storage/Files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/StorageFaults.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace skid {
namespace {

namespace fs = std::filesystem;

// Masks off the file type, so a regular file's 0100600 compares as 0600. A path that cannot be
// read gives 0, which matches none of the modes expected here.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Sorted, because directory_iterator promises no order. Names beginning with a dot are listed too,
// which is how a forgotten temporary file would be noticed.
std::vector<std::string> NamesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Plants a file without going through Files, so a test can set up names, modes and contents that
// WriteData would refuse or do differently. The stream is a temporary, closed at the end of the
// statement, so the bytes are there for the next line.
void WriteRaw(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class FilesTest : public ::testing::Test {
protected:
    // The data directory is two levels below the temporary root, so a name that escaped it would
    // land where the test can see it.
    FilesTest() : m_files(m_root.Path() / "assets", m_root.Path() / "home" / "skidline") {}

    fs::path DataDirectory() const { return m_files.DataDirectory(); }

    // Must stay above m_files: members are built in declaration order, and m_files takes its paths
    // from this one.
    skid::testing::TempDir m_root;
    Files m_files;
};

TEST_F(FilesTest, WritesReadsReplacesAndDeletes) {
    // The length is given because the bytes include a NUL: without it the string would end after
    // "save", 4 bytes instead of 7.
    const std::string binary("save\0\xff\n", 7);
    EXPECT_EQ(m_files.ReadData("save.json"), std::nullopt);
    EXPECT_FALSE(m_files.DataExists("save.json"));

    ASSERT_TRUE(m_files.WriteData("save.json", binary));
    EXPECT_EQ(m_files.ReadData("save.json"), binary);
    EXPECT_TRUE(m_files.DataExists("save.json"));
    ASSERT_TRUE(m_files.WriteData("save.json", "second"));
    EXPECT_EQ(m_files.ReadData("save.json"), "second");
    // An empty file reads as an empty string, which callers can tell from the nullopt of a missing
    // one.
    ASSERT_TRUE(m_files.WriteData("empty", ""));
    EXPECT_EQ(m_files.ReadData("empty"), "");
    EXPECT_EQ(NamesIn(DataDirectory()), (std::vector<std::string>{"empty", "save.json"}));  // no temporaries

    EXPECT_TRUE(m_files.DeleteData("save.json"));
    EXPECT_FALSE(m_files.DataExists("save.json"));
    EXPECT_EQ(m_files.ReadData("save.json"), std::nullopt);
    EXPECT_TRUE(m_files.DeleteData("save.json"));  // already gone
}

TEST_F(FilesTest, RenamesOverAFileAndDeletesOnlyItsOwnLeftovers) {
    ASSERT_TRUE(m_files.WriteData("cache.gz1", "new"));
    ASSERT_TRUE(m_files.WriteData("cache.gz2", "old"));
    EXPECT_TRUE(m_files.RenameData("cache.gz1", "cache.gz2"));
    EXPECT_FALSE(m_files.DataExists("cache.gz1"));
    EXPECT_EQ(m_files.ReadData("cache.gz2"), "new");
    EXPECT_FALSE(m_files.RenameData("cache.gz1", "cache.gz2"));  // nothing to move
    EXPECT_FALSE(m_files.RenameData("cache.gz2", "../escaped"));
    EXPECT_EQ(m_files.ReadData("cache.gz2"), "new");

    // Only this one counts as a leftover of cache.gz1. The next has the right prefix but a
    // one-character ending, and the third belongs to another name, so both must survive.
    WriteRaw(DataDirectory() / ".cache.gz1.AbC123", "torn");
    WriteRaw(DataDirectory() / ".cache.gz1.x", "not ours");
    WriteRaw(DataDirectory() / ".other.gz1.AbC123", "not ours");
    EXPECT_EQ(m_files.DeleteLeftoverTemporaries("cache.gz1"), 1u);
    EXPECT_EQ(NamesIn(DataDirectory()),
              (std::vector<std::string>{".cache.gz1.x", ".other.gz1.AbC123", "cache.gz2"}));
}

TEST_F(FilesTest, DataIsOwnerOnly) {
    const mode_t savedUmask = ::umask(0);  // a file created the plain way would now be 0666
    WriteRaw(DataDirectory() / "old", "wide");
    // Widened to 0777, so the check below also proves that a replacement does not take over the
    // mode of the file it replaces.
    fs::permissions(DataDirectory() / "old", fs::perms::all);
    // The results are kept and asserted later, because a failing ASSERT returns at once and would
    // leave the whole process with a umask of 0.
    const bool replaced = m_files.WriteData("old", "narrow");
    const bool created = m_files.WriteData("new", "narrow");
    ::umask(savedUmask);
    ASSERT_TRUE(replaced && created);
    EXPECT_EQ(ModeOf(DataDirectory() / "old"), 0600u);
    EXPECT_EQ(ModeOf(DataDirectory() / "new"), 0600u);

    // Removes both levels, home and skidline, so the next write has to create each of them and
    // both modes can be checked.
    fs::remove_all(DataDirectory().parent_path());
    ASSERT_TRUE(m_files.WriteData("new", "narrow"));
    EXPECT_EQ(ModeOf(DataDirectory()), 0700u);
    EXPECT_EQ(ModeOf(DataDirectory().parent_path()), 0700u);
}

// A write that dies half way (here at the file size limit, which binds root too) leaves the old file
// whole and no temporary behind.
TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(m_files.WriteData("save.json", "old content"));
    // Forked because a lowered hard limit cannot be raised again by an ordinary user and would
    // hamper every later test. The child shares the directory on disk, so the parent can inspect
    // what the failed write left.
    testing::ChildProcess child = testing::ChildProcess::Fork([this] {
        // The default action of SIGXFSZ ends the process; ignored, the write returns an error
        // instead and the cleanup in WriteData gets to run.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The 65536 bytes run into the limit after 1024. The exit code is 0 when the write failed,
        // as wanted, and 1 when it claimed success.
        return m_files.WriteData("save.json", std::string(64 * 1024, 'n')) ? 1 : 0;
    });
    EXPECT_EQ(child.Wait(), testing::ExitStatus::Code(0)) << "the write should have failed";
    EXPECT_EQ(m_files.ReadData("save.json"), "old content");
    EXPECT_EQ(NamesIn(DataDirectory()), std::vector<std::string>{"save.json"});
}

// No temporary file can be made beside the old one: the write fails and the old file stays. Root
// writes into read-only directories, so a process out of file descriptors stands in for them there
// (CI runs as root); both ways run for other users.
TEST_F(FilesTest, FailedWriteWithoutATemporaryFileKeepsTheOldFile) {
    ASSERT_TRUE(m_files.WriteData("save.json", "old content"));
    // Marked maybe_unused because the sanitized build below compiles the lambda without calling
    // it.
    [[maybe_unused]] const auto outOfDescriptors = [this] {
        return testing::ChildProcess::Fork([this] {
                   // The lowest free descriptor becomes the limit, so the next open fails with EMFILE.
                   const int next = dup(0);
                   close(next);
                   // With descriptors 0 to 4 open, dup gives 5, and a limit of 5 allows only
                   // numbers below 5.
                   const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
                   setrlimit(RLIMIT_NOFILE, &limit);
                   LogCapture log;
                   const bool written = m_files.WriteData("save.json", "new content");
                   // The log is checked inside the child, since the parent's memory never sees
                   // what the child captured; the exit code carries the verdict back.
                   return !written && log.Contains("cannot write") && log.Contains("no temporary file") ? 0
                                                                                                        : 1;
               })
            .Wait();
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens files of its own to check and report, and out of descriptors
    // it reports a fault that is not there.
    if (geteuid() == 0) GTEST_SKIP() << "a sanitized process cannot run out of descriptors";
#else
    EXPECT_EQ(outOfDescriptors(), testing::ExitStatus::Code(0)) << "the write should have failed, logged";
    EXPECT_EQ(m_files.ReadData("save.json"), "old content");
    EXPECT_EQ(NamesIn(DataDirectory()), std::vector<std::string>{"save.json"});
#endif

    if (geteuid() != 0) {
        // Without the write bit no new name can be made in the directory, while listing it and
        // opening the old file still work.
        fs::permissions(DataDirectory(), fs::perms::owner_read | fs::perms::owner_exec);
        LogCapture log;
        EXPECT_FALSE(m_files.WriteData("save.json", "new content")) << "read-only directory";
        EXPECT_TRUE(log.Contains("cannot write"));
        // Write permission comes back before anything else, as files in the directory could not be
        // removed without it.
        fs::permissions(DataDirectory(), fs::perms::owner_all);
        EXPECT_EQ(m_files.ReadData("save.json"), "old content");
        EXPECT_EQ(NamesIn(DataDirectory()), std::vector<std::string>{"save.json"});
    }
}

// Each step of a write failing as a failing disk would: the old file stays, nothing is left behind,
// the first failure is logged and the repeats are not, and the next write once the disk works
// replaces the file.
TEST_F(FilesTest, AWriteTheDiskRefusesKeepsTheOldFileSaysSoOnceAndTheNextWriteRetries) {
    const struct {
        const char* what;
        StorageFaults::Step step;
        int error;
    } cases[] = {
        {"a failing write", StorageFaults::Step::WRITE, EIO},
        {"a full disk", StorageFaults::Step::WRITE, ENOSPC},
        {"a failing fsync", StorageFaults::Step::FSYNC, EIO},
        {"a failing rename", StorageFaults::Step::RENAME, EIO},
    };
    for (const auto& c : cases) {
        // Starts each case from known content.
        ASSERT_TRUE(m_files.WriteData("save.json", "old content")) << c.what;
        // The fault stays in force until Clear, so both writes below meet it.
        StorageFaults::Fail(c.step, c.error);
        LogCapture log;
        EXPECT_FALSE(m_files.WriteData("save.json", "new content")) << c.what;
        EXPECT_FALSE(m_files.WriteData("save.json", "newer content")) << c.what;
        EXPECT_EQ(m_files.ReadData("save.json"), "old content") << c.what;
        EXPECT_EQ(NamesIn(DataDirectory()), std::vector<std::string>{"save.json"}) << c.what;
        // Two failures, one line. As every case expects its own line, a successful write in
        // between must also make the next failure worth logging again.
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_TRUE(log.Contains(std::strerror(c.error))) << c.what;
        StorageFaults::Clear();
        EXPECT_TRUE(m_files.WriteData("save.json", "newest content")) << c.what;
        EXPECT_EQ(m_files.ReadData("save.json"), "newest content") << c.what;
    }
}

TEST_F(FilesTest, WriteFailsWhenTheDataDirectoryCannotBeMade) {
    // A regular file takes the place of the data directory's parent, so skidline cannot be created
    // under it.
    WriteRaw(m_root.Path() / "home", "a file where the directory should be");
    LogCapture log;
    EXPECT_FALSE(m_files.WriteData("save.json", "content"));
    EXPECT_TRUE(log.Contains("not a directory"));
}

TEST_F(FilesTest, RejectsDataNamesThatLeaveTheDirectory) {
    // This is where "../secret" would lead from home/skidline, so a read that escaped would return
    // "outside" rather than nullopt.
    WriteRaw(m_root.Path() / "home" / "secret", "outside");
    // An absolute name inside a directory of the test's own, so that no other program's file
    // can make the check below fail.
    const std::string absolute = (m_root.Path() / "absolute").string();
    // The last name is built with its length to keep the NUL; cut at the NUL it would become "a",
    // a perfectly good name.
    const std::string cases[] = {"",    ".",      "..",        "../secret",
                                 "a/b", absolute, "skidline/", std::string("a\0b", 3)};
    for (const auto& name : cases) {
        LogCapture log;
        EXPECT_FALSE(m_files.WriteData(name, "x")) << name;
        EXPECT_EQ(m_files.ReadData(name), std::nullopt) << name;
        EXPECT_FALSE(m_files.DataExists(name)) << name;
        EXPECT_FALSE(m_files.DeleteData(name)) << name;
        EXPECT_EQ(m_files.DataPath(name), std::nullopt) << name;
        // One line for each of the five calls above, so none of them refuses silently.
        EXPECT_EQ(log.Lines().size(), 5u) << name;
        EXPECT_TRUE(log.Contains("rejected data file name")) << name;
    }
    // Not even skidline is there: a rejected name is refused before the data directory is made.
    EXPECT_EQ(NamesIn(m_root.Path() / "home"), std::vector<std::string>{"secret"});
    EXPECT_FALSE(fs::exists(absolute));

    // Dots are fine as part of a longer name; only a name that is exactly "." or ".." is refused,
    // so a plain search for ".." would be too strict.
    for (const char* name : {".hidden", "a..b", "..save", "save.json.bak"}) {
        EXPECT_TRUE(m_files.WriteData(name, name)) << name;
        EXPECT_EQ(m_files.ReadData(name), name);
    }
}

TEST_F(FilesTest, RejectsAssetPathsThatLeaveTheDirectory) {
    WriteRaw(m_root.Path() / "secret", "outside");
    WriteRaw(m_root.Path() / "assets" / "tracks" / "catalogue.json", "tracks");
    // Some of these, such as "./tracks/catalogue.json" and "tracks//catalogue.json", would reach
    // the real asset. They are refused all the same, so an asset has one accepted spelling.
    const std::string cases[] = {"",
                                 "/etc/passwd",
                                 "../secret",
                                 "tracks/../../secret",
                                 "./tracks/catalogue.json",
                                 "tracks//catalogue.json",
                                 "tracks/.",
                                 "tracks/",
                                 std::string("tracks\0/x", 9)};
    for (const auto& path : cases) {
        LogCapture log;
        EXPECT_EQ(m_files.ReadAsset(path), std::nullopt) << path;
        EXPECT_TRUE(log.Contains("rejected asset path")) << path;
    }
    // The plain spelling of the same file works, so the refusals above are due to the paths and
    // not to a missing file.
    EXPECT_EQ(m_files.ReadAsset("tracks/catalogue.json"), "tracks");
}

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheSizeLimit) {
    ASSERT_TRUE(m_files.WriteData("hundred", std::string(100, 'h')));
    WriteRaw(m_root.Path() / "assets" / "hundred", std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass at 100 and are refused at 99.
    EXPECT_EQ(m_files.ReadData("hundred", 100), std::string(100, 'h'));
    EXPECT_EQ(m_files.ReadAsset("hundred", 100), std::string(100, 'a'));
    {
        LogCapture log;
        EXPECT_EQ(m_files.ReadData("hundred", 99), std::nullopt);
        EXPECT_EQ(m_files.ReadAsset("hundred", 99), std::nullopt);
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_TRUE(log.Contains("limit"));
    }

    // A FIFO would block a plain open forever; a link may point anywhere.
    ASSERT_EQ(mkfifo((DataDirectory() / "fifo").c_str(), 0600), 0);
    // The target is a readable file in the same directory, so a refusal can only come from its
    // being a link.
    fs::create_symlink(DataDirectory() / "hundred", DataDirectory() / "link");
    fs::create_directory(DataDirectory() / "directory");
    for (const char* name : {"fifo", "link", "directory"}) {
        LogCapture log;
        EXPECT_EQ(m_files.ReadData(name), std::nullopt) << name;
        EXPECT_FALSE(m_files.DataExists(name)) << name;
        EXPECT_EQ(log.Lines().size(), 1u) << name;
    }
}

TEST(Files, DefaultDataDirectoryFollowsXdg) {
    // An absolute XDG_DATA_HOME wins; unset, empty or relative, it gives way to HOME. When HOME is
    // no absolute path either, the answer is an empty path.
    const struct {
        const char* dataHome;
        const char* home;
        const char* want;
    } cases[] = {
        {"/data", "/home/p", "/data/skidline"},
        {nullptr, "/home/p", "/home/p/.local/share/skidline"},
        {"", "/home/p", "/home/p/.local/share/skidline"},
        {"relative", "/home/p", "/home/p/.local/share/skidline"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    // Copies the value, because the pointer from getenv may not survive the setenv calls that
    // follow.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // A null value unsets the variable, which the table keeps apart from setting it to an empty
    // string.
    const auto put = [](const char* name, const char* value) {
        value ? setenv(name, value, 1) : unsetenv(name);
    };
    const auto savedDataHome = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");
    for (auto c : cases) {
        put("XDG_DATA_HOME", c.dataHome);
        put("HOME", c.home);
        EXPECT_EQ(Files::DefaultDataDirectory(), fs::path(c.want))
            << (c.dataHome ? c.dataHome : "unset") << ", " << (c.home ? c.home : "unset");
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // last row, with both variables unset.
    put("XDG_DATA_HOME", savedDataHome ? savedDataHome->c_str() : nullptr);
    put("HOME", savedHome ? savedHome->c_str() : nullptr);

    LogCapture log;
    // An empty data directory is what the last two rows produce; a write must then fail with a
    // message.
    Files homeless("assets", {});
    EXPECT_FALSE(homeless.WriteData("save.json", "x"));
    EXPECT_TRUE(log.Contains("no data directory"));
}

}  // namespace
}  // namespace skid
