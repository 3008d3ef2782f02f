/*
 * Registers the templates for the coin displays, upgrade buttons, press effect and two popups,
 * each with a function that fills in an empty root object. The three upgrade buttons share one
 * builder and differ by the upgrade's name, with the speed one also converting its value for
 * display. Their animation states live in two places: the Animator holds the curves and the
 * UIAnimator is told the state names, so a new state has to be added to both. The popup buttons
 * refer to their popup through an ObjectRef and do nothing once it is gone.
 */
#include "scenes/EconomyTemplates.h"

#include "core/Tessam.h"
#include "gameplay/UpgradeNames.h"
#include "platform/math/AnimationCurve.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UILayout.h"
#include "screens/AudioAutoButton.h"
#include "screens/BankDisplay.h"
#include "screens/CoinWidget.h"
#include "screens/OfflineEarningsPopUp.h"
#include "screens/PopupClearInterstitial.h"
#include "screens/UpgradeButton.h"
#include "ui/animation/UIAnimator.h"

#include <glm/glm.hpp>

#include <string_view>

namespace QNScenes {
namespace {

using Layout::Element;
using Layout::Label;
using Layout::Linear;
using Layout::Localised;

using skid::ui::AnimatedProperty;

// Designer values: canvas units of the 540 x 960 reference screen, colours linear RGBA.
constexpr glm::vec2 COIN_WIDGET_SIZE{220.0f, 64.0f};
constexpr glm::vec2 BANK_DISPLAY_SIZE{260.0f, 64.0f};
constexpr int COIN_FONT_SIZE = 40;
constexpr glm::vec4 COIN_TEXT_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr const char* COIN_WIDGET_PREFIX = "$";

constexpr glm::vec2 UPGRADE_BUTTON_SIZE{160.0f, 220.0f};
constexpr glm::vec4 UPGRADE_BUTTON_COLOUR{0.16f, 0.55f, 0.95f, 1.0f};
constexpr glm::vec4 HINT_ARROW_COLOUR{1.0f, 0.9f, 0.1f, 1.0f};
constexpr glm::vec2 HINT_ARROW_POSITION{0.0f, 140.0f};
constexpr glm::vec2 HINT_ARROW_SIZE{48.0f, 40.0f};
constexpr int HINT_ARROW_BARS = 8;
constexpr float PRESS_SCALE = 0.9f;
constexpr float PRESS_LENGTH = 0.15f;       // seconds
constexpr float VIDEO_PULSE_LENGTH = 0.8f;  // seconds a lap
constexpr float VIDEO_PULSE_SCALE = 1.06f;
constexpr float DISABLED_ALPHA = 0.5f;
constexpr float MAX_ALPHA = 0.8f;
// The press effect flashes inside its button (never over its neighbours), growing to fill it.
constexpr float PRESS_VFX_FROM_SCALE = 0.7f;
constexpr float PRESS_VFX_ALPHA = 0.6f;
// A refused tap: the button shakes sideways, canvas units over seconds.
constexpr float REFUSED_LENGTH = 0.35f;
constexpr float REFUSED_SHAKE = 12.0f;
// The speed upgrade's value is m/s; the player reads km/h, in whole numbers.
constexpr float SPEED_DISPLAY_SCALE = 3.6f;
constexpr const char* SPEED_DISPLAY_FORMAT = "#,##0";

constexpr glm::vec2 POPUP_PANEL_SIZE{460.0f, 520.0f};
constexpr glm::vec4 POPUP_PANEL_COLOUR{0.10f, 0.12f, 0.18f, 0.96f};
constexpr glm::vec4 POPUP_BUTTON_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec4 POPUP_SHADE_COLOUR{0.0f, 0.0f, 0.0f, 0.55f};
// An alpha of 0.01 can hardly be seen, yet the image is still there to take presses.
constexpr glm::vec4 CLEAR_COVER_COLOUR{0.0f, 0.0f, 0.0f, 0.01f};
constexpr float POPUP_INTRO_LENGTH = 0.25f;  // seconds
constexpr float POPUP_OUTRO_LENGTH = 0.2f;

skid::ui::Button* ButtonWithImage(skid::GameObject& object, const glm::vec4& colour) {
    object.AddComponent<skid::ui::Image>()->SetColor(colour);
    return object.AddComponent<skid::ui::Button>();
}

// Gives the same value at both ends, for states that are a fixed pose and not a movement.
skid::AnimationCurve Hold(float value) {
    return skid::AnimationCurve::Linear({{0.0f, value}, {1.0f, value}});
}

// Fills the Animator with the button's states and then lists their names with the UIAnimator. The
// names come from UpgradeButton, so the states match what that class refers to.
void AddUpgradeButtonStates(skid::GameObject& root, QNCore::UI::UIAnimator& uiAnimator) {
    auto* animator = root.AddComponent<skid::ui::Animator>();
    using Button = QNGameplay::UpgradeButton;
    // The empty path stands for the button itself. Both axes get the same curve, so the button
    // keeps its proportions.
    const auto scale = [](skid::AnimationCurve curve) {
        return std::vector<skid::ui::AnimationTrack>{{"", AnimatedProperty::SCALE_X, curve},
                                                     {"", AnimatedProperty::SCALE_Y, curve}};
    };
    animator->AddState({.name = Button::ANIM_DEFAULT, .length = 0.0f, .tracks = scale(Hold(1.0f))});
    animator->AddState({.name = Button::ANIM_DISABLED,
                        .length = 0.0f,
                        .tracks = {{"", AnimatedProperty::GRAPHIC_ALPHA, Hold(DISABLED_ALPHA)}}});
    animator->AddState({.name = Button::ANIM_MAX,
                        .length = 0.0f,
                        .tracks = {{"", AnimatedProperty::GRAPHIC_ALPHA, Hold(MAX_ALPHA)}}});
    // Rises from 1 to 1.06 at 0.4 s and is back at 1 at 0.8 s. Start and end are equal, so the
    // loop runs on without a jump.
    animator->AddState(
        {.name = Button::ANIM_VIDEO_REWARD,
         .length = VIDEO_PULSE_LENGTH,
         .loop = true,
         .tracks = scale(skid::AnimationCurve::Linear(
             {{0.0f, 1.0f}, {VIDEO_PULSE_LENGTH * 0.5f, VIDEO_PULSE_SCALE}, {VIDEO_PULSE_LENGTH, 1.0f}}))});
    // Jumps to 0.9 at once and grows back to full size over 0.15 s.
    animator->AddState({.name = Button::ANIM_PRESS,
                        .length = PRESS_LENGTH,
                        .tracks = scale(Linear(PRESS_SCALE, 1.0f, PRESS_LENGTH))});
    // Splits the shake into six equal steps of about 0.058 s. The offsets run -12, 12, -7.2, 7.2,
    // -3.6 and 0, so the swing dies away and the button ends where it started.
    const float step = REFUSED_LENGTH / 6.0f;
    animator->AddState({.name = Button::ANIM_REFUSED,
                        .length = REFUSED_LENGTH,
                        .tracks = {{"", AnimatedProperty::POSITION_X,
                                    skid::AnimationCurve::Linear({{0.0f, 0.0f},
                                                                  {step, -REFUSED_SHAKE},
                                                                  {step * 2.0f, REFUSED_SHAKE},
                                                                  {step * 3.0f, -REFUSED_SHAKE * 0.6f},
                                                                  {step * 4.0f, REFUSED_SHAKE * 0.6f},
                                                                  {step * 5.0f, -REFUSED_SHAKE * 0.3f},
                                                                  {REFUSED_LENGTH, 0.0f}})}}});
    animator->SetDefaultState(Button::ANIM_DEFAULT);
    // The refused state is left out of this list because it is added below with a setting of its
    // own.
    for (const char* state : {Button::ANIM_DEFAULT, Button::ANIM_DISABLED, Button::ANIM_MAX,
                              Button::ANIM_VIDEO_REWARD, Button::ANIM_PRESS})
        uiAnimator.AddState(state);
    // The shake starts from wherever the screen placed the button.
    uiAnimator.AddState(
        QNCore::UI::UIAnimState{.animationName = Button::ANIM_REFUSED, .isPositionRelative = true});
}

// Builds one upgrade button around the given upgrade name. The animators, labels and arrow come
// first and the UpgradeButton component last, because it is configured with all of them.
void BuildUpgradeButton(skid::GameObject& root, const char* upgradeName) {
    root.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(UPGRADE_BUTTON_SIZE);
    skid::ui::Button* button = ButtonWithImage(root, UPGRADE_BUTTON_COLOUR);
    root.SetTag(QNUserInterface::AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG);  // it sounds on its own
    auto* uiAnimator = root.AddComponent<QNCore::UI::UIAnimator>();
    AddUpgradeButtonStates(root, *uiAnimator);

    QNGameplay::UpgradeButton::Fields fields;
    fields.type = upgradeName;
    fields.name = Label(root, "Name", {0.0f, 80.0f}, {150.0f, 40.0f}, 26);
    fields.value = Label(root, "Value", {0.0f, 30.0f}, {150.0f, 40.0f}, 30);
    fields.level = Label(root, "Level", {0.0f, -20.0f}, {150.0f, 36.0f}, 22);
    fields.cost = Label(root, "Cost", {0.0f, -75.0f}, {150.0f, 44.0f}, 32, COIN_TEXT_COLOUR);
    fields.button = button;
    // A downward arrow over the button, drawn as a stack of bars narrowing to its point.
    skid::GameObject* arrow = Element(root, "HintArrow", HINT_ARROW_POSITION, HINT_ARROW_SIZE);
    // Each bar is 40 / 8 = 5 units high. The first is 48 wide at y = 17.5 and the last is 6 wide
    // at y = -17.5, so the stack fills the arrow's box exactly and narrows downwards. The count is
    // converted to float before the division, which keeps the widths from being rounded.
    for (int bar = 0; bar < HINT_ARROW_BARS; ++bar) {
        const float height = HINT_ARROW_SIZE.y / HINT_ARROW_BARS;
        const float width = HINT_ARROW_SIZE.x * static_cast<float>(HINT_ARROW_BARS - bar) / HINT_ARROW_BARS;
        const float y = HINT_ARROW_SIZE.y * 0.5f - height * (static_cast<float>(bar) + 0.5f);
        Element(*arrow, "Bar", {0.0f, y}, {width, height})
            ->AddComponent<skid::ui::Image>()
            ->SetColor(HINT_ARROW_COLOUR);
    }
    // Hidden from the start; the component gets the object through its fields and can show it.
    arrow->SetActive(false);
    fields.ftueUpgradeArrow = arrow;
    fields.uiAnimator = uiAnimator;
    // This is a template name and not an object, so the effect has to be registered under the same
    // name, as RegisterEconomyTemplates does.
    fields.onPressVFX = UPGRADE_PRESS_VFX_TEMPLATE;
    fields.levelString = "UpgradeButtons.Level";
    // Wrapping the name in a string_view compares the characters; comparing two plain pointers
    // would only compare addresses. Speed alone is converted, so 12.5 m/s reads as 45, while the
    // other upgrades keep the default scale and format.
    if (std::string_view(upgradeName) == QNGameplay::UpgradeNames::UPGRADE_SPEED) {
        fields.valueScale = SPEED_DISPLAY_SCALE;
        fields.valueNumberFormat = SPEED_DISPLAY_FORMAT;
    }
    root.AddComponent<QNGameplay::UpgradeButton>()->Configure(fields);
}

// A white flash of the button's size that grows and fades out once.
void BuildPressVFX(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(UPGRADE_BUTTON_SIZE);
    auto* image = root.AddComponent<skid::ui::Image>();
    image->SetColor(glm::vec4(1.0f, 1.0f, 1.0f, PRESS_VFX_ALPHA));
    // The effect covers the button it flashes on, so without this it could take the next tap meant
    // for the button.
    image->SetRaycastTarget(false);
    auto* animator = root.AddComponent<skid::ui::Animator>();
    // Taken from the button's own constant, so the fade reaches zero just as that time runs out,
    // even if the constant is changed.
    const float life = QNGameplay::UpgradeButton::VFX_PRESS_SPAWN_TIME;
    // The flash grows from 0.7 to full size in the first 40% of its life and then holds, while the
    // fade runs the whole time. When it reaches full size its alpha has dropped from 0.6 to 0.36.
    const float grown = life * 0.4f;
    const auto grow =
        skid::AnimationCurve::Linear({{0.0f, PRESS_VFX_FROM_SCALE}, {grown, 1.0f}, {life, 1.0f}});
    animator->AddState(
        {.name = "Burst",
         .length = life,
         .tracks = {{"", AnimatedProperty::SCALE_X, grow},
                    {"", AnimatedProperty::SCALE_Y, grow},
                    {"", AnimatedProperty::GRAPHIC_ALPHA, Linear(PRESS_VFX_ALPHA, 0.0f, life)}}});
    animator->SetDefaultState("Burst");
}

// Builds the popup that shows what was earned offline. The title, body and button texts are set
// here, while the amount's label goes to the popup empty, for it to fill in.
void BuildOfflineEarningsPopUp(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    // Over the whole screen, so no press reaches the screen under the popup.
    root.AddComponent<skid::ui::Image>()->SetColor(POPUP_SHADE_COLOUR);
    auto* popup = root.AddComponent<QNGameplay::OfflineEarningsPopUp>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, POPUP_PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(POPUP_PANEL_COLOUR);
    Label(*panel, "Title", {0.0f, 200.0f}, {420.0f, 60.0f}, 44)->SetText(Localised("OfflineEarnings.Title"));
    Label(*panel, "Body", {0.0f, 110.0f}, {420.0f, 80.0f}, 26)->SetText(Localised("OfflineEarnings.Body"));
    popup->SetAmountText(Label(*panel, "Amount", {0.0f, 0.0f}, {420.0f, 90.0f}, 72, COIN_TEXT_COLOUR));
    skid::GameObject* collect = Element(*panel, "ContinueButton", {0.0f, -180.0f}, {260.0f, 90.0f});
    // The listener keeps this reference and checks it at each press, so a press after the popup is
    // destroyed has no effect.
    skid::ObjectRef<QNGameplay::OfflineEarningsPopUp> self(popup);
    ButtonWithImage(*collect, POPUP_BUTTON_COLOUR)->AddListener([self] {
        if (auto* live = self.Get()) live->OnContinueButtonPressed();
    });
    Label(*collect, "Label", {0.0f, 0.0f}, {240.0f, 70.0f}, 36)
        ->SetText(Localised("OfflineEarnings.Collect"));
    // The panel grows in; the shade stays whole from the first frame.
    Layout::AddPopupScaleStates(root, "Panel", 0.8f, POPUP_INTRO_LENGTH, POPUP_OUTRO_LENGTH);
}

void BuildPopupClearInterstitial(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    // Nearly clear: it only keeps taps away from the screen under the ad.
    root.AddComponent<skid::ui::Image>()->SetColor(CLEAR_COVER_COLOUR);
    auto* popup = root.AddComponent<QNGameplay::PopupClearInterstitial>();
    // The 80-unit square is centred at (220, 430) on a screen that reaches 270 to the side and 480
    // up, which leaves 10 units to the right and top edges.
    skid::GameObject* close = Element(root, "CloseButton", {220.0f, 430.0f}, {80.0f, 80.0f});
    skid::ObjectRef<QNGameplay::PopupClearInterstitial> self(popup);
    // Uses the same nearly clear colour as the cover, so the button does not stand out in its
    // corner.
    ButtonWithImage(*close, CLEAR_COVER_COLOUR)->AddListener([self] {
        if (auto* live = self.Get()) live->OnCloseButtonPressed();
    });
}

}  // namespace

// Has to run before a scene asks for one of these names. The builders capture nothing, so each can
// be run any number of times.
void RegisterEconomyTemplates(skid::Resources& resources) {
    resources.RegisterTemplate(COIN_WIDGET_TEMPLATE, [](skid::GameObject& root) {
        root.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(COIN_WIDGET_SIZE);
        auto* widget = root.AddComponent<QNGameplay::CoinWidget>();
        widget->SetText(
            Label(root, "Amount", {0.0f, 0.0f}, COIN_WIDGET_SIZE, COIN_FONT_SIZE, COIN_TEXT_COLOUR));
        widget->SetCurrency(COIN_WIDGET_PREFIX, "");
    });
    resources.RegisterTemplate(BANK_DISPLAY_TEMPLATE, [](skid::GameObject& root) {
        root.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(BANK_DISPLAY_SIZE);
        auto* display = root.AddComponent<QNGameplay::BankDisplay>();
        display->SetText(
            Label(root, "Amount", {0.0f, 0.0f}, BANK_DISPLAY_SIZE, COIN_FONT_SIZE, COIN_TEXT_COLOUR));
        display->SetDecreaseOverTime(true);
    });
    // A builder receives only the root object, so a small function for each button supplies the
    // upgrade's name.
    resources.RegisterTemplate(UPGRADE_BUTTON_SPEED_TEMPLATE, [](skid::GameObject& root) {
        BuildUpgradeButton(root, QNGameplay::UpgradeNames::UPGRADE_SPEED);
    });
    resources.RegisterTemplate(UPGRADE_BUTTON_OFFLINE_TEMPLATE, [](skid::GameObject& root) {
        BuildUpgradeButton(root, QNGameplay::UpgradeNames::UPGRADE_OFFLINE_EARNINGS);
    });
    resources.RegisterTemplate(UPGRADE_BUTTON_BONUS_TEMPLATE, [](skid::GameObject& root) {
        BuildUpgradeButton(root, QNGameplay::UpgradeNames::UPGRADE_BONUS_COINS);
    });
    resources.RegisterTemplate(UPGRADE_PRESS_VFX_TEMPLATE, BuildPressVFX);
    // The popups are registered under names that their own classes declare, so the two sides
    // cannot drift apart.
    resources.RegisterTemplate(QNGameplay::OfflineEarningsPopUp::RESOURCE_NAME, BuildOfflineEarningsPopUp);
    resources.RegisterTemplate(QNGameplay::PopupClearInterstitial::RESOURCE_NAME,
                               BuildPopupClearInterstitial);
}

}  // namespace QNScenes
