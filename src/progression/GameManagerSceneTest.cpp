/*
 * Launches the game manager in a small engine scene and checks which screen opens, whether a race
 * starts and how often the boot is counted. The fixture wires up save data, the preference store
 * and two bare screen templates; a test may then set the track index, and Launch creates the
 * manager and runs a frame. Results are read from the screen stack, the GameStarted counter and
 * the store.
 */
#include "progression/GameManager.h"

#include "core/Tessam.h"
#include "core/savedata/SaveDataManager.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "progression/ProjectSaveDataInterface.h"
#include "settings/GameSettingsEvents.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// A launch: save data holding a track index, the screen templates, and the game manager's scene.
class GameManagerLaunchTest : public ::testing::Test {
protected:
    // The save data and the preference store are in place before any manager exists, because Init
    // writes the boot count and OnStart reads the track index.
    GameManagerLaunchTest() {
        EXPECT_TRUE(m_saveData.Initialise(&m_buckets));
        QNCore::CoreAccessor::Services services;
        services.saveData = &m_saveData;
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
        GameManager::SetPreferenceStore(&m_store);

        skid::GameObject* canvasObject = m_engine.GetScene().CreateGameObject("Canvas");
        auto* canvas = canvasObject->AddComponent<skid::ui::Canvas>();
        // The two screens LaunchScreen can return, each as a plain Screen, so the routing runs
        // without their real contents.
        for (UI::ScreenID id : {UI::ScreenID::START_SCREEN, UI::ScreenID::GAMEPLAY_SCREEN})
            m_engine.GetResources().RegisterTemplate(
                UI::GameScreenManager::GetScreenName(id),
                [](skid::GameObject& root) { root.AddComponent<UI::Screen>(); });
        UI::ScreenManager::Instance()->SetRootCanvas(canvas);
        m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] { ++m_gamesStarted; });
    }
    // These statics point at members of the fixture, so they are cleared here, before the members
    // are destroyed.
    ~GameManagerLaunchTest() override {
        GameManager::SetPreferenceStore(nullptr);
        QNCore::Umbrella::Instance().Clear();
    }

    // The frame lets the new component start; the tests expect the routing to be done once it has
    // run.
    void Launch() {
        m_engine.GetScene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        m_engine.RunFrames(1);
    }
    // The screen objects on the stack, bottom first, by their short names.
    std::vector<std::string> Stack() {
        std::vector<std::string> names;
        for (UI::Screen* screen : UI::ScreenManager::Instance()->GetScreenStack())
            names.push_back(screen->GetGameObject().GetName());
        return names;
    }

    // Members are destroyed in reverse order, so the order here matters: the store's file lies in
    // the directory, the save data uses the store and the buckets, and the engine with its scene
    // goes before all of them.
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
    ProjectSaveDataInterface m_buckets;
    QNCore::SaveData::SaveDataManager m_saveData{m_store};
    skid::Engine m_engine;
    int m_gamesStarted = 0;
    skid::Connection m_onGameStarted;
};

// Nothing sets a track index, so it reads as 0 and the race opens at once, with one GameStarted
// event.
TEST_F(GameManagerLaunchTest, AFreshInstallStartsTheFirstRaceWithoutTheStartScreen) {
    Launch();
    EXPECT_EQ(Stack(), std::vector<std::string>{"GameScreen"});
    EXPECT_EQ(m_gamesStarted, 1);
}

TEST_F(GameManagerLaunchTest, ALaterLaunchShowsTheStartScreen) {
    // Set before the launch, since the routing reads the index while the manager starts.
    TrackManager::SetIndex(1);
    Launch();
    EXPECT_EQ(Stack(), std::vector<std::string>{"StartScreen"});
    EXPECT_EQ(m_gamesStarted, 0);
}

TEST_F(GameManagerLaunchTest, EachLaunchCountsOneBootHoweverManyScenesCarryTheManager) {
    Launch();
    // Taken after the first launch, so that the second one must leave the count as it is.
    const size_t settingsSubscribers = QNSettings::GameSettingsEvents::GameSettingsUpdated.SubscriberCount();
    Launch();  // a reloaded scene's own game manager
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_BOOT_COUNT_KEY, -1), 1);
    EXPECT_EQ(QNSettings::GameSettingsEvents::GameSettingsUpdated.SubscriberCount(), settingsSubscribers);
    EXPECT_EQ(m_gamesStarted, 1);
    EXPECT_EQ(m_engine.GetScene().FindObjectsOfType<GameManager>().size(), 1u);
}

}  // namespace
}  // namespace QNGameplay
