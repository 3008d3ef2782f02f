/*
 * Builds the settings popup's object tree in code and puts the settings button and music toggle on
 * the start screen. RegisterSettingsTemplates hands BuildPopUpSettings to the resources under the
 * popup's resource name, while AddSettingsControls adds straight to the screen it is given. In
 * both, a press goes from a Button listener through an ObjectRef to a handler on a popup or widget
 * component, and does nothing once that component is gone. Child names matter here: the animation
 * tracks and the scale states find their targets by the names given to Element.
 */
#include "scenes/SettingsTemplates.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UILayout.h"
#include "screens/AudioAutoButton.h"
#include "screens/PopUpSettings.h"
#include "screens/SettingsButton.h"
#include "screens/SoundToggleWidget.h"

#include <functional>

namespace QNScenes {

namespace {
using namespace Layout;
using QNUserInterface::PopUpSettings;
using skid::ui::AnimatedProperty;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
constexpr glm::vec4 COVER_COLOUR{0.0f, 0.0f, 0.0f, 0.55f};
constexpr glm::vec2 PANEL_SIZE{460.0f, 560.0f};
constexpr glm::vec4 PANEL_COLOUR{0.12f, 0.14f, 0.22f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec2 TITLE_POSITION{0.0f, 220.0f};
constexpr float ROW_LABEL_X = -90.0f;
constexpr float ROW_TOGGLE_X = 120.0f;
// The two switch rows sit 100 units apart, and each row's label and switch share one of these
// heights.
constexpr float SOUND_ROW_Y = 110.0f;
constexpr float HAPTIC_ROW_Y = 10.0f;
constexpr glm::vec2 TOGGLE_SIZE{120.0f, 56.0f};
constexpr glm::vec2 KNOB_SIZE{48.0f, 48.0f};
// The knob is 48 wide, so at 30 its edge reaches 30 + 24 = 54 of the track's half width of 60,
// which leaves a 6 unit rim. Changing the track or knob size means working this out again.
constexpr float KNOB_TRAVEL = 30.0f;  // either side of the middle
constexpr float SLIDE_LENGTH = 0.15f;
constexpr glm::vec4 TRACK_COLOUR{0.30f, 0.32f, 0.40f, 1.0f};
constexpr glm::vec4 KNOB_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec2 WIDE_BUTTON_SIZE{360.0f, 76.0f};
constexpr glm::vec2 FEEDBACK_POSITION{0.0f, -95.0f};
constexpr glm::vec2 PRIVACY_POSITION{0.0f, -185.0f};
constexpr glm::vec4 WIDE_BUTTON_COLOUR{0.25f, 0.45f, 0.85f, 1.0f};
// Sits on the panel's upper right corner: 200 + 32 = 232 against a half width of 230, and 250 + 32
// = 282 against a half height of 280.
constexpr glm::vec2 CLOSE_POSITION{200.0f, 250.0f};
constexpr glm::vec2 CLOSE_SIZE{64.0f, 64.0f};
constexpr glm::vec4 CLOSE_COLOUR{0.85f, 0.25f, 0.25f, 1.0f};
constexpr int ROW_FONT_SIZE = 36;
constexpr int BUTTON_FONT_SIZE = 32;
constexpr float INTRO = 0.2f;
constexpr float OUTRO = 0.15f;

// The start screen's controls, on its top band, left of the title.
constexpr glm::vec2 SETTINGS_BUTTON_POSITION{-195.0f, 420.0f};
// Mirrors the settings button across the middle. With the 130 unit width its outer edge is at 195
// + 65 = 260, 10 units inside the 270 of the reference screen's half width.
constexpr glm::vec2 MUSIC_TOGGLE_POSITION{195.0f, 420.0f};
constexpr glm::vec2 SMALL_BUTTON_SIZE{130.0f, 64.0f};
constexpr glm::vec4 SMALL_BUTTON_COLOUR{0.25f, 0.28f, 0.38f, 1.0f};
constexpr glm::vec4 MUSIC_ON_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec4 MUSIC_OFF_COLOUR{0.55f, 0.55f, 0.60f, 1.0f};
}  // namespace Design

// A control that plays a sound of its own: no automatic click on it.
void OwnSound(skid::GameObject& object) {
    object.SetTag(QNUserInterface::AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG);
}

// Returns the object and not its Button, so callers that need the component fetch it with
// GetComponent. The key goes through Localised, so it must be a text key and not the caption
// itself.
skid::GameObject* WideButton(skid::GameObject& parent, const char* name, glm::vec2 position, const char* key,
                             std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, Design::WIDE_BUTTON_SIZE);
    object->AddComponent<skid::ui::Image>()->SetColor(Design::WIDE_BUTTON_COLOUR);
    object->AddComponent<skid::ui::Button>()->AddListener(std::move(pressed));
    Label(*object, "Caption", {0.0f, 0.0f}, Design::WIDE_BUTTON_SIZE, Design::BUTTON_FONT_SIZE)
        ->SetText(Localised(key));
    OwnSound(*object);
    return object;
}

// A switch: a track with a knob that rests left (off) or right (on) and slides between them.
skid::ui::Animator* Toggle(skid::GameObject& parent, const char* name, glm::vec2 position,
                           std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, Design::TOGGLE_SIZE);
    object->AddComponent<skid::ui::Image>()->SetColor(Design::TRACK_COLOUR);
    object->AddComponent<skid::ui::Button>()->AddListener(std::move(pressed));
    OwnSound(*object);
    // The knob starts at the on position with full alpha, the same pose as ANIM_ON, and stays
    // there until a state is played. Its name must match the "Knob" in the tracks below.
    skid::GameObject* knob = Element(*object, "Knob", {Design::KNOB_TRAVEL, 0.0f}, Design::KNOB_SIZE);
    knob->AddComponent<skid::ui::Image>()->SetColor(Design::KNOB_COLOUR);
    auto* animator = object->AddComponent<skid::ui::Animator>();
    const float on = Design::KNOB_TRAVEL, off = -Design::KNOB_TRAVEL;
    // The two resting states have equal ends and no length, so they set a pose at once; the two
    // slides join those poses over SLIDE_LENGTH. A slide must end on the values of its resting
    // state, or the knob would jump when one follows the other. ANIM_SLIDE_OFF, for example, goes
    // from x 30 to -30 and from alpha 1 to 0.35, which is the pose of ANIM_OFF.
    const struct {
        const char* state;
        float from, to, alphaFrom, alphaTo, length;
    } states[] = {
        {PopUpSettings::ANIM_ON, on, on, 1.0f, 1.0f, 0.0f},
        {PopUpSettings::ANIM_OFF, off, off, 0.35f, 0.35f, 0.0f},
        {PopUpSettings::ANIM_SLIDE_ON, off, on, 0.35f, 1.0f, Design::SLIDE_LENGTH},
        {PopUpSettings::ANIM_SLIDE_OFF, on, off, 1.0f, 0.35f, Design::SLIDE_LENGTH},
    };
    // Each state drives both position and alpha, so the pose it leaves doesn't depend on the state
    // played before it.
    for (const auto& s : states)
        animator->AddState({.name = s.state,
                            .length = s.length,
                            .tracks = {{"Knob", AnimatedProperty::POSITION_X, Linear(s.from, s.to, s.length)},
                                       {"Knob", AnimatedProperty::GRAPHIC_ALPHA,
                                        Linear(s.alphaFrom, s.alphaTo, s.length)}}});
    return animator;
}

// Wraps a popup method as a button listener. The lambda holds an ObjectRef and not the raw
// pointer, because the listener is stored in a button and may be called when the popup no longer
// exists. Method is a template parameter so that a member function pointer can be passed as it is;
// its return value, if it has one, is dropped.
template <typename Method>
std::function<void()> Call(PopUpSettings* popup, Method method) {
    skid::ObjectRef<PopUpSettings> self(popup);
    return [self, method] {
        if (PopUpSettings* live = self.Get()) (live->*method)();
    };
}

// The popup component is added before the controls because their listeners need its pointer, and
// it gets its fields last, once the controls they point to exist.
void BuildPopUpSettings(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    root.AddComponent<skid::ui::Image>()->SetColor(Design::COVER_COLOUR);
    auto* popup = root.AddComponent<PopUpSettings>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PANEL_COLOUR);
    Label(*panel, "Title", Design::TITLE_POSITION, {380.0f, 70.0f}, 56, Design::TITLE_COLOUR)
        ->SetText(Localised("SettingsScreen.Title"));

    PopUpSettings::Fields fields;
    Label(*panel, "SoundLabel", {Design::ROW_LABEL_X, Design::SOUND_ROW_Y}, {220.0f, 60.0f},
          Design::ROW_FONT_SIZE)
        ->SetText(Localised("SettingsScreen.Sound"));
    fields.soundToggle =
        Toggle(*panel, PopUpSettings::SOUND_TOGGLE, {Design::ROW_TOGGLE_X, Design::SOUND_ROW_Y},
               Call(popup, &PopUpSettings::OnSoundTogglePressed));
    // The haptic row has an object of its own, so the popup can treat label and switch as one
    // through hapticToggleGroup. The group carries the row's height, which is why its children sit
    // at y 0 and not at HAPTIC_ROW_Y.
    skid::GameObject* group = Element(*panel, PopUpSettings::HAPTIC_TOGGLE_GROUP,
                                      {0.0f, Design::HAPTIC_ROW_Y}, {Design::PANEL_SIZE.x, 70.0f});
    Label(*group, "HapticLabel", {Design::ROW_LABEL_X, 0.0f}, {220.0f, 60.0f}, Design::ROW_FONT_SIZE)
        ->SetText(Localised("SettingsScreen.Haptics"));
    fields.hapticToggle = Toggle(*group, PopUpSettings::HAPTIC_TOGGLE, {Design::ROW_TOGGLE_X, 0.0f},
                                 Call(popup, &PopUpSettings::OnHapticTogglePressed));
    fields.hapticToggleGroup = group;
    fields.feedbackButton = WideButton(*panel, PopUpSettings::FEEDBACK_BUTTON, Design::FEEDBACK_POSITION,
                                       "SettingsScreen.Contact", Call(popup, &PopUpSettings::OnEmailPressed))
                                ->GetComponent<skid::ui::Button>();
    fields.privacyPolicyButton =
        WideButton(*panel, PopUpSettings::PRIVACY_POLICY_BUTTON, Design::PRIVACY_POSITION,
                   "SettingsScreen.PrivacyPolicy", Call(popup, &PopUpSettings::OnPrivacyPolicyPressed))
            ->GetComponent<skid::ui::Button>();
    skid::GameObject* close =
        Element(*panel, PopUpSettings::CLOSE_BUTTON, Design::CLOSE_POSITION, Design::CLOSE_SIZE);
    close->AddComponent<skid::ui::Image>()->SetColor(Design::CLOSE_COLOUR);
    close->AddComponent<skid::ui::Button>()->AddListener(Call(popup, &PopUpSettings::OnClosePressed));
    Label(*close, "Caption", {0.0f, 0.0f}, Design::CLOSE_SIZE, 40)->SetText("X");
    OwnSound(*close);
    // Must follow the last assignment to fields: it hands over the two animators, the haptic group
    // and the two wide buttons together. The close button isn't among them, since its listener is
    // all the wiring it gets here.
    popup->SetFields(fields);
    // "Panel" is the child made above, so the scale states leave the cover at the root out of the
    // scaling.
    AddPopupScaleStates(root, "Panel", 0.85f, Design::INTRO, Design::OUTRO);
}
}  // namespace

// Has to run before the popup is first asked for by its resource name.
void RegisterSettingsTemplates(skid::Resources& resources) {
    resources.RegisterTemplate(PopUpSettings::RESOURCE_NAME, BuildPopUpSettings);
}

void AddSettingsControls(skid::GameObject& startScreen) {
    skid::GameObject* settings =
        Element(startScreen, "SettingsButton", Design::SETTINGS_BUTTON_POSITION, Design::SMALL_BUTTON_SIZE);
    settings->AddComponent<skid::ui::Image>()->SetColor(Design::SMALL_BUTTON_COLOUR);
    auto* opener = settings->AddComponent<QNUserInterface::SettingsButton>();
    // The listener captures this reference by value, so a press after the SettingsButton is gone
    // is ignored.
    skid::ObjectRef<QNUserInterface::SettingsButton> openerRef(opener);
    settings->AddComponent<skid::ui::Button>()->AddListener([openerRef] {
        if (auto* live = openerRef.Get()) live->OnPress();
    });
    Label(*settings, "Caption", {0.0f, 0.0f}, Design::SMALL_BUTTON_SIZE, 22)
        ->SetText(Localised("StartScreen.Settings"));
    OwnSound(*settings);  // the popup sounds as it opens

    skid::GameObject* music =
        Element(startScreen, "SoundToggleWidget", Design::MUSIC_TOGGLE_POSITION, Design::SMALL_BUTTON_SIZE);
    music->AddComponent<skid::ui::Image>()->SetColor(Design::SMALL_BUTTON_COLOUR);
    // The two captions lie on the same spot at the same size, one for each state of the music, and
    // the widget takes both as constructor arguments. They must therefore be made before it.
    skid::GameObject* on = Element(*music, "On", {0.0f, 0.0f}, Design::SMALL_BUTTON_SIZE);
    Label(*on, "Caption", {0.0f, 0.0f}, Design::SMALL_BUTTON_SIZE, 22, Design::MUSIC_ON_COLOUR)
        ->SetText(Localised("SettingsScreen.Music"));
    skid::GameObject* off = Element(*music, "Off", {0.0f, 0.0f}, Design::SMALL_BUTTON_SIZE);
    Label(*off, "Caption", {0.0f, 0.0f}, Design::SMALL_BUTTON_SIZE, 22, Design::MUSIC_OFF_COLOUR)
        ->SetText(Localised("SettingsScreen.Off"));
    auto* widget = music->AddComponent<QNUserInterface::SoundToggleWidget>(on, off);
    skid::ObjectRef<QNUserInterface::SoundToggleWidget> widgetRef(widget);
    // This button isn't passed to OwnSound, so unlike the settings button it isn't opted out of
    // the automatic click.
    music->AddComponent<skid::ui::Button>()->AddListener([widgetRef] {
        if (auto* live = widgetRef.Get()) live->OnMusicTooglePressed();
    });
}

}  // namespace QNScenes
