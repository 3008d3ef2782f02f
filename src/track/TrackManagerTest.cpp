/*
 * Checks which track a saved level leads to, with real save data on a preference file and no
 * mocked storage. The tests hand the manager a catalogue and settings where they need them, then
 * look tracks up by level or send a restart event and watch what is built. The manager and the
 * save data facade are reached globally, so the fixture brings its own save data and engine for
 * each test.
 */
#include "track/TrackManager.h"

#include "core/Tessam.h"
#include "core/savedata/SaveDataManager.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "progression/ProjectSaveDataInterface.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameplaySettings.h"
#include "support/TempDir.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

using QNSettings::TrackSettings;

// The game's save data on a preference file, installed in the facade.
struct SaveDataOnDisk {
    // Members are built in declaration order, so the store exists before the manager constructed
    // on it and is destroyed after it.
    explicit SaveDataOnDisk(const std::string& file) : store(file), saveData(store) {
        EXPECT_TRUE(saveData.Initialise(&buckets));
        QNCore::CoreAccessor::Services services;
        services.saveData = &saveData;
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
    }
    // The destructor body runs before the members go, so the facade is cleared while the save data
    // it was given still exists.
    ~SaveDataOnDisk() { QNCore::Umbrella::Instance().Clear(); }
    ProjectSaveDataInterface buckets;
    skid::PreferenceStore store;
    QNCore::SaveData::SaveDataManager saveData;
};

std::vector<TrackData> Catalogue(const std::vector<std::string>& ids) {
    std::vector<TrackData> tracks;
    for (const auto& id : ids) {
        TrackData track;
        track.clientID = id;
        tracks.push_back(track);
    }
    return tracks;
}

// Settings naming `ids` with orders 1, 2, ... unless `orders` gives them.
std::shared_ptr<TrackSettings> Settings(const std::vector<std::string>& ids, bool loop, int32_t loopLastX,
                                        std::vector<int32_t> orders = {}) {
    auto settings = std::make_shared<TrackSettings>();
    settings->loop = loop;
    settings->loopLastX = loopLastX;
    // An empty id list still produces a present, empty track list, which is a different input from
    // settings without one.
    settings->tracks.emplace();
    for (size_t i = 0; i < ids.size(); ++i) {
        auto entry = std::make_shared<TrackSettings::Track>();
        entry->clientID = ids[i];
        entry->order = orders.empty() ? static_cast<int32_t>(i) + 1 : orders[i];
        settings->tracks->push_back(entry);
    }
    return settings;
}

std::vector<std::string> TenIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back("T" + std::to_string(i));
    return ids;
}

struct RecordingBuilder final : ITrackBuilder {
    std::vector<std::string> built;
    void LoadTrack(const TrackData& track) override { built.push_back(track.clientID); }
};

class TrackManagerTest : public ::testing::Test {
protected:
    TrackManager& Manager() { return *TrackManager::Instance(); }
    std::string IdFor(int32_t level) {
        const TrackData* track = Manager().Get(level);
        return track ? track->clientID : "none";
    }

    skid::testing::TempDir m_dir;
    // Optional so that a test can close the save data and open the same file again. It follows
    // m_dir, whose path it uses, and precedes m_engine, which is therefore destroyed first.
    std::optional<SaveDataOnDisk> m_disk{std::in_place, m_dir.File("prefs.db")};
    skid::Engine m_engine;
};

TEST_F(TrackManagerTest, LevelsMapToTracksByTheLoopingRule) {
    // With ten tracks, levels 0 to 9 map directly. For loop 3 the excess cycles through positions
    // 7 to 9: level 13 gives 7 + (13 - 10) % 3 = 7. Repeating the whole list is level % 10, so 25
    // gives 5 and INT_MAX gives 7. Loop 25 differs from that, as level 12 then gives T0 and not
    // T2.
    const struct {
        const char* label;
        bool loop;
        int32_t loopLastX;
        std::vector<std::pair<int32_t, const char*>> levelToTrack;
    } cases[] = {
        {"looping off replays the last track",
         false,
         -1,
         {{0, "T0"}, {9, "T9"}, {12, "T9"}, {1000, "T9"}, {INT_MAX, "T9"}}},
        {"loop -1 repeats the whole list",
         true,
         -1,
         {{0, "T0"}, {9, "T9"}, {10, "T0"}, {12, "T2"}, {25, "T5"}}},
        {"loop 3 repeats the last three",
         true,
         3,
         {{9, "T9"}, {10, "T7"}, {11, "T8"}, {12, "T9"}, {13, "T7"}, {INT_MAX, "T7"}}},
        {"loop past the list's length stays in it", true, 25, {{10, "T0"}, {12, "T0"}}},
        {"loop 0 is taken as the whole list", true, 0, {{12, "T2"}, {INT_MAX, "T7"}}},
        {"a negative loop other than -1 is taken as the whole list", true, -4, {{12, "T2"}}},
        {"a negative level races the first track", true, 3, {{-5, "T0"}}},
    };
    Manager().SetCatalogue(Catalogue(TenIds()));
    for (const auto& c : cases) {
        const auto settings = Settings(TenIds(), c.loop, c.loopLastX);
        Manager().ApplyTrackSettings(settings.get());
        for (auto [level, want] : c.levelToTrack)
            EXPECT_EQ(IdFor(level), want) << c.label << ", level " << level;
    }
}

TEST_F(TrackManagerTest, TracksPlayInSettingsOrderAndUnknownIdsAreSkipped) {
    // For orders 3, 1, 2 on A, B, C the ascending sort yields B (1), C (2), A (3). In the second
    // case C and A share order 1, so a sort that is not stable could swap them.
    const struct {
        const char* label;
        std::vector<std::string> ids;
        std::vector<int32_t> orders;
        std::vector<std::string> want;
    } cases[] = {
        {"orders 3, 1, 2", {"A", "B", "C"}, {3, 1, 2}, {"B", "C", "A"}},
        {"equal orders keep document order", {"C", "A", "B"}, {1, 1, 0}, {"B", "C", "A"}},
        {"an unknown id leaves the rest in order", {"A", "X", "C"}, {1, 2, 3}, {"A", "C"}},
        {"an id listed twice plays twice", {"A", "B", "A"}, {1, 2, 3}, {"A", "B", "A"}},
    };
    Manager().SetCatalogue(Catalogue({"A", "B", "C"}));
    for (const auto& c : cases) {
        const auto settings = Settings(c.ids, false, -1, c.orders);
        Manager().ApplyTrackSettings(settings.get());
        std::vector<std::string> playOrder;
        for (const TrackData* track : Manager().GetTracksInUse()) playOrder.push_back(track->clientID);
        EXPECT_EQ(playOrder, c.want) << c.label;
        // The shared settings document is read, never reordered.
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ((*settings->tracks)[i]->clientID, c.ids[i]) << c.label;
    }
    EXPECT_EQ(Manager().Get(std::string_view("B"))->clientID, "B");
    EXPECT_EQ(Manager().Get(std::string_view("X")), nullptr);
}

TEST_F(TrackManagerTest, WithNoTrackInUseTheFirstStoredTrackIsRaced) {
    Manager().SetCatalogue(Catalogue({"A", "B"}));
    // Two ways to end up with nothing in play: no track named, or just ids the catalogue lacks.
    // TrackPosition needs a count of at least 1, so the fallback has to be chosen before the
    // looping rule applies.
    for (const auto& settings : {Settings({}, true, 3), Settings({"X", "Y"}, true, -1)}) {
        Manager().ApplyTrackSettings(settings.get());
        for (int32_t level : {0, 1, 12, INT_MAX}) EXPECT_EQ(IdFor(level), "A") << level;
    }
    Manager().ApplyTrackSettings(nullptr);
    EXPECT_EQ(IdFor(5), "A");

    Manager().SetCatalogue({});
    EXPECT_EQ(Manager().Get(0), nullptr);
    RecordingBuilder builder;
    Manager().SetTrackBuilder(&builder);
    int loaded = 0;
    auto onLoaded = TrackManager::SubscribeTrackLoaded([&] { ++loaded; });
    Manager().NewTrack();
    EXPECT_TRUE(builder.built.empty());
    EXPECT_EQ(loaded, 0);
}

TEST_F(TrackManagerTest, TheSavedIndexPicksTheTrackAndSurvivesARestart) {
    Manager().SetCatalogue(Catalogue(TenIds()));
    const auto settings = Settings(TenIds(), false, -1);
    Manager().ApplyTrackSettings(settings.get());
    RecordingBuilder builder;
    Manager().SetTrackBuilder(&builder);
    int loaded = 0;
    auto onLoaded = TrackManager::SubscribeTrackLoaded([&] { ++loaded; });

    GameplayEvents::SendRestartGameEvent();         // a fresh install
    EXPECT_EQ(TrackManager::IncAndSetIndex(1), 1);  // a won race
    GameplayEvents::SendRestartGameEvent();
    EXPECT_EQ(builder.built, (std::vector<std::string>{"T0", "T1"}));
    EXPECT_EQ(loaded, 2);

    EXPECT_EQ(TrackManager::IncAndSetIndex(2), 3);
    ASSERT_TRUE(QNCore::Tessam::Save());
    // The old save data has to go before the new one is installed, because its destructor clears
    // the facade. The 3 read next therefore comes from the file.
    m_disk.reset();
    m_disk.emplace(m_dir.File("prefs.db"));
    EXPECT_EQ(TrackManager::GetIndex(), 3);
    EXPECT_EQ(Manager().GetCurrent()->clientID, "T3");
}

TEST_F(TrackManagerTest, ANegativeSavedIndexReadsAsTheFirstLevel) {
    TrackManager::SetIndex(-7);
    skid::LogCapture log;
    EXPECT_EQ(TrackManager::GetIndex(), 0);
    EXPECT_EQ(TrackManager::GetIndex(), 0);
    // Two reads give one line because the first raises s_negativeIndexLogged. The flag is static,
    // so this count relies on it being down when the test starts.
    EXPECT_EQ(log.Lines().size(), 1u) << "one line naming the key";
    EXPECT_TRUE(log.Contains(TrackManager::TRACK_INDEX_KEY));
    // The step counts from the 0 that GetIndex reports, not from the stored -7, which would give
    // -6.
    EXPECT_EQ(TrackManager::IncAndSetIndex(1), 1);
}

TEST_F(TrackManagerTest, AWonRaceAtTheLastLevelStaysThere) {
    TrackManager::SetIndex(INT32_MAX);
    // INT32_MAX + 1 would overflow a signed integer, which is undefined, so the increment has to
    // stop at the limit.
    EXPECT_EQ(TrackManager::IncAndSetIndex(1), INT32_MAX);
    EXPECT_EQ(TrackManager::GetIndex(), INT32_MAX);
}

TEST_F(TrackManagerTest, ASettingsUpdateRebuildsTheTracksInUse) {
    Manager().SetCatalogue(Catalogue({"A", "B"}));
    // The settings reverse the stored order, so falling back to it is visible: level 0 changes
    // from B to A.
    const auto settings = Settings({"B", "A"}, false, -1);
    Manager().ApplyTrackSettings(settings.get());
    ASSERT_EQ(IdFor(0), "B");
    // With no settings service the update reads no document: the stored order applies again.
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    EXPECT_EQ(IdFor(0), "A");
    EXPECT_FALSE(Manager().IsLooping());
}

TEST_F(TrackManagerTest, ADuplicateManagerDestroysItselfWithoutSubscribing) {
    // The first manager must exist before the count is taken, otherwise its own subscription would
    // look like one made by the duplicate.
    Manager();
    const size_t subscribers = GameplayEvents::RestartedGame.SubscriberCount();
    m_engine.GetScene().CreateGameObject("second")->AddComponent<TrackManager>();
    m_engine.RunFrames(1);
    EXPECT_EQ(GameplayEvents::RestartedGame.SubscriberCount(), subscribers);
    EXPECT_EQ(m_engine.GetScene().FindObjectsOfType<TrackManager>().size(), 1u);
}

}  // namespace
}  // namespace QNGameplay
