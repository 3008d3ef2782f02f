#include "backend/SqliteBackendStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "backend/BackendStoreContract.h"

namespace QNBackend::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Sqlite, BackendStoreContract,
                         ::testing::Values(StoreFactory{"sqlite",
                                                        [](const std::filesystem::path& dir) {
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
    std::ofstream(file).close();
    ::chmod(file.c_str(), 0644);  // left readable by an older run
    auto store = SqliteBackendStore::Open(file);
    ASSERT_TRUE(store);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

}  // namespace
}  // namespace QNBackend
