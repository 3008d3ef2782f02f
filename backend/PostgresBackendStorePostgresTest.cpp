#include "backend/PostgresBackendStore.h"

#include <cstdlib>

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

}  // namespace
}  // namespace QNBackend::testing
