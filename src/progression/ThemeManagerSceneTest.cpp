/*
 * Drives the manager inside an engine with a scene and save data on the disk, and checks which
 * theme a level index finds and which colours reach the renderers and the camera. The first two
 * tests pass settings in directly and only look themes up. The third installs a settings service
 * and works through events and frame ticks, with a local flag deciding when the track counts as
 * ready. The installed services sit in a global umbrella, which the fixture clears after each
 * test.
 */
#include "progression/ThemeManager.h"

#include "core/Tessam.h"
#include "core/savedata/SaveDataManager.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/storage/PreferenceStore.h"
#include "progression/ProjectSaveDataInterface.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameplaySettings.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// Each colour set here uses its own mix of channels, so a target painted with the wrong colour of
// the right theme is caught, while the shade tells the themes apart. m_waterFres keeps its
// default.
Theme Plain(const std::string& id, float shade) {
    Theme theme;
    theme.clientID = id;
    theme.m_leftWall = {shade, 0.0f, 0.0f, 1.0f};
    theme.m_rightWall = {0.0f, shade, 0.0f, 1.0f};
    theme.m_track = {0.0f, 0.0f, shade, 1.0f};
    theme.m_trackBase = {shade, shade, 0.0f, 1.0f};
    theme.m_skybox = {0.0f, shade, shade, 1.0f};
    theme.m_waterColour = {shade, 0.0f, shade, 0.5f};
    return theme;
}

// The number beside each identifier decides its place in the cycle, not its position in the
// argument, so a test can list entries out of order.
std::shared_ptr<QNSettings::ThemeSettings> Settings(
    const std::vector<std::pair<std::string, int32_t>>& entries) {
    auto settings = std::make_shared<QNSettings::ThemeSettings>();
    // The list is optional and starts out absent, so it has to be created before anything is
    // added.
    settings->themes.emplace();
    for (const auto& [id, order] : entries) {
        auto entry = std::make_shared<QNSettings::ThemeSettings::Theme>();
        entry->clientID = id;
        entry->order = order;
        settings->themes->push_back(entry);
    }
    return settings;
}

// The settings service as start-up installs it, holding one document.
struct SettingsService final : QNCore::IGameSettingsService {
    // Shared with the callers of GetGameSettings: a test that replaces the themeSettings in it
    // changes what the next read finds.
    std::shared_ptr<QNSettings::GameSettings> document = std::make_shared<QNSettings::GameSettings>();
    std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return document; }
};

// The player's level lives in the game's save data.
struct SaveDataOnDisk {
    explicit SaveDataOnDisk(const std::string& file) : store(file), saveData(store) {
        EXPECT_TRUE(saveData.Initialise(&buckets));
        QNCore::CoreAccessor::Services services;
        services.saveData = &saveData;
        // The umbrella receives a plain pointer to saveData, which is valid only while this object
        // lives.
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
    }
    // The buckets and the store are declared before saveData, which uses both, so they are built
    // earlier and destroyed later.
    ProjectSaveDataInterface buckets;
    skid::PreferenceStore store;
    QNCore::SaveData::SaveDataManager saveData;
};

class ThemeManagerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the umbrella lets go of the save data while it
    // still exists.
    ~ThemeManagerTest() override { QNCore::Umbrella::Instance().Clear(); }
    ThemeManager& Manager() { return *ThemeManager::Instance(); }
    // Gives a missing theme a name, so an expected cycle can be written as a plain list of
    // strings.
    std::string IdAt(int32_t level) {
        const Theme* theme = Manager().Get(level);
        return theme ? theme->clientID : "none";
    }
    skid::MeshRenderer* Renderer(const std::string& name) {
        return m_engine.GetScene().CreateGameObject(name)->AddComponent<skid::MeshRenderer>();
    }

    // Destroyed in reverse order: the engine first, then the save data with its store, and last
    // the directory that holds the file.
    skid::testing::TempDir m_dir;
    std::optional<SaveDataOnDisk> m_disk{std::in_place, m_dir.File("prefs.db")};
    skid::Engine m_engine;
};

TEST_F(ThemeManagerTest, LevelsCycleThroughTheThemesTheSettingsNameInTheirOrder) {
    Manager().SetAllThemes({Plain("A", 0.1f), Plain("B", 0.2f), Plain("C", 0.3f)});
    // The first case gives its entries as C, A, B to show that the order number sorts them. In the
    // second, X has no theme, so two remain and level 2 wraps round to A (2 % 2 = 0).
    const struct {
        const char* label;
        std::vector<std::pair<std::string, int32_t>> entries;
        std::vector<std::string> want;  // levels 0, 1, 2, ...
    } cases[] = {
        {"three themes loop", {{"C", 3}, {"A", 1}, {"B", 2}}, {"A", "B", "C", "A", "B"}},
        {"an id the build lacks shortens the cycle", {{"A", 1}, {"X", 2}, {"C", 3}}, {"A", "C", "A", "C"}},
        {"no theme named, no theme", {}, {"none", "none"}},
    };
    for (const auto& c : cases) {
        const auto settings = Settings(c.entries);
        Manager().SetThemeList(settings.get());
        for (size_t level = 0; level < c.want.size(); ++level)
            EXPECT_EQ(IdAt(static_cast<int32_t>(level)), c.want[level]) << c.label << ", level " << level;
    }
    Manager().SetThemeList(nullptr);  // a document without a theme section
    EXPECT_EQ(Manager().GetThemeCount(), 0u);
    EXPECT_EQ(Manager().GetCurrent(), nullptr);
    EXPECT_EQ(Manager().GetCurrentThemeID(), "");
    // With no theme and no targets there is nothing to paint; these calls only have to return.
    Manager().RecolourObjects();
    Manager().RecolourTheSky();
}

TEST_F(ThemeManagerTest, WithoutLoopingALevelBeyondTheListIsClampedOrHasNoTheme) {
    Manager().SetAllThemes({Plain("A", 0.1f), Plain("B", 0.2f), Plain("C", 0.3f)});
    const auto settings = Settings({{"A", 1}, {"B", 2}, {"C", 3}});
    Manager().SetThemeList(settings.get());
    EXPECT_EQ(IdAt(-1), "C");  // looping counts back from the end
    Manager().SetLoop(false);
    EXPECT_EQ(IdAt(1), "B");
    // Three themes cover the indices 0 to 2, and clamping is still off.
    EXPECT_EQ(IdAt(7), "none");
    Manager().SetClamp(true);
    EXPECT_EQ(IdAt(7), "C");
    // Clamping works at both ends: 7 became 2 above, and -2 becomes 0 here.
    EXPECT_EQ(IdAt(-2), "A");
    EXPECT_EQ(Manager().GetFromAllThemes("B")->clientID, "B");
    EXPECT_EQ(Manager().GetFromAllThemes("X"), nullptr);
}

TEST_F(ThemeManagerTest, ALoadedTrackIsRecolouredWithTheLevelsThemeOnceItIsReady) {
    auto service = std::make_unique<SettingsService>();
    service->document->themeSettings = Settings({{"A", 1}, {"B", 2}, {"C", 3}});
    QNCore::Umbrella::Instance().InitialiseGameSettingsUmbrella(service.get());
    // With three themes looping, 4 % 3 = 1, the second in the settings' order.
    TrackManager::SetIndex(4);  // the fifth level: theme B

    auto* camera = m_engine.GetScene().CreateGameObject("Main Camera")->AddComponent<skid::Camera>();
    skid::MeshRenderer* left = Renderer("Left wall");
    skid::MeshRenderer* track = Renderer("Track");
    skid::MeshRenderer* water = Renderer("Water");
    skid::MeshRenderer* gone = Renderer("Track base");
    bool ready = false;
    ThemeManager& manager = Manager();
    manager.SetAllThemes({Plain("A", 0.1f), Plain("B", 0.2f), Plain("C", 0.3f)});
    manager.AddRecolourTarget(RecolourType::LEFT_WALL, left);
    manager.AddRecolourTarget(RecolourType::TRACK, track);
    manager.AddRecolourTarget(RecolourType::WATER_COLOUR, water);
    manager.AddRecolourTarget(RecolourType::TRACK_BASE, gone);
    manager.SetTrackReadyCheck([&ready] { return ready; });
    // Destroyed after it was registered, to show that a dead target is dropped and the others are
    // still painted.
    m_engine.GetScene().Destroy(&gone->GetGameObject());
    m_engine.Tick(FRAME);  // starts: the list from the settings, then waits for the track

    EXPECT_EQ(manager.GetCurrentThemeID(), "B");
    // The theme is already known, but the flag is still false, so the renderer keeps its starting
    // colour.
    EXPECT_EQ(track->GetColor(), glm::vec4(1.0f));
    ready = true;
    // The flag is checked once per frame, so a single tick is enough to end the wait and paint
    // everything.
    m_engine.Tick(FRAME);
    // Stays valid to the end of the test, because SetAllThemes is not called again; new settings
    // rebuild just the index list.
    const Theme& b = *manager.GetFromAllThemes("B");
    EXPECT_EQ(left->GetColor(), b.m_leftWall);
    EXPECT_EQ(track->GetColor(), b.m_track);
    EXPECT_EQ(water->GetColor(), b.m_waterColour);
    EXPECT_EQ(camera->GetBackgroundColor(), b.m_skybox);

    // The next level's track, loaded while its meshes are still being built.
    TrackManager::SetIndex(5);
    // Cleared before the event, so the recolouring it starts has to wait. Index 5 means theme C (5
    // % 3 = 2), yet B's colour stays until the flag is set.
    ready = false;
    TrackManager::SendTrackLoaded();
    m_engine.Tick(FRAME);
    EXPECT_EQ(track->GetColor(), b.m_track);
    ready = true;
    m_engine.Tick(FRAME);
    EXPECT_EQ(track->GetColor(), manager.GetFromAllThemes("C")->m_track);
    EXPECT_EQ(camera->GetBackgroundColor(), manager.GetFromAllThemes("C")->m_skybox);

    // New settings reorder the themes; a restarted game recolours the sky at once.
    service->document->themeSettings = Settings({{"C", 1}, {"A", 2}});
    // The list is rebuilt during this call, without a tick: 5 % 2 = 1 now finds A in the order C,
    // A.
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    EXPECT_EQ(manager.GetCurrentThemeID(), "A");  // level 5 of a two-theme cycle
    // The sky changes during this call as well, since a restart does not go through the coroutine.
    GameplayEvents::SendRestartGameEvent();
    EXPECT_EQ(camera->GetBackgroundColor(), manager.GetFromAllThemes("A")->m_skybox);
}

}  // namespace
}  // namespace QNGameplay
