/*
 * Tests BackendSeed::Load on real files: the shipped seed must load, broken seeds must be refused
 * with a telling message, and a settings file must be dated by its last edit. The first test reads
 * the source tree, while the other two write small files into a temporary directory of their own.
 */
#include "backend/BackendSeed.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace QNBackend {
namespace {

namespace fs = std::filesystem;

// Depends on the shipped data: renaming the "coin" currency or an environment in seed.json breaks
// this test.
TEST(BackendSeed, TheShippedSeedServesTheShippedSettingsDocumentInBothEnvironments) {
    std::string error;
    auto seed = BackendSeed::Load(fs::path(SKIDLINE_SOURCE_DIR) / "backend" / "seed.json", &error);
    ASSERT_TRUE(seed) << error;
    for (const char* name : {"live", "test"}) {
        const EnvironmentSeed* environment = seed->Find(name);
        // Stops the test here, since the lines below would go through a null pointer.
        ASSERT_TRUE(environment) << name;
        EXPECT_EQ(environment->settings["gameID"].AsString(), "zelvoro");
        EXPECT_EQ(environment->settings["object_id"].AsString(), "settings");
        EXPECT_TRUE(environment->HasCurrency("coin"));
    }
}

// Each case breaks one rule and passes the checks before it, so the expected fragment of the
// message shows which check refused it.
TEST(BackendSeed, ABadSeedIsRefusedWithItsReason) {
    skid::testing::TempDir dir;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Load reads it.
    std::ofstream(dir.Path() / "settings.json") << R"({"gameID": "zelvoro"})";
    // In the "twice" case the currency gets the made id "currency_coin", which the product then
    // claims as its own.
    const struct {
        const char* seed;
        const char* reason;
    } cases[] = {
        {R"({})", "environments"},
        {R"({"environments": {"Live!": {"settings": "settings.json"}}})", "name"},
        {R"({"environments": {"live": {}}})", "settings"},
        {R"({"environments": {"live": {"settings": "missing.json"}}})", "missing.json"},
        {R"({"environments": {"live": {"settings": "settings.json", "catalogue": {"currencies": [{"code": "coin",
            "gifted_at_registration": -1}]}}}})",
         "gift"},
        {R"({"environments": {"live": {"settings": "settings.json", "catalogue": {"currencies": [{"code": "coin"}],
            "products": [{"object_id": "currency_coin"}]}}}})",
         "twice"},
        {R"({"environments": {"live": {"settings": "settings.json", "catalogue": {"products": {}}}}})",
         "list"},
    };
    for (const auto& c : cases) {
        // Replaces the previous case's seed in the same file; settings.json stays as it is for the
        // whole loop.
        std::ofstream(dir.Path() / "seed.json", std::ios::trunc) << c.seed;
        std::string error;
        EXPECT_FALSE(BackendSeed::Load(dir.Path() / "seed.json", &error)) << c.seed;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.seed << " gave: " << error;
    }
}

TEST(BackendSeed, AnEditedSettingsFileIsNewerThanItsOwnStamp) {
    skid::testing::TempDir dir;
    std::ofstream(dir.Path() / "settings.json") << R"({"gameID": "zelvoro", "updated_on": 5})";
    // No "catalogue" is given: the lists stay empty and the load still succeeds.
    std::ofstream(dir.Path() / "seed.json") << R"({"environments": {"live": {"settings": "settings.json"}}})";
    std::string error;
    auto seed = BackendSeed::Load(dir.Path() / "seed.json", &error);
    ASSERT_TRUE(seed) << error;
    // The file was written just now, long after its stamp of 5 ms.
    EXPECT_GT(seed->Find("live")->settings["updated_on"].AsInt64(), 1700000000000);
}

}  // namespace
}  // namespace QNBackend
