#include "scenes/FrameworkPopupTemplates.h"

#include "core/umbrella/Umbrella.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/BootScene.h"
#include "scenes/UILayout.h"
#include "screens/UITextLookup.h"
#include "settings/GameSettings.h"
#include "ui/popups/CoreUI.h"
#include "ui/popups/PopUpForceConnection.h"
#include "ui/popups/PopUpInfo.h"
#include "ui/popups/PopupForceUpgrade.h"

#include <glm/glm.hpp>

#include <string>

namespace QNScenes {
namespace {

using Layout::Element;
using Layout::Label;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
// Over the whole screen: it dims what is under the popup and keeps presses away from it.
constexpr glm::vec4 SHADE_COLOUR{0.0f, 0.0f, 0.0f, 0.55f};
constexpr glm::vec2 PANEL_SIZE{460.0f, 420.0f};
constexpr glm::vec4 PANEL_COLOUR{0.10f, 0.12f, 0.18f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec4 BUTTON_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec2 BUTTON_SIZE{240.0f, 90.0f};
constexpr float INTRO_FROM_SCALE = 0.8f;
constexpr float INTRO_LENGTH = 0.25f;
constexpr float OUTRO_LENGTH = 0.2f;
}  // namespace Design

// A label that shows the player's-language text of `key`.
skid::ui::Text* LocalisedLabel(skid::GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size,
                               int fontSize, const char* key, const glm::vec4& colour = glm::vec4(1.0f)) {
    skid::ui::Text* text = Label(parent, name, position, size, fontSize, colour);
    text->GetGameObject().AddComponent<QNGameplay::UITextLookup>()->SetText(key);
    return text;
}

// The shade over the screen and the panel the popup's content sits on.
skid::GameObject* ShadeAndPanel(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    root.AddComponent<skid::ui::Image>()->SetColor(Design::SHADE_COLOUR);
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PANEL_COLOUR);
    return panel;
}

void BuildInfoPopup(skid::GameObject& root) {
    skid::GameObject* panel = ShadeAndPanel(root);
    auto* popup = root.AddComponent<QNCore::UI::PopUpInfo>();
    LocalisedLabel(*panel, "Title", {0.0f, 140.0f}, {420.0f, 70.0f}, 52, "PopupInfo.Title",
                   Design::TITLE_COLOUR);
    // Its own text is the no-connection message; a caller may give another.
    popup->SetBodyTextField(
        LocalisedLabel(*panel, "Body", {0.0f, 20.0f}, {400.0f, 140.0f}, 30, "PopupNoConnection.Body"));
    skid::GameObject* ok = Element(*panel, "OkButton", {0.0f, -130.0f}, Design::BUTTON_SIZE);
    ok->AddComponent<skid::ui::Image>()->SetColor(Design::BUTTON_COLOUR);
    skid::ObjectRef<QNCore::UI::PopUpInfo> self(popup);
    ok->AddComponent<skid::ui::Button>()->AddListener([self] {
        if (auto* live = self.Get()) live->OnClosedPopUpPressed();
    });
    LocalisedLabel(*ok, "Label", {0.0f, 0.0f}, {220.0f, 70.0f}, 40, "Generic.Ok");
    Layout::AddPopupScaleStates(root, "Panel", Design::INTRO_FROM_SCALE, Design::INTRO_LENGTH,
                                Design::OUTRO_LENGTH);
}

// No button: the connection gate closes it as soon as the device is online again.
void BuildForceConnectionPopup(skid::GameObject& root) {
    skid::GameObject* panel = ShadeAndPanel(root);
    root.AddComponent<QNCore::UI::PopUpForceConnection>();
    LocalisedLabel(*panel, "Title", {0.0f, 100.0f}, {420.0f, 70.0f}, 48, "PopupForceConnection.Title",
                   Design::TITLE_COLOUR);
    LocalisedLabel(*panel, "Body", {0.0f, -40.0f}, {400.0f, 140.0f}, 30, "PopupForceConnection.Body");
    Layout::AddPopupScaleStates(root, "Panel", Design::INTRO_FROM_SCALE, Design::INTRO_LENGTH,
                                Design::OUTRO_LENGTH);
}

// The store page of the game settings' links, as they stand when asked; empty while there are none.
std::string StoreLink() {
    const auto settings = QNCore::Umbrella::Instance().GameSettings().GetGameSettings();
    return settings && settings->links ? settings->links->appstoreAndroidURL : std::string();
}

// No way out: the upgrade button opens the store and the popup stays, as this version may talk to
// the server no more.
void BuildForceUpgradePopup(skid::GameObject& root) {
    skid::GameObject* panel = ShadeAndPanel(root);
    auto* popup = root.AddComponent<QNCore::UI::PopupForceUpgrade>();
    popup->SetStoreLinkSource(StoreLink);
    LocalisedLabel(*panel, "Title", {0.0f, 140.0f}, {420.0f, 70.0f}, 48, "PopupForceUpgrade.Title",
                   Design::TITLE_COLOUR);
    LocalisedLabel(*panel, "Body", {0.0f, 20.0f}, {400.0f, 140.0f}, 30, "PopupForceUpgrade.Body");
    skid::GameObject* upgrade = Element(*panel, "UpgradeButton", {0.0f, -130.0f}, Design::BUTTON_SIZE);
    upgrade->AddComponent<skid::ui::Image>()->SetColor(Design::BUTTON_COLOUR);
    skid::ObjectRef<QNCore::UI::PopupForceUpgrade> self(popup);
    upgrade->AddComponent<skid::ui::Button>()->AddListener([self] {
        if (auto* live = self.Get()) live->OnUpgradePressed();
    });
    LocalisedLabel(*upgrade, "Label", {0.0f, 0.0f}, {220.0f, 70.0f}, 40, "PopupForceUpgrade.Upgrade");
    Layout::AddPopupScaleStates(root, "Panel", Design::INTRO_FROM_SCALE, Design::INTRO_LENGTH,
                                Design::OUTRO_LENGTH);
}

}  // namespace

void RegisterFrameworkPopupTemplates(skid::Resources& resources) {
    const QNCore::UI::CoreUIInterface names;
    resources.RegisterTemplate(names.infoPopupTemplate, BuildInfoPopup);
    resources.RegisterTemplate(names.forcedConnectionPopupTemplate, BuildForceConnectionPopup);
    resources.RegisterTemplate(FORCE_UPGRADE_POPUP, BuildForceUpgradePopup);
}

}  // namespace QNScenes
