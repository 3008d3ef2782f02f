/*
 * Drives a save manager over a real preference store kept in a temporary file, and checks both the
 * values read back and the bucket text that was stored. Tests set values through the manager, or
 * plant raw text in the store, then drop and rebuild both objects to see what a new start would
 * load. The file in the temporary directory is the one thing carried across such a restart, so
 * whatever was not flushed is lost. Some tests also capture the log, because reading a value of
 * the wrong kind has to leave a trace.
 */
#include "core/savedata/SaveDataManager.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace QNCore::SaveData {
namespace {

// A compressed bucket written by hand (gzip -n | base64) from
// {"track_index":3, "ai_difficulty":0.5, "games_between_unlocks":2}.
constexpr const char* COMPRESSED_GAMEPLAY =
    R"({"version": "1.1.1.673", "compressed": true, "data": )"
    R"("H4sIAAAAAAAAA6tWKilKTM6Oz8xLSa1QsjLWUVBKzIxPyUxLy0wuzSmpVLIy0DMFCqYn5qYWxyellpSnpubFl+bl5CdnFytZGdUCAJvg/KdBAAAA"})";
// The layout of earlier builds: the table itself.
constexpr const char* LEGACY_GAMEPLAY = R"({"track_index":7,"ai_difficulty":0.25})";

// A project with two buckets shaped like the game's.
struct TestProject : SaveDataManager::IDelegate {
    // Keys must be registered before they can be written, so a test that needs a new project key
    // adds it here. A key may appear in one bucket alone: listed twice, it makes Initialise fail
    // and with it every fixture test. Keys used below but absent here, such as vendor_id and
    // ads_watched, belong to the framework's buckets.
    void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& buckets) override {
        buckets.push_back(std::make_unique<KeyListBucket>(
            "BUCKET_GAMEPLAYSUBMODULE",
            std::vector<std::string>{"simple_bank_money", "progress_manager_level", "while_away_time_stamp",
                                     "upgrade_purchased", "unlocked_items", "prize_box_keys",
                                     "upgrade_afford_cost"}));
        buckets.push_back(std::make_unique<KeyListBucket>(
            "BUCKET_GAMEPLAY",
            std::vector<std::string>{"games_between_unlocks", "track_index", "ai_difficulty"}));
    }
};

// The store on a preference file that survives "restarts" (a new store and manager).
class SaveDataTest : public ::testing::Test {
protected:
    // The first start takes the same path as later ones. The fatal assertion sits in Restart
    // because it needs a void function, which a constructor is not.
    SaveDataTest() { Restart(); }

    // Values not yet saved are lost, and pointers taken from the old manager or store dangle
    // afterwards. The manager goes first because it holds a reference to the store.
    void Restart() {
        m_manager.reset();
        // Released before the new store is made: assigning make_unique directly would open the
        // file a second time while the old store still had it.
        m_store.reset();
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        m_manager = std::make_unique<SaveDataManager>(*m_store);
        ASSERT_TRUE(m_manager->Initialise(&m_project));
    }

    // Stores an entry as an earlier run would have left it on disk.
    void StoreRaw(const std::string& key, const std::string& value) {
        // Goes past the manager, which loads its buckets in Initialise. The flush puts the text in
        // the file and the restart makes a new manager load it; without either, the test would
        // read the old state.
        m_store->SetString(key, value);
        ASSERT_TRUE(m_store->Flush());
        Restart();
    }

    // The table kept in a stored entry.
    JsonTable StoredTable(const std::string& bucketKey) {
        // Reads the store and not the manager, so it shows the state of the last SaveToDisk. The
        // check is non-fatal because a function returning a value cannot hold a fatal one.
        auto table = BucketBase::Decode(m_store->GetString(bucketKey));
        EXPECT_TRUE(table) << bucketKey;
        return table.value_or(JsonTable{});
    }

    // Members are destroyed in reverse order: the manager before the store it refers to, and the
    // directory last, once the store on its file is gone.
    skid::testing::TempDir m_dir;
    TestProject m_project;
    std::unique_ptr<skid::PreferenceStore> m_store;
    std::unique_ptr<SaveDataManager> m_manager;
};

// Appends nothing, so the entry is stored under the bare key.
const SubKey NONE;

TEST_F(SaveDataTest, AFreshInstallReadsDefaultsAndASavedValueSurvivesARestart) {
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, -1), -1);
    EXPECT_EQ(m_manager->GetString("vendor_id", NONE, "none"), "none");
    m_manager->SetInt("track_index", NONE, 3);
    ASSERT_TRUE(m_manager->Save());
    Restart();
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, -1), 3);
    // Looks in the stored table itself, as a matching pair of wrong key names in Set and Get would
    // still pass the line above.
    EXPECT_EQ(StoredTable("BUCKET_GAMEPLAY").Find("track_index")->AsInt(), 3);
}

TEST_F(SaveDataTest, NothingReachesTheDiskBeforeSave) {
    m_manager->SetInt("track_index", NONE, 3);
    m_manager->SaveToDisk();  // into the store's memory, not flushed
    // Shows that the bucket did reach the store, so the 0 after the restart comes from the missing
    // flush and not from a missing write.
    EXPECT_FALSE(m_store->GetString("BUCKET_GAMEPLAY").empty());
    Restart();
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, 0), 0);
}

// The values sit at the edges of their kinds: 5'000'000'000 does not fit in 32 bits, 2.0f loses
// its fraction when written, and INT_MIN has no positive counterpart. The fractions are exact in
// binary, so floats can be compared with EXPECT_EQ.
TEST_F(SaveDataTest, ValuesComeBackWithTheirKindsAfterARestart) {
    m_manager->SetFloat("ai_difficulty", NONE, 0.5f);
    m_manager->SetFloat("upgrade_afford_cost", NONE, 2.0f);
    m_manager->SetLong("simple_bank_money", NONE, 5'000'000'000);
    m_manager->SetBool("haptic_enabled", NONE, true);
    m_manager->SetInt("stats_boot_count", NONE, INT_MIN);
    m_manager->SetString("vendor_id", NONE, "ünïcode \"quoted\"\n");
    m_manager->SetInt("AB_TEST_GROUP", SubKey("speed_test"), 2);
    ASSERT_TRUE(m_manager->Save());
    Restart();

    EXPECT_EQ(m_manager->GetFloat("ai_difficulty", NONE, 0), 0.5f);
    EXPECT_EQ(m_manager->GetFloat("upgrade_afford_cost", NONE, 0), 2.0f);
    EXPECT_EQ(m_manager->GetLong("simple_bank_money", NONE, 0), 5'000'000'000);
    EXPECT_TRUE(m_manager->GetBool("haptic_enabled", NONE, false));
    EXPECT_EQ(m_manager->GetInt("stats_boot_count", NONE, 0), INT_MIN);
    EXPECT_EQ(m_manager->GetString("vendor_id", NONE, ""), "ünïcode \"quoted\"\n");
    EXPECT_EQ(m_manager->GetInt("AB_TEST_GROUP", SubKey("speed_test"), 0), 2);

    JsonTable submodule = StoredTable("BUCKET_GAMEPLAYSUBMODULE");
    EXPECT_TRUE(submodule.Find("upgrade_afford_cost")->IsInt()) << "a whole float is written as \"2\"";
    EXPECT_EQ(*submodule.Find("simple_bank_money")->GetString(), "5000000000");
    EXPECT_EQ(StoredTable("BUCKET_HAPTIC_MANAGER").Find("haptic_enabled")->AsInt(), 1);
    // The sub-key is appended with no separator: AB_TEST_GROUP plus speed_test.
    EXPECT_NE(StoredTable("BUCKET_CLIENT_AB").Find("AB_TEST_GROUPspeed_test"), nullptr);
}

TEST_F(SaveDataTest, HandMadeStoredBucketsDecodeExactly) {
    StoreRaw("BUCKET_GAMEPLAY", COMPRESSED_GAMEPLAY);
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, 0), 3);
    EXPECT_EQ(m_manager->GetFloat("ai_difficulty", NONE, 0), 0.5f);
    EXPECT_EQ(m_manager->GetInt("games_between_unlocks", NONE, 0), 2);

    // Replaces the whole entry. The new values 7 and 0.25 differ from 3 and 0.5, so a leftover of
    // the first table would show.
    StoreRaw("BUCKET_GAMEPLAY", LEGACY_GAMEPLAY);
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, 0), 7);
    EXPECT_EQ(m_manager->GetFloat("ai_difficulty", NONE, 0), 0.25f);
}

TEST_F(SaveDataTest, ReadsFollowTheirKindRules) {
    m_manager->SetString("vendor_id", NONE, "abc");
    m_manager->SetInt("ads_watched", NONE, 2);
    m_manager->SetString("simple_bank_money", NONE, "not a number");
    m_manager->SetInt("progress_manager_level", NONE, 12);
    m_manager->SetString("while_away_time_stamp", NONE, "2.5");

    EXPECT_EQ(m_manager->GetInt("vendor_id", NONE, -1), -1) << "a string read as an int";
    EXPECT_EQ(m_manager->GetString("ads_watched", NONE, "d"), "d") << "a number read as a string";
    // The default is true, so false can only come from the stored 2.
    EXPECT_FALSE(m_manager->GetBool("ads_watched", NONE, true)) << "only 1 is true";
    // The default 9 tells the two outcomes apart: an entry that exists but does not parse gives 0,
    // while a missing one would give 9.
    EXPECT_EQ(m_manager->GetLong("simple_bank_money", NONE, 9), 0) << "an unparsable long is 0";
    EXPECT_EQ(m_manager->GetLong("progress_manager_level", NONE, 9), 12) << "a number reads as its value";
    EXPECT_EQ(m_manager->GetFloat("progress_manager_level", NONE, 0), 12.0f);
    EXPECT_EQ(m_manager->GetFloat("while_away_time_stamp", NONE, 0), 2.5f);
    EXPECT_EQ(m_manager->GetInt("no_such_key", NONE, 4), 4);
    m_manager->SetInt("no_such_key", NONE, 1);  // dropped with a log line
    EXPECT_EQ(m_manager->GetInt("no_such_key", NONE, 4), 4);
}

// Values another writer left in a shape the typed reads do not expect read as the nearest safe value,
// each with one log line naming its entry however often it is read.
TEST_F(SaveDataTest, ValuesOfAnotherShapeReadAsTheSafeValueWithOneLineNamingTheKey) {
    // A line is expected when the stored kind or the value differs from what is read. A long is
    // kept as text, so the number 500 is logged though it reads exactly, while "250" is not.
    // Out-of-range values clamp to the nearest limit and 2.5 is cut to 2.
    const struct {
        const char* stored;  // the JSON value of the entry
        const char* key;
        bool asLong;
        int64_t want;
        bool logged;
    } cases[] = {
        {"500", "simple_bank_money", true, 500, true},
        {"\"250\"", "simple_bank_money", true, 250, false},
        {"\"12abc\"", "simple_bank_money", true, 0, true},
        {"\"99999999999999999999\"", "simple_bank_money", true, INT64_MAX, true},
        {"\"-99999999999999999999\"", "simple_bank_money", true, INT64_MIN, true},
        {"2.5", "simple_bank_money", true, 2, true},
        {"5", "track_index", false, 5, false},
        {"-4", "track_index", false, -4, false},
        {"2.5", "track_index", false, 2, true},
        {"\"3\"", "track_index", false, 3, true},
        {"\"level three\"", "track_index", false, 0, true},
        {"9999999999", "track_index", false, INT32_MAX, true},
        {"true", "track_index", false, 0, true},
    };
    for (const auto& c : cases) {
        const std::string bucket =
            std::string(c.key) == "track_index" ? "BUCKET_GAMEPLAY" : "BUCKET_GAMEPLAYSUBMODULE";
        // The restart inside also empties the manager's record of entries already logged, so the
        // same key can log again in the next case.
        StoreRaw(bucket, std::string("{\"") + c.key + "\": " + c.stored + "}");
        // Starts after the load, so the count covers the two reads alone.
        skid::LogCapture log;
        for (int read = 0; read < 2; ++read) {
            const int64_t got =
                c.asLong ? m_manager->GetLong(c.key, NONE, 0) : m_manager->GetInt(c.key, NONE, 0);
            EXPECT_EQ(got, c.want) << c.key << " = " << c.stored;
        }
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u) << c.key << " = " << c.stored;
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.key)) << c.stored;
        }
    }
}

TEST_F(SaveDataTest, ACompressedFlagWrittenAsTextStillReadsTheCompressedTable) {
    std::string entry = COMPRESSED_GAMEPLAY;
    // Replaces the first "true" in the text, which is the flag since it stands before the data.
    entry.replace(entry.find("true"), 4, "\"true\"");
    // Starts before StoreRaw, since the flag is looked at while the bucket loads.
    skid::LogCapture log;
    StoreRaw("BUCKET_GAMEPLAY", entry);
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, 0), 3);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(BucketBase::KEY_COMPRESSED));
}

// Values go into the store after the manager has loaded and no restart follows, so the fallback
// has to ask the store at the time of the read. With sub-key x the lookup still ends at plain
// RATING_SHOWN.
TEST_F(SaveDataTest, AMissingEntryFallsBackToTheBareKeyInThePreferenceStore) {
    m_store->SetInt("RATING_SHOWN", 5);
    m_store->SetString("simple_bank_money", "77");
    EXPECT_EQ(m_manager->GetInt("RATING_SHOWN", SubKey("x"), 0), 5);
    EXPECT_EQ(m_manager->GetInt("RATING_SHOWN", NONE, 0), 5);
    EXPECT_EQ(m_manager->GetFloat("RATING_SHOWN", NONE, 1.5f), 1.5f) << "an int is not a float entry";
    EXPECT_EQ(m_manager->GetLong("simple_bank_money", NONE, 3), 3) << "longs have no legacy step";
    // The read after this gives the default, which shows that the fallback did not copy the 5 into
    // the bucket.
    m_store->DeleteAll();
    EXPECT_EQ(m_manager->GetInt("RATING_SHOWN", SubKey("x"), 0), 0);
}

TEST_F(SaveDataTest, BucketsThatWereNotWrittenAreNotRewritten) {
    StoreRaw("BUCKET_GAMEPLAY", LEGACY_GAMEPLAY);
    m_manager->SetInt("ads_watched", NONE, 1);
    m_manager->SetInt("ads_watched", NONE, 2);
    ASSERT_TRUE(m_manager->Save());
    // Comparing the raw text also catches a harmless-looking conversion of the old layout to the
    // current one.
    EXPECT_EQ(m_store->GetString("BUCKET_GAMEPLAY"), LEGACY_GAMEPLAY);
    EXPECT_FALSE(m_store->HasKey("BUCKET_RATING"));
    EXPECT_EQ(StoredTable("BUCKET_ADS").Find("ads_watched")->AsInt(), 2);
    EXPECT_FALSE(m_manager->FindBucket("BUCKET_ADS")->NeedsSaveToDisk());
}

// Each case plants a different text, so case n is expected in backup n. The final loop needs all
// of them, so the list must not grow past MAX_BACKUPS, where the last slot would be overwritten.
TEST_F(SaveDataTest, AnUnreadableBucketIsKeptAsideAndDoesNotStopTheGame) {
    const char* cases[] = {
        "not json at all",
        R"({"compressed": true, "data": "%%% not base64"})",
        R"({"compressed": true, "data": "aGVsbG8="})",  // Base64 of "hello", not gzip
        R"({"compressed": true})",
        "[1, 2]",
    };
    int n = 0;
    for (const char* entry : cases) {
        ++n;
        skid::LogCapture log;
        StoreRaw("BUCKET_GAMEPLAY", entry);
        EXPECT_TRUE(log.Contains(BucketBase::BackupKey("BUCKET_GAMEPLAY", n))) << entry;
        EXPECT_EQ(m_manager->GetInt("track_index", NONE, -1), -1) << entry;
        EXPECT_EQ(m_store->GetString(BucketBase::BackupKey("BUCKET_GAMEPLAY", n)), entry);
        // Untouched, the unreadable entry stays where it was, and the next start keeps no second copy.
        m_manager->SetInt("ads_watched", NONE, 1);
        ASSERT_TRUE(m_manager->Save());
        EXPECT_EQ(m_store->GetString("BUCKET_GAMEPLAY"), entry);
        // Loads the same unreadable text a second time; it is already backed up, so slot n + 1
        // must stay empty.
        Restart();
        EXPECT_FALSE(m_store->HasKey(BucketBase::BackupKey("BUCKET_GAMEPLAY", n + 1))) << entry;
    }
    // Once the bucket is written the backups still hold the old texts, each of them.
    m_manager->SetInt("track_index", NONE, 1);
    // The first write to this bucket itself, which replaces the last unreadable entry.
    ASSERT_TRUE(m_manager->Save());
    Restart();
    EXPECT_EQ(m_manager->GetInt("track_index", NONE, -1), 1);
    EXPECT_EQ(BucketBase::BackupKey("BUCKET_GAMEPLAY", 1),
              std::string("BUCKET_GAMEPLAY") + BucketBase::BACKUP_SUFFIX);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(m_store->GetString(BucketBase::BackupKey("BUCKET_GAMEPLAY", i)), cases[i - 1]) << i;
}

TEST_F(SaveDataTest, BeyondTheLastBackupTheNewestReplacesIt) {
    // The texts must differ, as a repeated one gets no second copy. With a limit of N, "bad N"
    // fills slot N and "bad N+1" then replaces it, while slot 1 keeps "bad 1".
    for (int i = 1; i <= BucketBase::MAX_BACKUPS + 1; ++i)
        StoreRaw("BUCKET_GAMEPLAY", "bad " + std::to_string(i));
    EXPECT_EQ(m_store->GetString(BucketBase::BackupKey("BUCKET_GAMEPLAY", 1)), "bad 1");
    EXPECT_EQ(m_store->GetString(BucketBase::BackupKey("BUCKET_GAMEPLAY", BucketBase::MAX_BACKUPS)),
              "bad " + std::to_string(BucketBase::MAX_BACKUPS + 1));
    EXPECT_FALSE(m_store->HasKey(BucketBase::BackupKey("BUCKET_GAMEPLAY", BucketBase::MAX_BACKUPS + 1)));
}

TEST_F(SaveDataTest, ANonFiniteFloatIsRefusedSoTheBucketCanStillBeSaved) {
    m_manager->SetFloat("ai_difficulty", NONE, 0.75f);
    m_manager->SetFloat("ai_difficulty", NONE, std::nanf(""));
    m_manager->SetFloat("ai_difficulty", NONE, INFINITY);
    EXPECT_EQ(m_manager->GetFloat("ai_difficulty", NONE, 0), 0.75f);
    ASSERT_TRUE(m_manager->Save());
    Restart();
    EXPECT_EQ(m_manager->GetFloat("ai_difficulty", NONE, 0), 0.75f);
}

TEST_F(SaveDataTest, ABucketThatCannotBeWrittenKeepsItsFlagAndItsOldEntry) {
    m_manager->SetString("vendor_id", NONE, "first");
    ASSERT_TRUE(m_manager->Save());
    const std::string stored = m_store->GetString("BUCKET_DEVICE");
    // Larger than the loader accepts: writing it would lose the bucket at the next start.
    m_manager->SetString("vendor_id", NONE, std::string(BucketBase::MAX_TABLE_BYTES, 'x'));
    // A second dirty bucket, to show that one failing bucket does not hold back the others.
    m_manager->SetInt("ads_watched", NONE, 5);
    EXPECT_FALSE(m_manager->Save());
    EXPECT_EQ(m_store->GetString("BUCKET_DEVICE"), stored);
    EXPECT_TRUE(m_manager->FindBucket("BUCKET_DEVICE")->NeedsSaveToDisk());
    EXPECT_FALSE(m_manager->FindBucket("BUCKET_ADS")->NeedsSaveToDisk()) << "the other buckets still saved";
    Restart();
    EXPECT_EQ(m_manager->GetString("vendor_id", NONE, ""), "first");
    // Save returned false, yet this value outlived the restart, so the flush must run even when a
    // bucket could not be written.
    EXPECT_EQ(m_manager->GetInt("ads_watched", NONE, 0), 5);
}

TEST_F(SaveDataTest, ListsAndDictionariesAreStoredAsTheirHolderObjects) {
    EXPECT_TRUE(m_manager->GetList<std::string>("unlocked_items", NONE).empty());
    m_manager->SetList<std::string>("unlocked_items", NONE, {"a", "b"});
    auto holder = JsonSerializer::JsonDecode(m_manager->GetString("unlocked_items", NONE, ""));
    ASSERT_TRUE(holder);
    // Spells the member name out instead of using LIST_MEMBER, so changing the constant, which
    // would orphan lists already stored, fails here.
    EXPECT_EQ((*holder)["savedList"], JsonValue(JsonList{"a", "b"}));

    m_manager->SetDictionary<std::string, int32_t>("prize_box_keys", NONE, {{"gold", 3}, {"silver", 1}});
    // Elements of a vector<bool> are proxies, which SetList casts to bool before making JSON
    // values of them.
    m_manager->SetList<bool>("upgrade_purchased", NONE, {true, false});
    ASSERT_TRUE(m_manager->Save());
    Restart();
    EXPECT_EQ(m_manager->GetList<std::string>("unlocked_items", NONE), (std::vector<std::string>{"a", "b"}));
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((m_manager->GetDictionary<std::string, int32_t>("prize_box_keys", NONE)),
              (std::map<std::string, int32_t>{{"gold", 3}, {"silver", 1}}));
    EXPECT_EQ(m_manager->GetList<bool>("upgrade_purchased", NONE), (std::vector<bool>{true, false}));
}

TEST_F(SaveDataTest, BrokenCollectionsLoadWhatIsConsistent) {
    // Four keys and three values give three pairs: a=1, b=2, a=3. The second a is ignored because
    // the first value stays, and c has no value.
    m_manager->SetString("prize_box_keys", NONE, R"({"key": ["a", "b", "a", "c"], "value": [1, 2, 3]})");
    EXPECT_EQ((m_manager->GetDictionary<std::string, int32_t>("prize_box_keys", NONE)),
              (std::map<std::string, int32_t>{{"a", 1}, {"b", 2}}));
    m_manager->SetString("unlocked_items", NONE, "{not json");
    EXPECT_TRUE(m_manager->GetList<std::string>("unlocked_items", NONE).empty());
    // Valid JSON this time, but the member is a number and not a list, so the read stops one step
    // later than for the broken text above.
    m_manager->SetString("unlocked_items", NONE, R"({"savedList": 5})");
    EXPECT_TRUE(m_manager->GetList<std::string>("unlocked_items", NONE).empty());
}

// Does without the fixture, whose constructor asserts that Initialise succeeds.
TEST(SaveDataInitialise, AKeyOwnedByTwoBucketsStopsTheStore) {
    struct Clash : SaveDataManager::IDelegate {
        void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& buckets) override {
            buckets.push_back(
                std::make_unique<KeyListBucket>("BUCKET_MINE", std::vector<std::string>{"track_index"}));
            buckets.push_back(
                std::make_unique<KeyListBucket>("BUCKET_OTHER", std::vector<std::string>{"track_index"}));
        }
    } clash;
    // Declared first so that it is destroyed last, after the manager and the store.
    skid::testing::TempDir dir;
    skid::PreferenceStore store(dir.File("prefs.db"));
    SaveDataManager manager(store);
    EXPECT_FALSE(manager.Initialise(&clash));
    EXPECT_FALSE(manager.IsInitialised());
    manager.SetInt("track_index", NONE, 3);
    EXPECT_FALSE(manager.Save()) << "a store that never started keeps nothing, and must say so";
}

}  // namespace
}  // namespace QNCore::SaveData
