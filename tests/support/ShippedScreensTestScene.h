#pragma once

// The shipped screen templates on a root canvas, with the shipped settings and texts, save data, the
// economy and a race controller, for tests of the screens as the game builds them. Frames are 0.02 s
// of real time; the canvas is the 540 x 960 reference screen in pixels.

#include "platform/storage/Files.h"
#include "platform/ui/Canvas.h"
#include "progression/CarUnlockManager.h"
#include "progression/SimpleBank.h"
#include "race/GameController.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EconomyTemplates.h"
#include "scenes/ScreenTemplates.h"
#include "services/localisation/TextManager.h"
#include "support/GameSoundsForTests.h"
#include "support/ProgressionTestScene.h"
#include "ui/screens/ScreenManager.h"

#include <string>

namespace QNScenes::testing {

class ShippedScreensTestScene : public QNGameplay::testing::ProgressionTestScene {
protected:
    ShippedScreensTestScene() : m_files(SKIDLINE_ASSETS_DIR), m_texts(m_files) {
        m_texts.Initialise("en");
        QNCore::Umbrella& umbrella = QNCore::Umbrella::Instance();
        umbrella.InitialiseLocalisationUmbrella(&m_texts);
        umbrella.InitialiseAudioUmbrella(&m_audio);
        m_player = &skid::testing::InstallGameSounds(m_engine.GetScene());
        m_ads = skid::testing::FakeAds::Empty();
        umbrella.InitialiseAdsUmbrella(&m_ads);
        skid::Resources& resources = m_engine.GetResources();
        RegisterEconomyTemplates(resources);
        RegisterCarUnlockTemplates(resources);
        RegisterScreenTemplates(resources);
        auto* canvas = m_engine.GetScene().CreateGameObject("Canvas")->AddComponent<skid::ui::Canvas>();
        UI::ScreenManager::Instance()->SetRootCanvas(canvas);
        QNGameplay::SimpleBank::Instance();
        CreateCarUnlockManager(m_engine.GetScene());
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) m_engine.Tick(0.02);
    }
    // The object at `path` under the current screen.
    skid::GameObject* OnScreen(const std::string& path) const {
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        skid::Transform* found = screen ? screen->GetTransform().Find(path) : nullptr;
        return found ? &found->GetGameObject() : nullptr;
    }

    skid::Files m_files;
    QNLocalisation::TextManager m_texts;
    QNCore::RecordingAudio m_audio;
    QNGameplay::CWSoundManager* m_player = nullptr;  // the race's sounds
};

}  // namespace QNScenes::testing
