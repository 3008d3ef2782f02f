/*
 * Checks the preference store against real files on disk. The usual path is to write through one
 * store, flush, then open a second store on the same path, because a store answers from memory and
 * its own reads cannot show what was saved. States that normal calls do not produce are made from
 * outside: raw bytes, SQL through a separate connection, a child process that kills itself, or
 * injected disk errors. Log captures then count the lines, since several promises are about saying
 * something once or not at all.
 */
#include "platform/storage/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log/Log.h"
#include "platform/storage/StorageFaults.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace skid {
namespace {

namespace fs = std::filesystem;

// A prefix and a number as one name, built by appending: GCC 12 warns falsely (-Wrestrict) about
// a one-letter literal plus a temporary string in optimised builds.
std::string Numbered(const char* prefix, size_t number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Gives the permission bits alone, without the file type. A path that cannot be examined gives 0,
// which matches none of the modes expected below, so a missing file fails the check.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Callers that
// compare two reads must first make sure the expected one is not empty.
std::string ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes are in the file before a store opens it.
void WriteRaw(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    // Nothing here creates the "data" directory, so a store opened on a fresh root has to make it,
    // and a test can put something else in its place first.
    fs::path File() const { return m_root.Path() / "data" / "preferences.db"; }

    // GoogleTest builds a new fixture object for each test, so tests share no files through this
    // member.
    skid::testing::TempDir m_root;
};

TEST_F(PreferenceStoreTest, KeepsEveryTypeExactlyAcrossReopen) {
    // The length 10 counts the NUL (3 + 1 + 6); without it the string would end at "nul". The "de"
    // stands in a literal of its own because both letters are hex digits and would otherwise be
    // read as part of the \xb6 escape. "12" must come back as text, not as a number.
    const std::string strings[] = {"",
                                   "plain",
                                   std::string("nul\0inside", 10),
                                   "\xc3\xbcnic\xc3\xb6"
                                   "de",
                                   "12",
                                   "\xff\xfe not utf-8"};
    const int32_t ints[] = {INT32_MIN, -1, 0, INT32_MAX};
    // Chosen for what a careless conversion loses: a fraction with no exact binary form, the sign
    // of zero, a subnormal, the largest finite value and both infinities.
    const float floats[] = {0.1f, -0.0f, 1e-45f, FLT_MAX, -INFINITY, INFINITY};
    {
        PreferenceStore store(File());
        ASSERT_TRUE(store.IsOpen());
        for (size_t i = 0; i < std::size(strings); ++i) store.SetString(Numbered("s", i), strings[i]);
        for (size_t i = 0; i < std::size(ints); ++i) store.SetInt(Numbered("i", i), ints[i]);
        for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat(Numbered("f", i), floats[i]);
        ASSERT_TRUE(store.Flush());
    }
    // The first store is gone by now, so these values come from the file. The defaults "default",
    // 7 and 7.0f are not among the written values, so a lost key or a changed type cannot pass by
    // accident.
    PreferenceStore store(File());
    for (size_t i = 0; i < std::size(strings); ++i)
        EXPECT_EQ(store.GetString(Numbered("s", i), "default"), strings[i]) << i;
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(store.GetInt(Numbered("i", i), 7), ints[i]);
    // Compares bit patterns because -0.0f == 0.0f is true: a lost sign would pass an ordinary
    // comparison, while 0x80000000 and 0 differ.
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(Numbered("f", i), 7.0f)),
                  std::bit_cast<uint32_t>(floats[i]))
            << floats[i];
}

TEST_F(PreferenceStoreTest, KeyOfAnotherTypeReadsAsTheDefault) {
    {
        PreferenceStore store(File());
        store.SetInt("coins", 5);
        store.SetString("name", "Ada");
        store.SetFloat("volume", 0.5f);
        // The same key is written twice with different types before one flush. The later write
        // must replace the type along with the value, in memory and in the file.
        store.SetInt("changes", 1);
        store.SetString("changes", "now a string");
        ASSERT_TRUE(store.Flush());
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetString("coins", "none"), "none");
    // No conversion between numbers either: the stored int 5 must give the default 2.5f here, not
    // 5.0f.
    EXPECT_EQ(store.GetFloat("coins", 2.5f), 2.5f);
    EXPECT_EQ(store.GetInt("name", -3), -3);
    EXPECT_EQ(store.GetFloat("name", 2.5f), 2.5f);
    EXPECT_EQ(store.GetInt("volume", -3), -3);
    EXPECT_EQ(store.GetString("volume", "none"), "none");
    EXPECT_EQ(store.GetInt("changes", -3), -3);
    EXPECT_EQ(store.GetString("changes"), "now a string");
    EXPECT_TRUE(store.HasKey("coins"));
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing", 42), 42);
}

TEST_F(PreferenceStoreTest, WritesReachTheFileOnlyOnFlush) {
    {
        PreferenceStore store(File());
        store.SetInt("coins", 10);
        ASSERT_TRUE(store.Flush());
        // These two changes are still pending when the block ends and the store is destroyed, so
        // the reopened file must show 10 and no "unflushed" key.
        store.SetInt("coins", 20);
        store.SetString("unflushed", "lost");
        EXPECT_EQ(store.GetInt("coins"), 20);  // this store reads its own writes at once
        EXPECT_TRUE(store.HasKey("unflushed"));
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("coins"), 10);
    EXPECT_FALSE(store.HasKey("unflushed"));
}

TEST_F(PreferenceStoreTest, DeletesReachTheFileOnlyOnFlush) {
    PreferenceStore store(File());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetInt("c", 3);
    ASSERT_TRUE(store.Flush());

    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    // A temporary store reads the file as it stands while the first one still holds the delete in
    // memory. It is destroyed at the end of the statement, so the next check opens a fresh one and
    // sees the flushed state.
    EXPECT_TRUE(PreferenceStore(File()).HasKey("a"));
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(PreferenceStore(File()).HasKey("a"));

    // The order matters: the flush has to clear the table first and then write the pending
    // entries. Done the other way round, "after" would be wiped together with "b" and "c".
    store.DeleteAll();
    store.SetInt("after", 4);  // written after the delete-all, so it stays
    EXPECT_FALSE(store.HasKey("b"));
    {
        PreferenceStore before(File());
        EXPECT_TRUE(before.HasKey("b") && before.HasKey("c"));
        EXPECT_FALSE(before.HasKey("after"));
    }
    ASSERT_TRUE(store.Flush());
    PreferenceStore after(File());
    EXPECT_FALSE(after.HasKey("b") || after.HasKey("c"));
    EXPECT_EQ(after.GetInt("after"), 4);
}

// The reader is forked before this process opens its store (an SQLite connection must not cross a
// fork) and reads when told to.
TEST_F(PreferenceStoreTest, SecondProcessSeesTheLastFlush) {
    // A failed expectation in the child would not reach this process, so each check has its own
    // exit code. 99 means that the pipe gave no byte, so the store was never opened.
    testing::ChildProcess reader = testing::ChildProcess::Fork(
        [this] {
            char go = 0;
            if (read(STDIN_FILENO, &go, 1) != 1) return 99;
            PreferenceStore store(File());
            if (store.GetInt("coins") != 100) return 1;
            if (store.GetString("name") != "flushed") return 2;
            if (store.HasKey("unflushed")) return 3;
            return 0;
        },
        testing::ChildProcess::Input::Piped);
    // This store stays open while the child reads, so the child must find the flush without the
    // help of a close. The later values, 200 and "unflushed", are pending at that moment and must
    // not show.
    PreferenceStore store(File());
    store.SetInt("coins", 100);
    store.SetString("name", "flushed");
    ASSERT_TRUE(store.Flush());
    store.SetInt("coins", 200);
    store.SetString("unflushed", "x");

    ASSERT_TRUE(reader.Write("g"));
    EXPECT_EQ(reader.Wait(), testing::ExitStatus::Code(0)) << "the child's failed check";
}

TEST_F(PreferenceStoreTest, KilledProcessLosesOnlyWhatItDidNotFlush) {
    testing::ChildProcess writer = testing::ChildProcess::Fork([this] {
        PreferenceStore store(File());
        store.SetInt("coins", 1);
        store.SetString("kept", "yes");
        store.SetInt("deleted", 9);
        if (!store.Flush()) return 1;
        store.SetInt("coins", 2);
        store.SetString("lost", "never flushed");
        store.DeleteKey("kept");
        // SIGKILL cannot be caught, so no destructor runs and SQLite never closes the file. What
        // the parent reads afterwards was put there by the flush alone.
        raise(SIGKILL);
        return 2;
    });
    // Requires death by the signal. An exit with code 1 would mean that the flush failed, and the
    // checks below would then say nothing about a killed process.
    ASSERT_EQ(writer.Wait(), testing::ExitStatus::Signal(SIGKILL));

    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("coins"), 1);
    EXPECT_EQ(store.GetString("kept"), "yes");
    EXPECT_EQ(store.GetInt("deleted"), 9);
    EXPECT_FALSE(store.HasKey("lost"));
}

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    {
        PreferenceStore store(File());
        // 200 values of 100 bytes are about 20,000 bytes, too much for one 4 KiB page, so the
        // table and its key index have pages of their own to damage.
        for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
        ASSERT_TRUE(store.Flush());
    }  // closing the last connection folds the log into the file
    const std::string database = ReadRaw(File());
    ASSERT_GT(database.size(), 12288u);  // 4 KiB pages: schema, table, key index, ...
    // Works on a fresh copy each time, so damage does not add up between cases. The range is half
    // open and must lie inside the file, which the size assertion above ensures for offsets up to
    // 12288.
    const auto damaged = [&](size_t from, size_t to) {
        std::string bytes = database;
        std::fill(bytes.begin() + from, bytes.begin() + to, '\xab');
        return bytes;
    };
    // The offsets follow SQLite's layout: the first 100 bytes are the file header, the rest of
    // page 1 holds the schema, page 2 starts at 4096 and page 3 at 8192. Each case hits one of
    // these areas and leaves the others whole.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text", "these are not the bytes of a database\n"},
        {"header", damaged(0, 100)},
        {"schema page", damaged(100, 4096)},
        {"table page", damaged(4096, 8192)},
        // A full-table read never touches the key index, but every later write would.
        {"key index page", damaged(8192, 12288)},
    };
    for (const auto& c : cases) {
        // Clears the previous case's ".corrupt" copy too. Otherwise the next copy would get a
        // numbered name, and the comparison below would read the old one.
        fs::remove_all(File().parent_path());
        WriteRaw(File(), c.bytes);
        {
            LogCapture log;
            PreferenceStore store(File());
            EXPECT_TRUE(store.IsOpen()) << c.what;
            EXPECT_FALSE(store.HasKey("key0")) << c.what;
            EXPECT_EQ(log.Lines().size(), 1u) << c.what;
            EXPECT_TRUE(log.Contains("unreadable")) << c.what;
            EXPECT_EQ(ReadRaw(File().string() + ".corrupt"), c.bytes) << c.what;

            store.SetInt("coins", 5);
            EXPECT_TRUE(store.Flush()) << c.what;
        }
        // A new capture, so the line about the move is not counted again. Silence on this open
        // shows that the replacement file is itself sound.
        LogCapture log;
        EXPECT_EQ(PreferenceStore(File()).GetInt("coins"), 5) << c.what;
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
}

// Each damaged file is kept: a second one must not destroy the first copy, which holds the oldest
// of the player's data. Beyond the last numbered copy the newest replaces that one.
TEST_F(PreferenceStoreTest, EveryUnreadableFileIsKeptNumberedUpToTheLimit) {
    // With a limit of 5 this makes 7 damaged files. Files 1 to 4 keep their own copies, while 5, 6
    // and 7 go in turn to the fifth name, which ends up holding "damaged file 7"; a sixth name
    // must not appear.
    const int damages = PreferenceStore::MAX_CORRUPT_COPIES + 2;
    for (int i = 1; i <= damages; ++i) {
        WriteRaw(File(), "damaged file " + std::to_string(i));
        PreferenceStore store(File());
        EXPECT_TRUE(store.IsOpen()) << i;
    }
    EXPECT_EQ(PreferenceStore::CorruptCopy(File(), 1), File().string() + ".corrupt")
        << "the first name stays";
    for (int n = 1; n < PreferenceStore::MAX_CORRUPT_COPIES; ++n)
        EXPECT_EQ(ReadRaw(PreferenceStore::CorruptCopy(File(), n)), "damaged file " + std::to_string(n)) << n;
    EXPECT_EQ(ReadRaw(PreferenceStore::CorruptCopy(File(), PreferenceStore::MAX_CORRUPT_COPIES)),
              "damaged file " + std::to_string(damages));
    EXPECT_FALSE(fs::exists(PreferenceStore::CorruptCopy(File(), PreferenceStore::MAX_CORRUPT_COPIES + 1)));
}

// A killed writer leaves its last flush in the write-ahead log beside the file. When the file is
// found damaged, the log goes aside with it untouched, so the kept copy is whole; SQLite would
// otherwise delete it on meeting it beside the new, empty file.
TEST_F(PreferenceStoreTest, UnreadableFileTakesItsLogAside) {
    // Two stores in turn, so that the data is split: the first closes and leaves its rows in the
    // main file, the second is killed and leaves its flush in the log. The exit codes tell which
    // flush failed.
    testing::ChildProcess writer = testing::ChildProcess::Fork([this] {
        {
            PreferenceStore store(File());
            for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
            if (!store.Flush()) return 1;
        }  // closing folds the log into the file
        PreferenceStore store(File());
        store.SetInt("coins", 1);  // rewrites table and index pages, not the schema page
        if (!store.Flush()) return 2;
        raise(SIGKILL);
        return 3;
    });
    ASSERT_EQ(writer.Wait(), testing::ExitStatus::Signal(SIGKILL));
    // Read before this process opens a store, since opening moves the log. The check for emptiness
    // matters because a missing file also reads as empty, and the comparison with the moved log
    // would then pass with nothing in it.
    const std::string lastFlush = ReadRaw(File().string() + "-wal");
    ASSERT_FALSE(lastFlush.empty());
    std::string bytes = ReadRaw(File());
    // Starts at byte 100 to leave the file header intact, so the file still looks like a database
    // and fails on its schema.
    std::fill(bytes.begin() + 100, bytes.begin() + 4096, '\xab');
    WriteRaw(File(), bytes);

    LogCapture log;
    PreferenceStore store(File());
    EXPECT_TRUE(log.Contains("unreadable"));
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.HasKey("coins") || store.HasKey("key0"));
    EXPECT_EQ(ReadRaw(File().string() + ".corrupt-wal"), lastFlush);
    store.SetInt("fresh", 2);
    ASSERT_TRUE(store.Flush());
    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetInt("fresh"), 2);
    EXPECT_FALSE(reopened.HasKey("coins"));
    // The capture covers both opens, so a single line means that the second open had nothing to
    // report.
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Made to fail by a trigger another connection adds, then mended by dropping it.
TEST_F(PreferenceStoreTest, FailedFlushChangesNothingAndKeepsWritesForTheNextFlush) {
    PreferenceStore store(File());
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    ASSERT_TRUE(store.Flush());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // ABORT undoes the refused insert alone and leaves the transaction's earlier statements in
    // place. The deleted "a" therefore comes back only if the store rolls the whole transaction
    // back.
    ASSERT_EQ(
        sqlite3_exec(
            other, "CREATE TRIGGER refuse BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'refused'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);

    store.DeleteKey("a");  // runs before the refused insert: the rollback must bring it back
    store.SetInt("c", 3);
    {
        LogCapture log;
        EXPECT_FALSE(store.Flush());
        EXPECT_TRUE(log.Contains("flush failed"));
    }
    {
        // Opened while the trigger is still in the file. Reading 1 also shows that an added
        // trigger does not get the file moved aside, as that would give the default 0.
        PreferenceStore view(File());
        EXPECT_EQ(view.GetInt("a"), 1);
        EXPECT_FALSE(view.HasKey("c"));
    }
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("c"), 3);

    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // No change is made between the two flushes, so what this one writes can come only from the
    // changes kept after the failure.
    ASSERT_TRUE(store.Flush());
    PreferenceStore view(File());
    EXPECT_FALSE(view.HasKey("a"));
    EXPECT_EQ(view.GetInt("b"), 2);
    EXPECT_EQ(view.GetInt("c"), 3);
}

// The disk refusing the flush's writes or syncs, or full: the store answers from memory, says so once
// however often the flush fails, and the first flush once the disk works writes everything kept.
TEST_F(PreferenceStoreTest, AFlushTheDiskRefusesKeepsEveryChangeSaysSoOnceAndTheNextFlushRetries) {
    const struct {
        const char* what;
        StorageFaults::Step step;
        int error;
    } cases[] = {
        {"a failing write", StorageFaults::Step::WRITE, EIO},
        {"a full disk", StorageFaults::Step::WRITE, ENOSPC},
        {"a failing fsync", StorageFaults::Step::FSYNC, EIO},
    };
    for (const auto& c : cases) {
        fs::remove_all(File().parent_path());
        PreferenceStore store(File());
        store.SetInt("coins", 1);
        ASSERT_TRUE(store.Flush()) << c.what;

        // The fault comes after a good flush, so there is a saved state, coins = 1, to compare
        // with. It stays in force for both flushes below, until Clear().
        StorageFaults::Fail(c.step, c.error);
        LogCapture log;
        store.SetInt("coins", 2);
        EXPECT_FALSE(store.Flush()) << c.what;
        // A change made between two failures has to join the one already waiting; the final check
        // expects coins = 2 and level = 3 from one flush.
        store.SetInt("level", 3);
        EXPECT_FALSE(store.Flush()) << c.what;
        EXPECT_EQ(store.GetInt("coins"), 2) << c.what;
        // Counted before the flush that succeeds, because that one logs a line of its own.
        EXPECT_EQ(log.Lines().size(), 1u) << c.what;
        EXPECT_TRUE(log.Contains("flush failed")) << c.what;
        // Lifted before the view opens, so that opening it does not meet the injected error.
        StorageFaults::Clear();
        {
            PreferenceStore view(File());
            EXPECT_EQ(view.GetInt("coins"), 1) << c.what << ": the failed flushes left the file as it was";
        }
        EXPECT_TRUE(store.Flush()) << c.what;
        PreferenceStore view(File());
        EXPECT_EQ(view.GetInt("coins"), 2) << c.what;
        EXPECT_EQ(view.GetInt("level"), 3) << c.what;
    }
}

TEST_F(PreferenceStoreTest, FilesAreOwnerOnly) {
    const mode_t savedUmask = ::umask(0);  // a file created the plain way would now be 0666
    {
        PreferenceStore store(File());
        store.SetInt("coins", 1);
        // The result is kept and asserted only after the umask is restored. A failing ASSERT
        // returns from the test at once and would leave the whole process with a umask of 0.
        const bool flushed = store.Flush();
        ::umask(savedUmask);
        ASSERT_TRUE(flushed);
        EXPECT_EQ(ModeOf(File()), 0600u);
        EXPECT_EQ(ModeOf(File().parent_path()), 0700u);
        // Checked while the store is open, because SQLite removes both side files when the last
        // connection closes cleanly.
        for (const char* side : {"-wal", "-shm"}) {
            ASSERT_TRUE(fs::exists(File().string() + side)) << side;
            EXPECT_EQ(ModeOf(File().string() + side), 0600u) << side;
        }
    }
    // Loosens the closed file to 0644. Opening must tighten it again, and the entry read
    // afterwards shows that the file was kept and not replaced by an empty one.
    fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    PreferenceStore store(File());
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(store.GetInt("coins"), 1);
}

TEST_F(PreferenceStoreTest, RefusesValuesItCouldNotSaveOrReload) {
    // Both strings are exactly at their limits, which must still be accepted; the refusals below
    // go one byte over.
    const std::string longestKey(PreferenceStore::MAX_KEY_BYTES, 'k');
    const std::string longestValue(PreferenceStore::MAX_STRING_BYTES, 'v');
    {
        PreferenceStore store(File());
        store.SetFloat("volume", 0.5f);
        store.SetString(longestKey, longestValue);
        // Starts after the accepted writes, so the three lines counted belong to the three
        // refusals: the NaN, the long value and the long key.
        LogCapture log;
        store.SetFloat("volume", NAN);
        store.SetString("big", longestValue + "v");
        store.SetInt(longestKey + "k", 1);
        EXPECT_EQ(log.Lines().size(), 3u);
        EXPECT_TRUE(log.Contains("refused"));
        EXPECT_EQ(store.GetFloat("volume"), 0.5f);
        EXPECT_FALSE(store.HasKey("big"));
        ASSERT_TRUE(store.Flush());
    }
    // Reading the longest key and value back shows that the limit on loaded rows is no tighter
    // than the limits on writes. Otherwise a value could be saved and then skipped at the next
    // start.
    PreferenceStore store(File());
    EXPECT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_EQ(store.GetString(longestKey), longestValue);
}

// A file planted by hand (another program, a tampered copy), written through SQLite itself.
void PlantDatabase(const fs::path& file, const std::vector<std::string>& statements) {
    fs::create_directories(file.parent_path());
    sqlite3* database = nullptr;
    // ASSERT leaves only the function it stands in, which must return void. After a failure here
    // the calling test is marked as failed but still runs on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    for (const auto& sql : statements)
        ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    // Closed before the caller goes on, so the planted data is complete in the main file and can
    // be compared byte for byte.
    sqlite3_close(database);
}

// Has to match the table that the store accepts, or the planted files would be moved aside instead
// of loaded. The value column has no declared type, so SQLite keeps each value as it was given. In
// the rows planted below, type 0 goes with text and type 1 with an int.
const char* const OUR_TABLE =
    "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)";

// One oversized row, or more rows than the store may hold in all, cost only those rows.
TEST_F(PreferenceStoreTest, OversizedRowsAreSkippedAndTheRestIsKept) {
    // Each case breaks one limit only. 60,000,000 bytes fit the total of 67,108,864 but are far
    // over the size of one row. Rows of 1,000,000 bytes are each allowed, but 70 of them pass the
    // total; about 67 fit, and asking for 60 leaves some slack.
    const struct {
        const char* what;
        std::vector<std::string> statements;
        size_t keptAtLeast;  // of the rows "big0", "big1", ...
    } cases[] = {
        {"one 60 MB row",
         {OUR_TABLE, "INSERT INTO entries VALUES ('huge', 0, CAST(zeroblob(60000000) AS TEXT))"},
         0},
        {"70 rows of 1 MB",
         {OUR_TABLE,
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 69) INSERT INTO entries "
          "SELECT 'big' || i, 0, CAST(zeroblob(1000000) AS TEXT) FROM n"},
         60},
    };
    for (const auto& c : cases) {
        fs::remove_all(File().parent_path());
        std::vector<std::string> statements = c.statements;
        // Inserted after the large rows, so a load that stopped at the first row it could not take
        // might miss it.
        statements.push_back("INSERT INTO entries VALUES ('coins', 1, 120)");
        PlantDatabase(File(), statements);
        LogCapture log;
        PreferenceStore store(File());
        EXPECT_TRUE(store.IsOpen()) << c.what;
        // Oversized rows do not make the file damaged: it stays in place, and the flush below
        // still writes to it.
        EXPECT_FALSE(fs::exists(PreferenceStore::CorruptCopy(File(), 1))) << c.what;
        EXPECT_EQ(store.GetInt("coins"), 120) << c.what;
        EXPECT_FALSE(store.HasKey("huge")) << c.what;
        size_t kept = 0;
        for (size_t i = 0; i < 70; ++i) kept += store.HasKey(Numbered("big", i)) ? 1 : 0;
        EXPECT_GE(kept, c.keptAtLeast) << c.what;
        EXPECT_TRUE(log.Contains("too large to load")) << c.what;
        store.SetInt("coins", 121);
        EXPECT_TRUE(store.Flush()) << c.what;
    }
}

TEST_F(PreferenceStoreTest, RefusesAWritePastTheWholeStoresBudget) {
    PreferenceStore store(File());
    const std::string megabyte(PreferenceStore::MAX_STRING_BYTES, 'v');
    // 67,108,864 / (1,048,576 + 8) gives 63, the 8 leaving room for keys of two or three bytes.
    // After 63 entries slightly less than 1 MiB is left, so one more value of that size cannot
    // fit.
    const size_t fit = PreferenceStore::MAX_TOTAL_BYTES / (megabyte.size() + 8);
    for (size_t i = 0; i < fit; ++i) store.SetString(Numbered("k", i), megabyte);
    LogCapture log;
    store.SetString("one_too_many", megabyte);
    EXPECT_FALSE(store.HasKey("one_too_many"));
    EXPECT_TRUE(log.Contains("refused"));
    // The old value's bytes must be given back: replacing 1,048,576 bytes with 5 leaves enough
    // room for the write that was just refused.
    store.SetString(Numbered("k", 0), "small");  // a replacement frees room
    store.SetString("one_too_many", megabyte);
    EXPECT_TRUE(store.HasKey("one_too_many"));
}

TEST_F(PreferenceStoreTest, AnotherProgramsDatabaseIsMovedAsideUntouched) {
    // Three ways of not being ours: no entries table at all, ours with a foreign table beside it,
    // and the right table name with an extra column. The second shows that finding our table is
    // not enough.
    const struct {
        const char* what;
        std::vector<std::string> statements;
    } cases[] = {
        {"another table",
         {"CREATE TABLE users (id INTEGER, name TEXT)", "INSERT INTO users VALUES (1, 'x')"}},
        {"another table beside ours", {OUR_TABLE, "CREATE TABLE users (id INTEGER)"}},
        {"an entries table of other columns",
         {"CREATE TABLE entries (key TEXT, type INTEGER, value, extra)"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(File().parent_path());
        PlantDatabase(File(), c.statements);
        // Taken before the store opens the file. The equal copy below shows that looking at the
        // schema changed nothing in it.
        const std::string planted = ReadRaw(File());
        LogCapture log;
        PreferenceStore store(File());
        EXPECT_TRUE(store.IsOpen()) << c.what;
        EXPECT_TRUE(log.Contains("another program's database")) << c.what;
        EXPECT_EQ(ReadRaw(PreferenceStore::CorruptCopy(File(), 1)), planted) << c.what;
        store.SetInt("coins", 5);
        EXPECT_TRUE(store.Flush()) << c.what;
    }
}

TEST_F(PreferenceStoreTest, StoreThatCannotOpenStillAnswersAndReportsEveryFlush) {
    // A plain file takes the directory's name, so the directory cannot be created and the database
    // cannot open. The store must still keep the value in memory, and the flush must return false
    // instead of claiming a save.
    WriteRaw(m_root.Path() / "data", "a file where the directory should be");
    LogCapture log;
    PreferenceStore store(File());
    EXPECT_FALSE(store.IsOpen());
    store.SetInt("coins", 3);
    EXPECT_EQ(store.GetInt("coins"), 3);
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(log.Contains("not open"));
}

}  // namespace
}  // namespace skid
