#include "backend/PostgresBackendStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "backend/BackendStoreContract.h"

namespace QNBackend::testing {
namespace {

// The cluster tests/run-with-postgres made for this run.
std::unique_ptr<IBackendStore> OpenTestDatabase(const std::filesystem::path&) {
    const char* connection = std::getenv("SKIDLINE_POSTGRES");
    if (!connection) return nullptr;
    return PostgresBackendStore::Open(connection);
}

INSTANTIATE_TEST_SUITE_P(Postgres, BackendStoreContract,
                         ::testing::Values(StoreFactory{"postgres", OpenTestDatabase}),
                         [](const ::testing::TestParamInfo<StoreFactory>& test) { return test.param.name; });

// With every pooled connection in a transaction, the next call waits for one to be given back
// rather than opening another past the cap.
TEST(PostgresBackendStore, ACallPastTheConnectionCapWaitsForAConnectionToComeBack) {
    const char* connection = std::getenv("SKIDLINE_POSTGRES");
    if (!connection) GTEST_SKIP() << "no PostgreSQL cluster (run under tests/run-with-postgres)";
    auto store = PostgresBackendStore::Open(connection, 1);
    ASSERT_TRUE(store);
    auto first = store->Begin("live");
    ASSERT_TRUE(first);
    std::atomic<bool> secondBegan{false};
    std::thread second([&] {
        auto transaction = store->Begin("live");
        secondBegan = transaction != nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(secondBegan) << "a second connection was opened past the cap of one";
    EXPECT_TRUE(first->Commit());
    first.reset();
    second.join();
    EXPECT_TRUE(secondBegan);
}

}  // namespace
}  // namespace QNBackend::testing
