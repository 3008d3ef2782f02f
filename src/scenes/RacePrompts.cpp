/*
 * Builds the race screen's prompts and its pause popup out of plain UI elements, with texts taken
 * from localisation keys. AddGameScreenPrompts fills in panels the caller already made, creates
 * the remaining prompts hidden, and stores the drag hint and the fell-off message in the caller's
 * fields, so the game screen can show them later. The tutorial prompts go to a GameplayFTUE
 * component on the same root instead. The pause popup is registered as a template, and its buttons
 * call back into its PausePopUp component. Animations sit in default animator states.
 */
#include "scenes/RacePrompts.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "scenes/UILayout.h"
#include "screens/PausePopUp.h"
#include "tutorial/GameplayFTUE.h"

#include <functional>

namespace QNScenes {
namespace {

using skid::ui::AnimatedProperty;
using namespace Layout;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
// Under the car, where the thumb goes; it breathes so the eye finds it.
constexpr glm::vec2 DRAG_HINT_POSITION{0.0f, -300.0f};
constexpr glm::vec2 DRAG_HINT_SIZE{380.0f, 86.0f};
constexpr int DRAG_HINT_FONT_SIZE = 46;
constexpr float DRAG_HINT_BREATH = 1.2f;  // seconds a breath
// At the top of a breath the 380 wide panel is 380 x 1.08 = 410 units, still well inside the 540
// of the screen.
constexpr float DRAG_HINT_SCALE = 1.08f;

// Over the middle of the road, above the car.
constexpr glm::vec2 FELL_OFF_POSITION{0.0f, 150.0f};
constexpr glm::vec2 FELL_OFF_SIZE{460.0f, 130.0f};
constexpr int FELL_OFF_FONT_SIZE = 62;
constexpr glm::vec4 FELL_OFF_TEXT_COLOUR{1.0f, 0.55f, 0.25f, 1.0f};

constexpr glm::vec4 PANEL_COLOUR{0.10f, 0.12f, 0.18f, 0.85f};
constexpr float POP_LENGTH = 0.25f;  // the panels grow in from
constexpr float POP_FROM_SCALE = 0.5f;

// The tutorial panel over the frozen start, and its prompts under the car, where the drag hint
// stands in other races.
constexpr glm::vec2 TUTORIAL_TEXT_POSITION{0.0f, 40.0f};
constexpr glm::vec2 TUTORIAL_TEXT_SIZE{400.0f, 80.0f};
constexpr int TUTORIAL_TEXT_FONT_SIZE = 48;
constexpr glm::vec2 TUTORIAL_OK_POSITION{0.0f, -50.0f};
// With the text 80 high at 40 and the button 80 high at -50, the text ends at 0 and the button
// starts at -10, so they do not touch.
constexpr glm::vec2 TUTORIAL_OK_SIZE{200.0f, 80.0f};
constexpr glm::vec4 TUTORIAL_OK_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec2 PROMPT_POSITION{0.0f, -300.0f};
constexpr glm::vec2 PROMPT_SIZE{420.0f, 86.0f};
constexpr int PROMPT_FONT_SIZE = 46;
constexpr glm::vec4 MATCH_ARROW_TEXT_COLOUR{1.0f, 0.45f, 0.40f, 1.0f};
constexpr glm::vec4 RELEASE_TEXT_COLOUR{0.45f, 1.0f, 0.55f, 1.0f};
// Measured from the prompts' container. The hand's top edge is at -90 + 22 = -68 and the prompt
// panel ends at -43, which leaves 25 units between them.
constexpr glm::vec2 HAND_POSITION{0.0f, -90.0f};
constexpr glm::vec2 HAND_SIZE{44.0f, 44.0f};  // where the thumb presses
constexpr glm::vec4 HAND_COLOUR{1.0f, 0.92f, 0.80f, 0.6f};

constexpr glm::vec4 PAUSE_COVER_COLOUR{0.0f, 0.0f, 0.0f, 0.45f};
constexpr glm::vec2 PAUSE_PANEL_SIZE{420.0f, 400.0f};
constexpr glm::vec4 PAUSE_PANEL_COLOUR{0.10f, 0.12f, 0.18f, 0.96f};
constexpr glm::vec4 RESUME_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec4 RESTART_COLOUR{0.16f, 0.55f, 0.95f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec2 PAUSE_BUTTON_SIZE{320.0f, 100.0f};
constexpr float PAUSE_INTRO = 0.15f;
constexpr float PAUSE_OUTRO = 0.12f;
}  // namespace Design

// For the prompts shown during a race. The pause popup and the buttons add their images directly,
// as they have to receive presses.
skid::ui::Image* Panel(skid::GameObject& object, const glm::vec4& colour) {
    auto* image = object.AddComponent<skid::ui::Image>();
    image->SetColor(colour);
    // The race is steered by dragging anywhere: the prompts never take the pointer.
    image->SetRaycastTarget(false);
    return image;
}

// Grows in from small whenever the object is shown.
void PopInWhenShown(skid::GameObject& object) {
    auto* animator = object.AddComponent<skid::ui::Animator>();
    // One curve drives both axes, so the proportions hold: half size at the start, 0.75 after
    // 0.125 seconds, full size at 0.25.
    const auto grow = Linear(Design::POP_FROM_SCALE, 1.0f, Design::POP_LENGTH);
    animator->AddState(
        {.name = "PopIn",
         .length = Design::POP_LENGTH,
         .tracks = {{"", AnimatedProperty::SCALE_X, grow}, {"", AnimatedProperty::SCALE_Y, grow}}});
    // Being the default state is what makes it play again on each showing; no caller has to start
    // it.
    animator->SetDefaultState("PopIn");
}

skid::GameObject* DragHint(skid::GameObject& root) {
    skid::GameObject* hint = Element(root, "DragHint", Design::DRAG_HINT_POSITION, Design::DRAG_HINT_SIZE);
    Panel(*hint, Design::PANEL_COLOUR);
    Label(*hint, "Text", {0.0f, 0.0f}, Design::DRAG_HINT_SIZE, Design::DRAG_HINT_FONT_SIZE)
        ->SetText(Localised("Tutorial.DragToAim"));
    const float half = Design::DRAG_HINT_BREATH / 2.0f;
    // Runs 1.0, 1.08 at 0.6 seconds, and back to 1.0 at 1.2. The first and last values must stay
    // equal, or the loop would jump at its seam.
    const auto breath = skid::AnimationCurve::Linear(
        {{0.0f, 1.0f}, {half, Design::DRAG_HINT_SCALE}, {Design::DRAG_HINT_BREATH, 1.0f}});
    auto* animator = hint->AddComponent<skid::ui::Animator>();
    animator->AddState(
        {.name = "Breathe",
         .length = Design::DRAG_HINT_BREATH,
         .loop = true,
         .tracks = {{"", AnimatedProperty::SCALE_X, breath}, {"", AnimatedProperty::SCALE_Y, breath}}});
    animator->SetDefaultState("Breathe");
    // Hidden once it is complete; showing it is left to the owner of the returned object.
    hint->SetActive(false);
    return hint;
}

skid::GameObject* FellOffMessage(skid::GameObject& root) {
    skid::GameObject* message =
        Element(root, "FellOffMessage", Design::FELL_OFF_POSITION, Design::FELL_OFF_SIZE);
    Panel(*message, Design::PANEL_COLOUR);
    Label(*message, "Text", {0.0f, 0.0f}, Design::FELL_OFF_SIZE, Design::FELL_OFF_FONT_SIZE,
          Design::FELL_OFF_TEXT_COLOUR)
        ->SetText(Localised("GameScreen.FellOff"));
    // Shown again after another fall, the message grows in afresh and does not just appear.
    PopInWhenShown(*message);
    message->SetActive(false);
    return message;
}

// The name is what finds the button in the popup, the key is what the player reads; the caption
// covers the whole button so the text centres on it.
skid::GameObject* PauseButton(skid::GameObject& parent, const char* name, glm::vec2 position, const char* key,
                              const glm::vec4& colour, std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, Design::PAUSE_BUTTON_SIZE);
    object->AddComponent<skid::ui::Image>()->SetColor(colour);
    object->AddComponent<skid::ui::Button>()->AddListener(std::move(pressed));
    Label(*object, "Caption", {0.0f, 0.0f}, Design::PAUSE_BUTTON_SIZE, 42)->SetText(Localised(key));
    return object;
}

void BuildPausePopUp(skid::GameObject& root) {
    // Filling the parent is what lets the cover below reach the whole screen and not just the
    // panel's area.
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    // Dims the frozen race and keeps every press off it.
    root.AddComponent<skid::ui::Image>()->SetColor(Design::PAUSE_COVER_COLOUR);
    auto* popup = root.AddComponent<QNGameplay::PausePopUp>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PAUSE_PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PAUSE_PANEL_COLOUR);
    Label(*panel, "Title", {0.0f, 130.0f}, {380.0f, 80.0f}, 64, Design::TITLE_COLOUR)
        ->SetText(Localised("PausePopUp.Title"));
    // The listeners capture this reference by value. If the popup is already gone when a press
    // arrives, Get gives null and the press does nothing.
    skid::ObjectRef<QNGameplay::PausePopUp> self(popup);
    // In the 400 high panel the title spans 90 to 170, this button -40 to 60 and the restart
    // button -170 to -70. A third button would need a taller panel.
    PauseButton(*panel, QNGameplay::PausePopUp::RESUME_BUTTON, {0.0f, 10.0f}, "PausePopUp.Resume",
                Design::RESUME_COLOUR, [self] {
                    if (auto* live = self.Get()) live->OnResumePressed();
                });
    PauseButton(*panel, QNGameplay::PausePopUp::RESTART_BUTTON, {0.0f, -120.0f}, "PausePopUp.Restart",
                Design::RESTART_COLOUR, [self] {
                    if (auto* live = self.Get()) live->OnRestartPressed();
                });
    // The name must match the child created above, because the intro and outro states find the
    // panel by it.
    AddPopupScaleStates(root, "Panel", 0.8f, Design::PAUSE_INTRO, Design::PAUSE_OUTRO);
}

// "Drag to aim" and a button that puts the panel away.
void FillTutorialPanel(skid::GameObject& panel) {
    Label(panel, "Text", Design::TUTORIAL_TEXT_POSITION, Design::TUTORIAL_TEXT_SIZE,
          Design::TUTORIAL_TEXT_FONT_SIZE)
        ->SetText(Localised("Tutorial.DragToAim"));
    // The name comes from GameScreen, so the screen and this builder agree on how the button is
    // found.
    skid::GameObject* ok = Element(panel, QNGameplay::GameScreen::TUTORIAL_OK_BUTTON,
                                   Design::TUTORIAL_OK_POSITION, Design::TUTORIAL_OK_SIZE);
    ok->AddComponent<skid::ui::Image>()->SetColor(Design::TUTORIAL_OK_COLOUR);
    // Refers to the panel and not the button, as the press hides the whole panel; a panel
    // destroyed before the press is skipped.
    skid::ObjectRef<skid::GameObject> shown(&panel);
    ok->AddComponent<skid::ui::Button>()->AddListener([shown] {
        if (skid::GameObject* live = shown.Get()) live->SetActive(false);
    });
    Label(*ok, "Caption", {0.0f, 0.0f}, Design::TUTORIAL_OK_SIZE, 42)->SetText(Localised("Generic.Ok"));
}

// The two text prompts share one place and size, so they would cover each other if shown together;
// choosing between them is left to GameplayFTUE. Their common parent lets the whole set be hidden
// or shown at once.
void AddTutorialPrompts(skid::GameObject& root) {
    QNGameplay::GameplayFTUE::Fields prompts;
    prompts.ftue1 = Element(root, "FTUEPrompts", Design::PROMPT_POSITION, Design::PROMPT_SIZE);
    prompts.matchArrow = Element(*prompts.ftue1, "MatchArrow", {0.0f, 0.0f}, Design::PROMPT_SIZE);
    Panel(*prompts.matchArrow, Design::PANEL_COLOUR);
    Label(*prompts.matchArrow, "Text", {0.0f, 0.0f}, Design::PROMPT_SIZE, Design::PROMPT_FONT_SIZE,
          Design::MATCH_ARROW_TEXT_COLOUR)
        ->SetText(Localised("Tutorial.MatchArrow"));
    prompts.releaseToShoot = Element(*prompts.ftue1, "ReleaseToShoot", {0.0f, 0.0f}, Design::PROMPT_SIZE);
    Panel(*prompts.releaseToShoot, Design::PANEL_COLOUR);
    Label(*prompts.releaseToShoot, "Text", {0.0f, 0.0f}, Design::PROMPT_SIZE, Design::PROMPT_FONT_SIZE,
          Design::RELEASE_TEXT_COLOUR)
        ->SetText(Localised("Tutorial.ReleaseToShoot"));
    PopInWhenShown(*prompts.releaseToShoot);
    prompts.hand = Element(*prompts.ftue1, "Hand", Design::HAND_POSITION, Design::HAND_SIZE);
    Panel(*prompts.hand, Design::HAND_COLOUR);
    // Hides the container alone. The children keep their own active flags, which take effect when
    // the container is shown.
    prompts.ftue1->SetActive(false);
    // Comes last, when the container and its three children are all filled in.
    root.AddComponent<QNGameplay::GameplayFTUE>()->Configure(prompts);
}

}  // namespace

// Call it with popupTutorial and finishedSequence already set if the race has them; either may be
// null and is then left out. The other two fields are outputs, so the caller must hand the fields
// to the game screen after this call and not before.
void AddGameScreenPrompts(skid::GameObject& root, QNGameplay::GameScreen::Fields& fields) {
    if (fields.popupTutorial) FillTutorialPanel(*fields.popupTutorial);
    AddTutorialPrompts(root);
    fields.dragHint = DragHint(root);
    fields.fellOffMessage = FellOffMessage(root);
    // The sequence's content is made by the caller; it gets just the pop-in here.
    if (fields.finishedSequence) PopInWhenShown(*fields.finishedSequence);
}

void RegisterPausePopUpTemplate(skid::Resources& resources) {
    // Hands over the builder function under the name PausePopUp itself declares, so whoever opens
    // the popup by that name gets this layout.
    resources.RegisterTemplate(QNGameplay::PausePopUp::RESOURCE_NAME, BuildPausePopUp);
}

}  // namespace QNScenes
