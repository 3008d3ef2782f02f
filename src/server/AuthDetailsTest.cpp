/*
 * Checks that the server identity survives restarts, refuses incomplete players, stays out of the
 * log and is removed by a logout. The tests work on a real preference file in a temporary
 * directory; Restart closes and reopens it, so what is read afterwards has come from disk and not
 * from memory. Start replays the launch sequence of load, new install id if there is no player,
 * then save. An AuthDetails refers to the store it was built with, so it must not be used once
 * Restart has replaced that store.
 */
#include "server/AuthDetails.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Base64.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "server/ResponseObjectHandler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

namespace QNServer {
namespace {

constexpr const char* PLAYER_ID = "5f1c0a7e9b";
constexpr const char* CREATION_KEY = "c2lnbmluZy1rZXktb2YtdGhlLXBsYXllcg==";

// A preference file that survives restarts: each Restart() drops the store and opens it again.
class AuthDetailsTest : public ::testing::Test {
protected:
    AuthDetailsTest() { Restart(); }

    skid::PreferenceStore& Restart() {
        // The old store is closed before the new one opens the same file; assigning directly would
        // have both open for a moment.
        m_store.reset();
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        return *m_store;
    }

    // What the server client does at every start: load, and while there is no player make a new
    // install id; the cache start-up then saves the identity.
    AuthDetails Start() {
        // The store is reopened first, so the load sees just what the previous start managed to
        // save.
        AuthDetails auth(Restart());
        if (!auth.LoadFromPlayerPreferences()) {
            EXPECT_TRUE(auth.NewInstallId());
        }
        EXPECT_TRUE(auth.SaveToPlayerPreferences());
        // The returned record still refers to m_store and is good until the next Restart or Start.
        return auth;
    }

    skid::testing::TempDir m_dir;
    std::unique_ptr<skid::PreferenceStore> m_store;
};

TEST_F(AuthDetailsTest, TheIdentityComesBackAfterARestartUnderItsFieldNames) {
    {
        // The inner scope ends this record before Restart destroys the store it refers to.
        AuthDetails auth(*m_store);
        ASSERT_TRUE(auth.NewInstallId());
        auth.authGameEditionVersion = "1.1.1";
        auth.facebookAccessToken = "fb-token";
        auth.freezeRequests = true;
        // SaveAuth writes the whole identity, so the version, token and freeze flag set above are
        // saved by this call too.
        ASSERT_TRUE(auth.SaveAuth(PLAYER_ID, CREATION_KEY));
    }
    skid::PreferenceStore& store = Restart();
    // The install id is random, so there is no fixed text to expect; the stored value is compared
    // with the loaded one further down.
    const std::string installId = store.GetString("authInstallId");
    const struct {
        const char* key;
        std::string want;
    } stored[] = {{"authCreationKey", CREATION_KEY},
                  {"authPlayerId", PLAYER_ID},
                  {"authGameEditionId", "android"},
                  {"authGameEditionVersion", "1.1.1"},
                  {"facebookAccessToken", "fb-token"}};
    for (const auto& s : stored) EXPECT_EQ(store.GetString(s.key), s.want) << s.key;
    EXPECT_EQ(store.GetInt("freezeRequests"), 1);

    AuthDetails loaded(store);
    EXPECT_TRUE(loaded.LoadFromPlayerPreferences());
    EXPECT_EQ(loaded.authPlayerId, PLAYER_ID);
    EXPECT_EQ(loaded.authCreationKey, CREATION_KEY);
    EXPECT_EQ(loaded.authInstallId, installId);
    EXPECT_EQ(loaded.authGameEditionId, "android");
    EXPECT_EQ(loaded.authGameEditionVersion, "1.1.1");
    EXPECT_EQ(loaded.facebookAccessToken, "fb-token");
    EXPECT_TRUE(loaded.freezeRequests);
}

// The flag is true for exactly 1, not for any non-zero number, and a value stored as text doesn't
// count either.
TEST_F(AuthDetailsTest, FreezeRequestsLoadsTrueOnlyForTheStoredIntOne) {
    const struct {
        const char* label;
        std::function<void(skid::PreferenceStore&)> store;
        bool want;
    } cases[] = {
        {"1", [](auto& s) { s.SetInt("freezeRequests", 1); }, true},
        {"0", [](auto& s) { s.SetInt("freezeRequests", 0); }, false},
        {"2", [](auto& s) { s.SetInt("freezeRequests", 2); }, false},
        {"-1", [](auto& s) { s.SetInt("freezeRequests", -1); }, false},
        {"the text \"1\"", [](auto& s) { s.SetString("freezeRequests", "1"); }, false},
        {"absent", [](auto& s) { s.DeleteKey("freezeRequests"); }, false},
    };
    for (const auto& c : cases) {
        c.store(*m_store);
        AuthDetails auth(*m_store);
        // The field starts as the opposite of the expected value, so a load that left it untouched
        // would fail.
        auth.freezeRequests = !c.want;
        auth.LoadFromPlayerPreferences();
        EXPECT_EQ(auth.freezeRequests, c.want) << c.label;
    }
}

TEST_F(AuthDetailsTest, AFreshInstallGetsANewInstallIdAtEveryStartUntilAPlayerExists) {
    std::set<std::string> installIds;
    for (int start = 0; start < 3; ++start) {
        AuthDetails auth = Start();
        EXPECT_FALSE(auth.HasPlayer());
        EXPECT_EQ(auth.authGameEditionId, "android");
        const auto bytes = skid::Base64Decode(auth.authInstallId);
        ASSERT_TRUE(bytes) << auth.authInstallId;
        // The id is decoded first because its text is Base64: 32 bytes give 44 characters, so the
        // text's length would be the wrong thing to compare.
        EXPECT_EQ(bytes->size(), AuthDetails::INSTALL_ID_BYTES);
        installIds.insert(auth.authInstallId);
    }
    // A set drops duplicates, so a size of 3 means that the three starts made three different ids,
    // although each start also saved its own.
    EXPECT_EQ(installIds.size(), 3u);

    std::string kept;
    {
        AuthDetails auth = Start();
        // This is the turning point: once a player is stored, LoadFromPlayerPreferences returns
        // true and Start no longer asks for a new install id.
        ASSERT_TRUE(auth.SaveAuth(PLAYER_ID, CREATION_KEY));
        kept = auth.authInstallId;
    }
    for (int start = 0; start < 2; ++start) {
        AuthDetails auth = Start();
        EXPECT_EQ(auth.authPlayerId, PLAYER_ID);
        EXPECT_EQ(auth.authInstallId, kept);
    }
}

// An incomplete pair must change neither the fields nor the file, and the refusal must be logged
// without the key, even in the case where the key is the part that was given.
TEST_F(AuthDetailsTest, SaveAuthRefusesAMissingPlayerIdOrKey) {
    const struct {
        const char* playerId;
        const char* creationKey;
    } cases[] = {{"", CREATION_KEY}, {PLAYER_ID, ""}, {"", ""}};
    for (auto c : cases) {
        skid::LogCapture log;
        AuthDetails auth(*m_store);
        EXPECT_FALSE(auth.SaveAuth(c.playerId, c.creationKey)) << c.playerId << " / " << c.creationKey;
        EXPECT_TRUE(auth.authPlayerId.empty());
        EXPECT_TRUE(auth.authCreationKey.empty());
        EXPECT_FALSE(log.Lines().empty());
        EXPECT_FALSE(log.Contains(CREATION_KEY));
    }
    // Reopening the file shows that nothing was written, not merely that the fields in memory
    // stayed empty.
    skid::PreferenceStore& store = Restart();
    EXPECT_FALSE(store.HasKey("authPlayerId"));
    EXPECT_FALSE(store.HasKey("authCreationKey"));
}

TEST_F(AuthDetailsTest, SaveAuthFromTheCreationAnswerTakesItsFirstHitAndItsKey) {
    ServerObjectFactory factory;
    factory.RegisterType<ServerObjectDocument>("player");
    ServerTime time;
    ServerCache cache(factory, time);
    // The decoded result is dereferenced without a check, so the texts passed in must be valid
    // JSON.
    const auto answer = [&cache](std::string_view text) {
        return ResponseObjectHandler(*QNCore::JsonSerializer::JsonDecode(text), cache);
    };

    AuthDetails auth(*m_store);
    // The first answer has an id but no key, the second a key but no id; each missing part becomes
    // an empty string and is refused.
    EXPECT_FALSE(auth.SaveAuth(answer(R"({"object_id": "p9", "p9": {"object_type": "player"}})")));
    EXPECT_FALSE(auth.SaveAuth(answer(R"({"creation_key": "k9"})")));
    EXPECT_FALSE(Restart().HasKey("authPlayerId"));

    // A new record is needed here, because the Restart above destroyed the store that auth refers
    // to.
    AuthDetails created(*m_store);
    // With two hits, "order" puts p9 ahead of p8, so p9 is the id to be stored.
    ASSERT_TRUE(created.SaveAuth(answer(
        R"({"hits": {"p9": {"object_type": "player"}, "p8": {"object_type": "player"}}, "order": ["p9", "p8"],
            "creation_key": "k9"})")));
    skid::PreferenceStore& store = Restart();
    EXPECT_EQ(store.GetString("authPlayerId"), "p9");
    EXPECT_EQ(store.GetString("authCreationKey"), "k9");
}

TEST_F(AuthDetailsTest, TheResourceVariantIsReadButNeverWritten) {
    m_store->SetString("authResourceVariant", "variant-a");
    ASSERT_TRUE(m_store->Flush());
    AuthDetails auth(*m_store);
    // SaveAuth reads the variant from the store again, so a value set only in memory is
    // overwritten and not saved.
    auth.authResourceVariant = "in memory only";
    ASSERT_TRUE(auth.SaveAuth(PLAYER_ID, CREATION_KEY));
    EXPECT_EQ(auth.authResourceVariant, "variant-a");  // read again from the store

    // With the key gone from the store, any write of the variant by the save below would bring it
    // back and be noticed after the restart.
    m_store->DeleteKey("authResourceVariant");
    ASSERT_TRUE(m_store->Flush());
    auth.authResourceVariant = "changed";
    ASSERT_TRUE(auth.SaveToPlayerPreferences());
    EXPECT_FALSE(Restart().HasKey("authResourceVariant"));
}

TEST_F(AuthDetailsTest, TheCreationKeyNeverReachesTheLog) {
    skid::LogCapture log;
    // Every path that logs: a save that cannot flush, a refusal, a logout that cannot flush.
    std::ofstream(m_dir.File("not-a-directory")) << "x";
    // The parent of this path is an ordinary file, so the database can't be created there and each
    // flush fails, which reaches the error messages.
    skid::PreferenceStore unopenable(m_dir.File("not-a-directory") + "/prefs.db");
    AuthDetails broken(unopenable);
    // The save fails at the flush, after the key has been put in the fields, so the key is at hand
    // when the error is logged.
    EXPECT_FALSE(broken.SaveAuth(PLAYER_ID, CREATION_KEY));
    EXPECT_FALSE(broken.SaveAuth("", CREATION_KEY));
    EXPECT_FALSE(broken.Logout());
    AuthDetails auth(*m_store);
    ASSERT_TRUE(auth.SaveAuth(PLAYER_ID, CREATION_KEY));
    auth.LoadFromPlayerPreferences();
    // Without this check the next one would also pass if nothing had been logged at all.
    EXPECT_FALSE(log.Lines().empty());
    EXPECT_FALSE(log.Contains(CREATION_KEY));
}

TEST_F(AuthDetailsTest, LogoutDeletesTheIdentityButNotTheSavedProgress) {
    // Progress shares the store with the identity, so a logout that cleared the whole store would
    // lose this value.
    m_store->SetInt("track_index", 3);
    AuthDetails auth(*m_store);
    ASSERT_TRUE(auth.NewInstallId());
    auth.freezeRequests = true;
    ASSERT_TRUE(auth.SaveAuth(PLAYER_ID, CREATION_KEY));

    EXPECT_TRUE(auth.Logout());
    EXPECT_TRUE(auth.authCreationKey.empty());
    EXPECT_TRUE(auth.authPlayerId.empty());
    EXPECT_TRUE(auth.authInstallId.empty());
    EXPECT_FALSE(auth.freezeRequests);
    // The store is reopened to show that the deletions were flushed; the fields checked above are
    // cleared whether or not the flush succeeds.
    skid::PreferenceStore& store = Restart();
    for (const char* key : {"authCreationKey", "authPlayerId", "authInstallId", "freezeRequests"})
        EXPECT_FALSE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetInt("track_index", 0), 3);
    EXPECT_FALSE(AuthDetails(store).LoadFromPlayerPreferences());
}

}  // namespace
}  // namespace QNServer
