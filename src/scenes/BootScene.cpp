#include "scenes/BootScene.h"

#include "scenes/ConsentTemplates.h"
#include "services/gdpr/PopUpGDPR.h"

#include "boot/Bootstrap.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "progression/ProjectSaveDataInterface.h"
#include "scenes/ClientABTestDesign.h"
#include "scenes/ConsentTemplates.h"
#include "scenes/FrameworkPopupTemplates.h"
#include "scenes/GameScene.h"
#include "scenes/RatingTemplates.h"
#include "scenes/SoundDesigns.h"
#include "scenes/UILayout.h"
#include "server/ServerInterface.h"
#include "services/gdpr/PopUpGDPR.h"

#include <glm/glm.hpp>

#include <string>

namespace QNScenes {

namespace {
QNGameplay::ProjectSaveDataInterface s_projectSaveData;

// The start-failure screen, in canvas units of the 540 x 960 reference screen.
constexpr glm::vec2 FAILURE_REFERENCE_RESOLUTION{540.0f, 960.0f};
constexpr glm::vec2 FAILURE_TEXT_SIZE{500.0f, 600.0f};
constexpr int FAILURE_TITLE_FONT_SIZE = 30;
constexpr int FAILURE_REASON_FONT_SIZE = 20;
constexpr size_t FAILURE_TITLE_LINE_CHARACTERS = 30;
constexpr size_t FAILURE_REASON_LINE_CHARACTERS = 44;
constexpr glm::vec2 FAILURE_TITLE_POSITION{0.0f, 140.0f};
constexpr glm::vec2 FAILURE_REASON_POSITION{0.0f, -20.0f};
constexpr glm::vec4 FAILURE_TEXT_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};

// Breaks a text into lines of at most about `width` characters at its spaces (labels do not wrap).
std::string Wrapped(const std::string& text, size_t width) {
    std::string wrapped;
    size_t lineLength = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const size_t wordLength = end - start;
        if (lineLength > 0 && lineLength + 1 + wordLength > width) {
            wrapped += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped.append(text, start, wordLength);
        lineLength += wordLength;
        start = end + 1;
    }
    return wrapped;
}

// In place of the game when start-up refused to go on: the player reads why, and closes the window.
void BuildStartFailureScreen(skid::Scene& scene, const std::string& reason) {
    skid::GameObject* root = scene.CreateGameObject(START_FAILURE_OBJECT);
    root->AddComponent<skid::ui::Canvas>();
    root->AddComponent<skid::ui::CanvasScaler>()->SetReferenceResolution(FAILURE_REFERENCE_RESOLUTION);
    const struct {
        const char* name;
        std::string text;
        glm::vec2 position;
        int fontSize;
        size_t lineCharacters;
    } lines[] = {
        {"Title", Layout::Localised(QNCore::Bootstrap::START_FAILURE_TEXT), FAILURE_TITLE_POSITION,
         FAILURE_TITLE_FONT_SIZE, FAILURE_TITLE_LINE_CHARACTERS},
        {"Reason", QNCore::Tessam::GetLocalisedText(QNCore::Bootstrap::START_FAILURE_REASON_TEXT, {reason}),
         FAILURE_REASON_POSITION, FAILURE_REASON_FONT_SIZE, FAILURE_REASON_LINE_CHARACTERS},
    };
    for (const auto& line : lines) {
        skid::ui::Text* text = Layout::Label(*root, line.name, line.position, FAILURE_TEXT_SIZE,
                                             line.fontSize, FAILURE_TEXT_COLOUR);
        text->SetAlignment(skid::ui::TextAlignment::CENTER);
        text->SetText(Wrapped(line.text, line.lineCharacters));
    }
}
// The full-screen ad.
constexpr glm::vec4 AD_SHADE_COLOUR{0.06f, 0.07f, 0.12f, 1.0f};
constexpr glm::vec4 AD_PANEL_COLOUR{0.93f, 0.45f, 0.16f, 1.0f};
constexpr glm::vec4 AD_TEXT_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 AD_BUTTON_COLOUR{0.12f, 0.14f, 0.22f, 1.0f};
}  // namespace

skid::SimulatedAdSdk::Style AdScreenStyle() {
    skid::SimulatedAdSdk::Style style;
    style.shadeColour = AD_SHADE_COLOUR;
    style.panelColour = AD_PANEL_COLOUR;
    style.textColour = AD_TEXT_COLOUR;
    style.buttonColour = AD_BUTTON_COLOUR;
    style.interstitialTitle = Layout::Localised("Ad.Interstitial");
    style.rewardedTitle = Layout::Localised("Ad.RewardedVideo");
    style.closeLabel = Layout::Localised("Ad.Close");
    style.closeInFormat = Layout::Localised("Ad.CloseIn");
    style.rewardInFormat = Layout::Localised("Ad.RewardIn");
    return style;
}

void RegisterBootScene(skid::Resources& resources, const BootSceneSetup& setup) {
    // The core UI configuration names these; start-up hands them to the core UI and the gate.
    RegisterFrameworkPopupTemplates(resources);
    // The consent popup can open inside start-up, over a fresh install's first race.
    RegisterConsentTemplates(resources);
    // The star popup opens over the start screen, whichever the game's first screen is.
    RegisterRatingTemplates(resources);
    resources.RegisterScene(BOOT_SCENE, [setup](skid::Scene& scene) {
        QNCore::BootstrapConfig config;
        config.dataDirectory = setup.dataDirectory;
        config.assetsDirectory = setup.assetsDirectory;
        config.device = setup.device;
        config.saveDataInterface = &s_projectSaveData;
        config.server = setup.server;
        config.ads = setup.ads;
        config.analytics = setup.analytics;
        config.gdprPopupOpener = [](const std::string& popupTemplate, const QNGDPR::GDPRData& data,
                                    std::function<void()> closed) {
            auto* popup =
                QNCore::UI::PopUpBase::ShowPopup<QNGDPR::PopUpGDPR>(popupTemplate, std::move(closed));
            if (popup) popup->Configure(data);
            return popup != nullptr;
        };
        if (!config.ads.style) config.ads.style = AdScreenStyle;

        skid::GameObject* boot = scene.CreateGameObject(BOOTSTRAP_OBJECT);
        boot->SetActive(false);
        config.serverInterface = boot->AddComponent<QNServer::ServerInterface>(FORCE_UPGRADE_POPUP);
        config.serverInterface->SetClientAB(ClientABTestDesign::Asset());
        config.audioInterface = boot->AddComponent<QNAudio::AudioInterface>(
            BuildAudioInterfaceFields(scene.GetEngine().GetAudio()));
        config.gdprInterface = boot->AddComponent<ConsentDesign>();
        config.ratingInterface = boot->AddComponent<RatingDesign>();
        auto* bootstrap = boot->AddComponent<QNCore::Bootstrap>(std::move(config));
        boot->SetActive(true);
        if (!bootstrap->GetStartFailure().empty()) {
            BuildStartFailureScreen(scene, bootstrap->GetStartFailure());
            return;
        }
        // Switching the start-up object on has created every service: the game's objects, built
        // now, find them all from their first hook on.
        BuildGameObjects(scene, {setup.assetsDirectory});
    });
}

}  // namespace QNScenes
