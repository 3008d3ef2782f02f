#include "backend/SqliteBackendStore.h"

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
