/*
 * Checks the cache file in the assets folder and the bake itself. The first test never bakes: it
 * decodes the shipped file and compares its settings record with one parsed directly from the
 * local JSON document. The second bakes the real seed twice and then asks for an environment that
 * does not exist. Both use the fixture's factory, which must know the record types before anything
 * is decoded or baked.
 */
#include "cachebake/CacheBake.h"

#include "boot/Bootstrap.h"
#include "core/json/JsonSerializer.h"
#include "server/CacheSerializer.h"
#include "server/ServerObjectFactory.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameSettings.h"
#include "settings/GameplaySettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace skid::tools {
namespace {

const std::string SOURCE = SKIDLINE_SOURCE_DIR;

// A file that cannot be opened gives an empty string, so reporting the failure is left to the
// caller's assertions.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reduces a record to JSON text, so that two records can be compared in one step and a mismatch
// prints both texts. The keepAbsent object has to live until GenerateHashTable has returned.
std::string Canonical(QNServer::ServerObjectBase& record) {
    const QNServer::KeepAbsentFields keepAbsent;
    return QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(record.GenerateHashTable(false)))
        .value_or("");
}

class CacheBakeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's factory.
    CacheBakeTest() { QNCore::Bootstrap::RegisterRecordTypes(m_factory); }
    QNServer::ServerObjectFactory m_factory;
};

// A fresh installation offline reads its settings from the shipped cache, an older start-up path
// from the local copy: both must give the same document, absent sections included.
TEST_F(CacheBakeTest, ShippedCacheHoldsTheLocalSettingsDocument) {
    const std::string file = ReadAll(SOURCE + "/assets/" + CacheBake::OUTPUT_ASSET);
    std::string error;
    const auto payload = QNServer::CacheSerializer::Unpack(file, error);
    ASSERT_TRUE(payload) << error;
    const auto maps = QNServer::CacheSerializer::DecodePayload(*payload, m_factory, error);
    ASSERT_TRUE(maps) << error;
    std::shared_ptr<QNSettings::GameSettings> baked;
    // The cast gives null for a record of another class, so the assertion after the loop catches
    // both a missing id and a wrong type.
    for (const auto& [id, record] : maps->cacheObjects)
        if (id == QNSettings::GameSettings::SETTINGS_OBJECT_ID)
            baked = std::dynamic_pointer_cast<QNSettings::GameSettings>(record);
    ASSERT_TRUE(baked);

    auto local = std::make_shared<QNSettings::GameSettings>();
    auto document =
        QNCore::JsonSerializer::JsonDecode(ReadAll(SOURCE + "/assets/settings/game_settings.json"));
    ASSERT_TRUE(document && document->IsTable());
    local->ParseResponse(std::move(*document), true);

    EXPECT_EQ(Canonical(*baked), Canonical(*local));
    // Must stop the test here, since the next line dereferences both pointers.
    ASSERT_TRUE(baked->gdpr && local->gdpr);
    EXPECT_EQ(baked->gdpr->privacyPolicyLink, local->gdpr->privacyPolicyLink);
    const auto* bakedAds = QNSettings::GameSettingsExtensions::GetAdSettings(*baked);
    const auto* localAds = QNSettings::GameSettingsExtensions::GetAdSettings(*local);
    // Once both are known to be present or both absent, testing bakedAds alone is enough before
    // dereferencing the two.
    ASSERT_EQ(bakedAds == nullptr, localAds == nullptr);
    if (bakedAds) {
        // Canonical takes a non-const reference, but these pointers are const, hence the casts.
        EXPECT_EQ(Canonical(const_cast<QNSettings::AdSettings&>(*bakedAds)),
                  Canonical(const_cast<QNSettings::AdSettings&>(*localAds)));
    }
    // Compares presence only, not content.
    EXPECT_EQ(baked->adSettingsAndroid == nullptr, local->adSettingsAndroid == nullptr);
    ASSERT_TRUE(baked->gameplaySettings && local->gameplaySettings);
    EXPECT_EQ(baked->gameplaySettings->doesInGameTutorialPlay,
              local->gameplaySettings->doesInGameTutorialPlay);
    EXPECT_EQ(baked->gameID, QNSettings::GameSettings::GAME_ID);
}

TEST_F(CacheBakeTest, TheSameSeedBakesTheSameBytes) {
    std::string error;
    const auto first = CacheBake::Bake(SOURCE + "/backend/seed.json", "live", m_factory, error);
    ASSERT_TRUE(first) << error;
    // Compares the optionals themselves, so a second bake that fails also counts as a difference.
    EXPECT_EQ(CacheBake::Bake(SOURCE + "/backend/seed.json", "live", m_factory, error), first);
    EXPECT_FALSE(CacheBake::Bake(SOURCE + "/backend/seed.json", "nowhere", m_factory, error));
    // The message has to name the environment that was asked for.
    EXPECT_NE(error.find("nowhere"), std::string::npos);
}

}  // namespace
}  // namespace skid::tools
