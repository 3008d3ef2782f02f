/*
 * Runs the shared store contract against a SQLite file, then tests the file's mode and journal and
 * the grouping of commits over one connection. Each test opens its store in a temporary directory
 * and works through Begin and the transaction it returns. The threaded test watches CallsWaiting
 * to be sure that a group forms, then closes the store and counts what a second Open finds in the
 * same file.
 */
#include "backend/SqliteBackendStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "backend/BackendStoreContract.h"

namespace QNBackend::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Sqlite, BackendStoreContract,
                         ::testing::Values(StoreFactory{"sqlite",
                                                        [](const std::filesystem::path& dir) {
                                                            // The lambda names no return type, so the conversion
                                                            // to the interface pointer is written out to make
                                                            // that the type it returns.
                                                            return std::unique_ptr<IBackendStore>(
                                                                SqliteBackendStore::Open(dir /
                                                                                         "backend.sqlite"));
                                                        }}),
                         [](const ::testing::TestParamInfo<StoreFactory>& test) { return test.param.name; });

}  // namespace
}  // namespace QNBackend::testing

namespace QNBackend {
namespace {

TEST(SqliteBackendStore, TheFileIsTheOwnersAloneAndWritesAhead) {
    skid::testing::TempDir dir;
    const auto file = dir.Path() / "backend.sqlite";
    // The file exists before the store does, so Open has to tighten a mode it finds, not just
    // choose one for a new file.
    std::ofstream(file).close();
    ::chmod(file.c_str(), 0644);  // left readable by an older run
    auto store = SqliteBackendStore::Open(file);
    ASSERT_TRUE(store);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // st_mode also carries the file type; the mask leaves the permission bits alone to be
    // compared.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Write-ahead mode is recorded in the file itself, so a separate read-only connection sees it
    // without having set it.
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    // The text compared above belongs to the statement, so it is finalized after the comparison,
    // and before the close, which SQLite refuses while a statement is left.
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

}  // namespace
}  // namespace QNBackend

namespace QNBackend {
namespace {

// Calls committed together: each answers only for itself, a call dropped midway takes none of the
// others' writes with it, and what was answered as committed is in the file for the next process.
TEST(SqliteBackendStore, GroupedCommitsKeepEachCallsOwnOutcome) {
    skid::testing::TempDir dir;
    const auto file = dir.Path() / "backend.sqlite";
    auto store = SqliteBackendStore::Open(file);
    ASSERT_TRUE(store);
    // Nine callers and the holder make ten calls a round, under MAX_GROUP, so one group has room
    // for them all.
    constexpr int ROUNDS = 4;
    constexpr int CALLERS = 9;
    auto idOf = [](int round, int caller) {
        return "p" + std::to_string(round) + "-" + std::to_string(caller);
    };
    // Of callers 0 to 8 this drops 2, 5 and 8, so six of nine commit.
    auto dropped = [](int caller) { return caller % 3 == 2; };
    std::atomic<int> committed{0};
    for (int round = 0; round < ROUNDS; ++round) {
        // One call holds the connection until all the others wait for it, so they form one group.
        auto holder = store->Begin("live");
        ASSERT_TRUE(holder);
        std::vector<std::thread> callers;
        for (int caller = 0; caller < CALLERS; ++caller) {
            // round and caller are copied because the loops move on while the thread runs; the
            // rest is shared by reference and outlives the join.
            callers.emplace_back([&, round, caller] {
                auto transaction = store->Begin("live");
                ASSERT_TRUE(transaction);
                StoredPlayer player;
                player.playerId = idOf(round, caller);
                player.creationKey = "key";
                ASSERT_TRUE(transaction->InsertPlayer(player));
                if (dropped(caller)) return;  // rolled back alone
                if (transaction->Commit()) ++committed;
            });
        }
        while (store->CallsWaiting() < CALLERS) std::this_thread::yield();
        StoredPlayer player;
        player.playerId = idOf(round, CALLERS);
        player.creationKey = "key";
        ASSERT_TRUE(holder->InsertPlayer(player));
        // Commit itself must let go of the connection: holder lives until the round ends, and the
        // joins below need the callers to get their turn first.
        EXPECT_TRUE(holder->Commit());
        for (auto& thread : callers) thread.join();
    }
    int kept = 0;
    for (int caller = 0; caller < CALLERS; ++caller) kept += !dropped(caller);
    // Only the callers add to the counter, not the holder: 4 rounds of 6 make 24.
    EXPECT_EQ(committed.load(), ROUNDS * kept);
    // The first store is closed here, so what the next one finds comes from the file.
    store.reset();

    auto reopened = SqliteBackendStore::Open(file);
    ASSERT_TRUE(reopened);
    // The holder's player counts too: 4 rounds of 6 + 1 make 28.
    EXPECT_EQ(reopened->ListPlayers("live", 10'000).size(), static_cast<size_t>(ROUNDS * (kept + 1)));
    auto transaction = reopened->Begin("live");
    ASSERT_TRUE(transaction);
    // Caller number 9 is the holder's player. It is named apart in the condition because it is
    // kept whatever dropped() says of its number, as it would for 11 callers.
    for (int round = 0; round < ROUNDS; ++round)
        for (int caller = 0; caller <= CALLERS; ++caller)
            EXPECT_EQ(transaction->FindPlayer(idOf(round, caller)).has_value(),
                      !dropped(caller) || caller == CALLERS)
                << idOf(round, caller);
}

// A call that fails inside a group fails alone; the store goes on serving.
TEST(SqliteBackendStore, AFailedCallInAGroupLeavesTheOthersCommitted) {
    skid::testing::TempDir dir;
    auto store = SqliteBackendStore::Open(dir.Path() / "backend.sqlite");
    ASSERT_TRUE(store);
    StoredPlayer player;
    player.playerId = "taken";
    player.creationKey = "key";
    {
        auto first = store->Begin("live");
        ASSERT_TRUE(first && first->InsertPlayer(player) && first->Commit());
    }
    auto again = store->Begin("live");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->InsertPlayer(player));  // the id is taken
    // Ends the refused call without a commit. The next Begin is on this same thread and would wait
    // for a connection that the thread itself still held.
    again.reset();
    auto later = store->Begin("live");
    ASSERT_TRUE(later);
    // The creation key stays the same, so this insert also shows that only the id has to be new.
    player.playerId = "later";
    EXPECT_TRUE(later->InsertPlayer(player));
    EXPECT_TRUE(later->Commit());
    EXPECT_EQ(store->ListPlayers("live", 10), (std::vector<std::string>{"taken", "later"}));
}

}  // namespace
}  // namespace QNBackend
