// The game's first scene as it ships: start-up, the framework's popups on the core UI's canvas,
// the logo and the launch routing behind it.

#include "scenes/BootScene.h"

#include "boot/Bootstrap.h"
#include "camera/CameraController.h"
#include "cars/Car.h"
#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/EventSystem.h"
#include "scenes/GameSession.h"
#include "screens/LogoScreenController.h"
#include "support/FakeDevice.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"
#include "ui/popups/PopUpForceConnection.h"
#include "ui/popups/PopUpInfo.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace QNScenes {
namespace {

using QNGameplay::LogoScreenController;
using UI::ScreenID;

constexpr double FRAME = 1.0 / 60.0;
// Launches start at this one calendar moment, so a second launch in a test differs from the first
// by its stored data and not by the time.
constexpr int64_t START_TIME_MS = 1766000000000;

// One launch of the game on a data directory, headless, with a device the test controls.
class Launch {
public:
    // The data directory decides who is playing: an empty one gives a new player, and opening it
    // again gives a return visit. The session gets just a pointer to the device, so declare the
    // device before the launch.
    Launch(const std::filesystem::path& dataDir, skid::FakeDevice& device,
           const std::filesystem::path& assetsDir = SKIDLINE_ASSETS_DIR)
        : m_session({.dataDirectory = dataDir,
                     .assetsDirectory = assetsDir,
                     .device = &device,
                     .calendarStartMilliseconds = START_TIME_MS}) {
        // Subscribed before Start, so a race that began during start-up would be counted too.
        m_onGameStarted = QNGameplay::GameplayEvents::GameStarted.Subscribe([this] { ++m_gamesStarted; });
        // A fatal assertion returns from its function and cannot be used in a constructor, so a
        // failed start is reported here and the test runs on.
        EXPECT_EQ(m_session.Start(), GameSession::StartResult::PLAYING);
    }

    // Ticks whole frames, rounded to the nearest: 0.1 s is 6 frames and 1.5 s is 90. Without the
    // added half, a quotient a hair below 6 would be cut to 5.
    void Seconds(double seconds) { m_session.Tick(static_cast<int>(seconds / FRAME + 0.5)); }
    UI::Screen* Current() const { return UI::ScreenManager::Instance()->GetCurrentScreen(); }
    // Null both when no screen is up and when the current one is another screen, so a non-null
    // result also says that the player is still on the logo.
    LogoScreenController* Logo() const { return dynamic_cast<LogoScreenController*>(Current()); }
    ScreenID Screen() const { return Current() ? Current()->GetScreenID() : ScreenID::NONE; }
    bool Press(const std::string& control) { return skid::ui::EventSystem::Current()->PressControl(control); }
    template <typename T>
    T* Popup() {
        return m_session.GetScene().FindObjectOfType<T>();
    }
    int GamesStarted() const { return m_gamesStarted; }
    skid::Scene& Scene() { return m_session.GetScene(); }

private:
    // Declared first and so destroyed last: the subscription below goes before the game does.
    GameSession m_session;
    skid::Connection m_onGameStarted;
    int m_gamesStarted = 0;
};

// Expected texts come from the game's own lookup, so a reworded translation does not break a test.
std::string Localised(const char* key) {
    return QNCore::Tessam::GetLocalisedText(key);
}

// Two launches on one data directory: the first as a new player, the second as one with a stored
// track index.
TEST(BootScene, TheLogoShowsTheCarThenItsButtonLeadsANewPlayerIntoTheFirstRaceAndOthersToTheStart) {
    skid::testing::TempDir dir;
    skid::FakeDevice device;
    {
        // This block ends the first launch before the second opens the same directory.
        Launch first(dir.Path(), device);
        // Six frames are enough for the logo to come up but too few for its button, which must
        // still refuse the press below.
        first.Seconds(0.1);
        LogoScreenController* logo = first.Logo();
        ASSERT_NE(logo, nullptr) << "a launch opens on the logo";
        EXPECT_EQ(first.GamesStarted(), 0) << "no race behind the logo";
        EXPECT_FALSE(first.Press(LogoScreenController::START_BUTTON)) << "the logo has a moment first";

        skid::GameObject* car = logo->GetShownCar();
        ASSERT_NE(car, nullptr) << "the player's car is on the logo";
        EXPECT_NE(car->GetComponentInChildren<skid::MeshRenderer>(), nullptr);
        // A picture of the car: nothing of it drives or falls.
        const auto* behaviour = car->GetComponentInChildren<QNGameplay::Car>(true);
        // Passes when the model has no such component as well as when it has one that is switched
        // off; the body check below works the same way.
        EXPECT_TRUE(!behaviour || !behaviour->IsEnabled());
        const auto* body = car->GetComponentInChildren<skid::Rigidbody>(true);
        EXPECT_TRUE(!body || body->IsKinematic());
        // Fetched while the logo's camera is the main one, to be compared after the race has
        // begun.
        skid::Camera* raceCamera = QNGameplay::CameraController::Instance()->Camera();
        ASSERT_NE(skid::Camera::Main(), nullptr);
        EXPECT_TRUE(skid::Camera::Main()->GetTransform().IsChildOf(logo->GetTransform()))
            << "the logo's own camera draws";

        first.Seconds(1.0);
        ASSERT_TRUE(first.Press(LogoScreenController::START_BUTTON));
        first.Seconds(0.1);
        EXPECT_EQ(first.Screen(), ScreenID::GAMEPLAY_SCREEN) << "a new player goes straight into a race";
        EXPECT_EQ(first.GamesStarted(), 1);
        EXPECT_EQ(skid::Camera::Main(), raceCamera) << "the race camera draws again";
        // Written while the first launch still runs. The index of 3 is what the second launch
        // finds, and it must then open the start screen instead of a race.
        QNCore::Tessam::SetInt(QNGameplay::TrackManager::TRACK_INDEX_KEY, 3);
    }
    Launch later(dir.Path(), device);
    later.Seconds(1.0);
    ASSERT_NE(later.Logo(), nullptr);
    ASSERT_TRUE(later.Press(LogoScreenController::START_BUTTON));
    later.Seconds(0.1);
    EXPECT_EQ(later.Screen(), ScreenID::START_SCREEN);
    EXPECT_EQ(later.GamesStarted(), 0);
}

// Goes through both reasons in one launch, offline first, so each popup must be gone before the
// next request.
TEST(BootScene, ARewardedVideoThatCannotBeShownSaysWhyInTheInformationPopup) {
    skid::testing::TempDir dir;
    skid::FakeDevice device;
    Launch game(dir.Path(), device);
    game.Seconds(0.1);
    const struct {
        bool online;
        const char* wantBody;
    } cases[] = {{false, "PopupNoConnection.Body"}, {true, "PopupNoConnection.NoAdToShow"}};
    for (const auto& c : cases) {
        device.reachable = c.online;
        int failed = 0, rewarded = 0;
        // No frame is ticked between this call and the checks, so the popup and the failure
        // callback must both come from within the call, which must also see the change of
        // connection just made.
        QNCore::Tessam::ShowRewardAd(
            "upgrade_speed", [&] { ++rewarded; }, [&] { ++failed; });
        auto* popup = game.Popup<QNCore::UI::PopUpInfo>();
        ASSERT_NE(popup, nullptr) << c.wantBody;
        EXPECT_EQ(popup->GetBodyText(), Localised(c.wantBody));
        EXPECT_EQ(popup->GetGameObject().GetTransform().GetParent(),
                  &QNCore::Umbrella::Instance().Core().GetCanvas()->GetTransform())
            << "on the popup canvas, over every screen";
        EXPECT_EQ((std::pair{failed, rewarded}), (std::pair{1, 0})) << c.wantBody;
        // Thirty frames for the popup to come in before OK is pressed, and thirty more after it
        // for the popup to leave.
        game.Seconds(0.5);
        EXPECT_TRUE(game.Press("OkButton"));
        game.Seconds(0.5);
        EXPECT_EQ(game.Popup<QNCore::UI::PopUpInfo>(), nullptr) << "OK closes it";
    }
}

// The shipped assets with the settings' force-connection section switched on from the first boot.
std::filesystem::path AssetsAskingForAConnection(const std::filesystem::path& into) {
    // The edit is made on a copy, so the shipped settings stay as they are for the other tests.
    std::filesystem::copy(SKIDLINE_ASSETS_DIR, into, std::filesystem::copy_options::recursive);
    // The shipped server cache carries the shipped document, which a first boot reads over the
    // local copy: without it this copy's document is the one the game starts with.
    std::filesystem::remove_all(into / "cache");
    const std::filesystem::path settings = into / "settings" / "game_settings.json";
    std::stringstream text;
    text << std::ifstream(settings).rdbuf();
    // The pattern ends at the first closing brace, so it fits the section only while that holds no
    // nested object. The new values ask for the connection from boot 1 and set the session and
    // game counts to 0.
    const std::string asking = std::regex_replace(
        text.str(), std::regex(R"("forceConnectionSettings"\s*:\s*\{[^}]*\})"),
        R"("forceConnectionSettings": {"showAfterXBoots": 1, "showAfterXSessions": 0, "showAfterXGames": 0, "enabled": true})");
    // Catches a pattern that no longer matches, and also a settings file that could not be read:
    // in both cases the text comes back unchanged.
    EXPECT_NE(asking, text.str());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // game reads it.
    std::ofstream(settings) << asking;
    return into;
}

TEST(BootScene, OfflineTheConnectionGateHoldsThePlayerAtTheLogoUntilTheDeviceIsOnlineAgain) {
    skid::testing::TempDir dir;
    skid::FakeDevice device;
    // Set before the launch, so start-up itself already runs offline.
    device.reachable = false;
    Launch game(dir.Path() / "data", device, AssetsAskingForAConnection(dir.Path() / "assets"));
    // Made after the launch, so it records from here on, and destroyed before the game.
    QNCore::ScopedRecordingAnalytics analytics;
    game.Seconds(1.0);
    ASSERT_TRUE(game.Press(LogoScreenController::START_BUTTON));
    game.Seconds(0.1);
    // Used for this one check. Later checks search again, because the popup may have been
    // destroyed by then.
    auto* popup = game.Popup<QNCore::UI::PopUpForceConnection>();
    ASSERT_NE(popup, nullptr) << "the gate holds the player";
    EXPECT_NE(game.Logo(), nullptr);
    // The back press gets 300 frames to take effect, so a popup that closed with a delay would be
    // noticed too.
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    game.Seconds(5.0);
    EXPECT_NE(game.Popup<QNCore::UI::PopUpForceConnection>(), nullptr) << "back does not pass the gate";
    EXPECT_EQ(game.GamesStarted(), 0);
    const auto& events = analytics->Events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const auto& e) { return e.name == "no_internet_connection"; }));

    device.reachable = true;
    // No second press is made: within these 90 frames the gate must notice the connection, close
    // its popup and carry on with the launch it held up.
    game.Seconds(1.5);
    EXPECT_EQ(game.Popup<QNCore::UI::PopUpForceConnection>(), nullptr) << "online again: the popup goes";
    EXPECT_EQ(game.Screen(), ScreenID::GAMEPLAY_SCREEN) << "and the launch goes on into the first race";
    EXPECT_EQ(game.GamesStarted(), 1);
}

}  // namespace
}  // namespace QNScenes
