/*
 * Builds the start, result, game over, level select and logo screens in code and registers their
 * builders by name. A builder gets an empty root, stretches it over the canvas, adds the screen's
 * component, then the labels and buttons, whose presses go back to that component through Call.
 * Widgets that change later are handed to the component by setters. The start screen takes its
 * bank, car swap and upgrades from other templates by name, so those have to be registered before
 * it is built. The logo differs in having a stage and camera of its own in the world.
 */
#include "scenes/ScreenTemplates.h"
#include "scenes/SettingsTemplates.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scenes/CarModels.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EconomyTemplates.h"
#include "scenes/RacePrompts.h"
#include "scenes/UILayout.h"
#include "screens/AudioAutoButton.h"
#include "screens/BankDisplay.h"
#include "screens/GameOverScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/LevelSelectScreen.h"
#include "screens/LogoScreenController.h"
#include "screens/StartScreen.h"
#include "screens/TurnOnAfterTime.h"
#include "ui/screens/GameScreenManager.h"

#include <functional>
#include <string>

namespace QNScenes {
namespace {

using skid::ui::AnimatedProperty;
using namespace Layout;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
constexpr glm::vec4 BACKDROP_COLOUR{0.08f, 0.10f, 0.16f, 0.92f};
constexpr glm::vec4 PLAY_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec4 COIN_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec2 BIG_BUTTON_SIZE{320.0f, 110.0f};
constexpr int BUTTON_FONT_SIZE = 48;

// The start screen: the bank and the title on a band at the top, the upgrades in a row above the
// play button on a band at the bottom, and between them a clear window onto the player's car at the
// start line, with the car swap beside it.
constexpr glm::vec2 BANK_POSITION{0.0f, 420.0f};
constexpr glm::vec2 START_TITLE_POSITION{0.0f, 300.0f};
// Inside the clear window, which runs from -55 to 210, and far enough to the side to leave the car
// in view.
constexpr float SWAP_BUTTON_X = 190.0f;
constexpr float SWAP_BUTTON_Y = 110.0f;
constexpr float UPGRADE_ROW_Y = -190.0f;
constexpr float UPGRADE_SPACING = 175.0f;
constexpr glm::vec2 PLAY_POSITION{0.0f, -340.0f};
constexpr glm::vec2 START_PLAY_POSITION{0.0f, -395.0f};
constexpr float CAR_WINDOW_TOP = 210.0f;  // canvas units from the middle of the screen
constexpr float CAR_WINDOW_BOTTOM = -55.0f;
// Half the reference screen is 480 units high, so a band that begins at 210 and runs to 2210
// covers a much taller window too.
constexpr float BAND_REACH = 2000.0f;  // past any edge of the window

// A failed level's second way on, under the panel.
constexpr glm::vec2 RETRY_POSITION{0.0f, -400.0f};
constexpr glm::vec4 RETRY_COLOUR{0.95f, 0.55f, 0.15f, 1.0f};

// Reaches 320 units up and down from the middle. The retry button lies below that on the root.
constexpr glm::vec2 RESULT_PANEL_SIZE{480.0f, 640.0f};
constexpr float RESULT_INTRO = 0.35f;
constexpr float RESULT_FROM_SCALE = 0.85f;
constexpr float PLACE_JOIN_X = 10.0f;  // where the place's number meets its suffix
constexpr float PLACE_NUMBER_WIDTH = 200.0f;
constexpr float PLACE_SUFFIX_WIDTH = 80.0f;
constexpr float REWARD_COUNT_UP = 0.9f;  // real seconds

// The logo's stage: metres in the world, far under the tracks, where only the logo's own camera
// looks; the camera frames the car in the middle of the screen, between the logo and the button.
constexpr glm::vec3 LOGO_CAR_POSITION{0.0f, -400.0f, 30.0f};
constexpr glm::vec3 LOGO_CAMERA_OFFSET{0.0f, 2.4f, 7.5f};  // from the car
constexpr glm::vec3 LOGO_CAMERA_FOCUS{0.0f, 0.2f, 0.0f};   // from the car
constexpr float LOGO_CAMERA_FOV = 40.0f;
constexpr glm::vec4 LOGO_SKY_COLOUR{0.07f, 0.09f, 0.16f, 1.0f};
constexpr glm::vec3 LOGO_STAND_SIZE{3.0f, 0.2f, 3.0f};
constexpr glm::vec4 LOGO_STAND_COLOUR{0.26f, 0.28f, 0.36f, 1.0f};
// A full turn takes twelve seconds.
constexpr float LOGO_CAR_TURN_SPEED = 30.0f;  // degrees a second
constexpr float LOGO_BUTTON_DELAY = 0.6f;     // real seconds of logo before the button shows
}  // namespace Design

// Stretches the root as well as the backdrop, so a builder that calls this must not give the root
// a RectTransform again. It has to come before the other children, which are then drawn over it.
// The zero size passed to Element is replaced by the stretching.
skid::GameObject* Backdrop(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    skid::GameObject* backdrop = Element(root, "Backdrop", {0.0f, 0.0f}, {0.0f, 0.0f});
    backdrop->GetComponent<skid::ui::RectTransform>()->StretchToParent();
    backdrop->AddComponent<skid::ui::Image>()->SetColor(Design::BACKDROP_COLOUR);
    return backdrop;
}

// A button named `name` with a localised caption; `pressed` runs on every press.
skid::GameObject* ActionButton(skid::GameObject& parent, const char* name, glm::vec2 position,
                               const char* key, std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, Design::BIG_BUTTON_SIZE);
    // Green unless the caller recolours the image afterwards, as the result screen does for its
    // retry button.
    object->AddComponent<skid::ui::Image>()->SetColor(Design::PLAY_COLOUR);
    object->AddComponent<skid::ui::Button>()->AddListener(std::move(pressed));
    Label(*object, "Caption", {0.0f, 0.0f}, Design::BIG_BUTTON_SIZE, Design::BUTTON_FONT_SIZE)
        ->SetText(Localised(key));
    return object;
}

// The screen is looked up again at the press, so a button that outlives it for a moment calls
// nothing.
template <typename T>
std::function<void()> Call(T* screen, void (T::*action)()) {
    skid::ObjectRef<T> self(screen);
    return [self, action] {
        if (T* live = self.Get()) (live->*action)();
    };
}

// Takes the name from the screen manager itself, so that the templates are registered under the
// very names it uses.
std::string ScreenName(UI::ScreenID id) {
    return UI::GameScreenManager::GetScreenName(id);
}

// An unknown template gives no object, and the screen is built without that piece. The position is
// relative to the parent, in canvas units, and the depth is set to zero.
void Place(skid::GameObject& parent, const char* templateName, glm::vec2 position) {
    skid::GameObject* placed = parent.GetScene().Instantiate(templateName, &parent.GetTransform());
    if (placed) placed->GetTransform().SetLocalPosition({position.x, position.y, 0.0f});
}

// A band of the backdrop across the whole width, from `edge` (canvas units from the middle)
// upwards or downwards past the window's edge.
void Band(skid::GameObject& root, const char* name, float edge, bool upwards) {
    // The width of zero is what the band adds to the span of its anchors, which run from the left
    // edge to the right, so it is as wide as the screen whatever the window.
    skid::GameObject* band = Element(root, name, {0.0f, edge}, {0.0f, Design::BAND_REACH});
    auto* rect = band->GetComponent<skid::ui::RectTransform>();
    rect->SetAnchors({0.0f, 0.5f}, {1.0f, 0.5f});
    // The pivot is the side that stays at `edge`: the bottom for a band going up, the top for one
    // going down. TopBand thus fills 210 to 2210 and BottomBand -55 to -2055.
    rect->SetPivot({0.5f, upwards ? 0.0f : 1.0f});
    band->AddComponent<skid::ui::Image>()->SetColor(Design::BACKDROP_COLOUR);
}

void BuildStartScreen(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    // The bands stand in for Backdrop here, which would cover the car. They come first so that the
    // title and buttons lie on top of them.
    Band(root, "TopBand", Design::CAR_WINDOW_TOP, true);
    Band(root, "BottomBand", Design::CAR_WINDOW_BOTTOM, false);
    auto* screen = root.AddComponent<QNGameplay::StartScreen>();
    screen->SetScreenID(UI::ScreenID::START_SCREEN);
    Label(root, "Title", Design::START_TITLE_POSITION, {480.0f, 110.0f}, 84, Design::TITLE_COLOUR)
        ->SetText("SKIDLINE");
    Place(root, BANK_DISPLAY_TEMPLATE, Design::BANK_POSITION);
    // It cycles through the owned cars; hidden while there is only one.
    Place(root, SWAP_CAR_BUTTON_TEMPLATE, {Design::SWAP_BUTTON_X, Design::SWAP_BUTTON_Y});
    // From left to right on the screen: the loop turns the index into -175, 0 and 175, with the
    // second one in the middle.
    const char* upgrades[] = {UPGRADE_BUTTON_SPEED_TEMPLATE, UPGRADE_BUTTON_OFFLINE_TEMPLATE,
                              UPGRADE_BUTTON_BONUS_TEMPLATE};
    for (int i = 0; i < 3; ++i)
        Place(root, upgrades[i],
              {Design::UPGRADE_SPACING * static_cast<float>(i - 1), Design::UPGRADE_ROW_Y});
    // Bound to the screen component added above, which therefore has to exist before the button.
    ActionButton(root, QNGameplay::StartScreen::PLAY_BUTTON, Design::START_PLAY_POSITION, "StartScreen.Play",
                 Call(screen, &QNGameplay::StartScreen::StartGame));
    AddSettingsControls(root);
}

// Creates one animator state for every outcome. A state does two things at once: it grows the
// panel from 0.85 to full size in 0.35 s, and it picks the title. The titles are matched by
// position, so this list has to keep the order of Screen::ANIMS, and the paths have to match the
// labels that BuildLevelCompleteScreen creates.
void AddResultStates(skid::GameObject& root, QNCore::UI::UIAnimator& uiAnimator) {
    using Screen = QNGameplay::LevelCompleteScreen;
    const char* titles[] = {"Panel/WonTitle", "Panel/PassedTitle", "Panel/LostTitle"};
    auto* animator = root.AddComponent<skid::ui::Animator>();
    for (size_t state = 0; state < Screen::ANIMS.size(); ++state) {
        skid::ui::AnimatorState intro{.name = Screen::ANIMS[state], .length = Design::RESULT_INTRO};
        const auto grow = Linear(Design::RESULT_FROM_SCALE, 1.0f, Design::RESULT_INTRO);
        intro.tracks.push_back({"Panel", AnimatedProperty::SCALE_X, grow});
        intro.tracks.push_back({"Panel", AnimatedProperty::SCALE_Y, grow});
        // Only the title of this outcome shows.
        for (size_t title = 0; title < 3; ++title) {
            // Every state sets all three titles, the two hidden ones included. If it set just its
            // own, a title shown by an earlier state could remain under the new one.
            const float alpha = title == state ? 1.0f : 0.0f;
            // The curve begins and ends at the same value, so its length of one second has no
            // effect beside the 0.35 s of the state.
            intro.tracks.push_back(
                {titles[title], AnimatedProperty::GRAPHIC_ALPHA, Linear(alpha, alpha, 1.0f)});
        }
        animator->AddState(std::move(intro));
        // The state goes into both animators under one name: the first holds the tracks, and the
        // second is what the screen is given. The name is read from ANIMS again because `intro`
        // has been moved away.
        uiAnimator.AddState(Screen::ANIMS[state]);
    }
}

// The result screen is built once for all outcomes: the three titles, the place, the reward and
// both buttons are all there, and the component decides later what they show. What it has to reach
// is passed to it by setters; the titles are not, as the animator states find them by path.
void BuildLevelCompleteScreen(skid::GameObject& root) {
    Backdrop(root);
    auto* screen = root.AddComponent<QNGameplay::LevelCompleteScreen>();
    screen->SetScreenID(UI::ScreenID::LEVEL_COMPLETE);
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::RESULT_PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::BACKDROP_COLOUR);
    // All three lie on the same spot, and the alpha tracks of AddResultStates leave one of them
    // visible. Their names have to match the paths given there.
    const struct {
        const char* name;
        const char* key;
    } titles[] = {{"WonTitle", "LevelCompleteScreen.Won"},
                  {"PassedTitle", "LevelCompleteScreen.Passed"},
                  {"LostTitle", "LevelCompleteScreen.Lost"}};
    for (const auto& title : titles)
        Label(*panel, title.name, {0.0f, 250.0f}, {440.0f, 80.0f}, 60, Design::TITLE_COLOUR)
            ->SetText(Localised(title.key));
    Label(*panel, "PositionCaption", {0.0f, 170.0f}, {300.0f, 40.0f}, 30)
        ->SetText(Localised("LevelCompleteScreen.Position"));
    // The place's number ends where its suffix begins, whatever its width ("1st", "12th").
    skid::ui::Text* position =
        Label(*panel, "Position", {Design::PLACE_JOIN_X - Design::PLACE_NUMBER_WIDTH * 0.5f, 90.0f},
              {Design::PLACE_NUMBER_WIDTH, 120.0f}, 110);
    // The box is 200 wide and centred on -90, so it spans -190 to 10. Aligned right, the last
    // digit ends at 10 for one digit or two.
    position->SetAlignment(skid::ui::TextAlignment::RIGHT);
    // Centred on 50 and 80 wide, so it begins at 10, where the number ends. It sits 30 units
    // higher, like a raised suffix.
    skid::ui::Text* extension =
        Label(*panel, "PositionExt", {Design::PLACE_JOIN_X + Design::PLACE_SUFFIX_WIDTH * 0.5f, 120.0f},
              {Design::PLACE_SUFFIX_WIDTH, 50.0f}, 40);
    extension->SetAlignment(skid::ui::TextAlignment::LEFT);
    Label(*panel, "EarnedCaption", {0.0f, 0.0f}, {300.0f, 40.0f}, 30)
        ->SetText(Localised("LevelCompleteScreen.Earned"));
    // The reward with its coin sign in one text, counting up as the results come in.
    skid::ui::Text* earnedText =
        Label(*panel, "MoneyEarned", {0.0f, -65.0f}, {360.0f, 80.0f}, 64, Design::COIN_COLOUR);
    // The same component that shows the bank, put to another use: it is told not to follow the
    // balance, so it counts up to the reward it is given and not to the player's total.
    auto* earned = earnedText->GetGameObject().AddComponent<QNGameplay::BankDisplay>();
    earned->SetText(earnedText);
    earned->SetFollowsBank(false);
    earned->SetCountUpTime(Design::REWARD_COUNT_UP);
    // Left without a text, which the screen sets through SetFinishTopXText.
    skid::ui::Text* topX = Label(*panel, "FinishTopX", {0.0f, -140.0f}, {440.0f, 40.0f}, 26);
    ActionButton(*panel, QNGameplay::LevelCompleteScreen::COLLECT_BUTTON, {0.0f, -240.0f},
                 "LevelCompleteScreen.Collect",
                 Call(screen, &QNGameplay::LevelCompleteScreen::OnCollectPressed));
    screen->SetEarnedDisplay(earned);
    // The setter takes a list, so one value can be shown in several texts; this design has one for
    // the place and one for the suffix.
    screen->SetPositionTexts({position});
    screen->SetPositionExtTexts({extension});
    screen->SetFinishTopXText(topX);
    // On the root and not in the panel, so it does not grow in with it. Its upper edge is at -400
    // + 55 = -345, 25 units under the panel's lower edge at -320.
    skid::GameObject* retry = ActionButton(root, QNGameplay::LevelCompleteScreen::RETRY_BUTTON,
                                           Design::RETRY_POSITION, "LevelCompleteScreen.Retry",
                                           Call(screen, &QNGameplay::LevelCompleteScreen::OnRetryPressed));
    retry->GetComponent<skid::ui::Image>()->SetColor(Design::RETRY_COLOUR);
    // Handed over as an object, so that the screen can switch the whole button on or off with the
    // outcome.
    screen->SetRetryButton(retry);
    auto* uiAnimator = root.AddComponent<QNCore::UI::UIAnimator>();
    // The states have to be in place before the screen gets the animator on the next line, so that
    // it never holds one without them.
    AddResultStates(root, *uiAnimator);
    screen->SetUIAnimator(uiAnimator);
}

// Nothing here changes after the build, so the component gets its screen ID and no widgets.
void BuildGameOverScreen(skid::GameObject& root) {
    Backdrop(root);
    auto* screen = root.AddComponent<QNGameplay::GameOverScreen>();
    screen->SetScreenID(UI::ScreenID::GAME_OVER);
    Label(root, "Title", {0.0f, 200.0f}, {480.0f, 100.0f}, 72, Design::TITLE_COLOUR)
        ->SetText(Localised("GameOverScreen.Title"));
    ActionButton(root, QNGameplay::GameOverScreen::RESET_BUTTON, {0.0f, -200.0f}, "GameOverScreen.Reset",
                 Call(screen, &QNGameplay::GameOverScreen::ResetGame));
}

void BuildLevelSelectScreen(skid::GameObject& root) {
    Backdrop(root);
    auto* screen = root.AddComponent<QNGameplay::LevelSelectScreen>();
    screen->SetScreenID(UI::ScreenID::LEVEL_SELECT);
    Label(root, "Title", {0.0f, 300.0f}, {480.0f, 100.0f}, 64, Design::TITLE_COLOUR)
        ->SetText(Localised("LevelSelectScreen.Title"));
    // Shares its caption key with the play button of the start screen, so a new wording there
    // changes this button too.
    ActionButton(root, QNGameplay::LevelSelectScreen::PLAY_BUTTON, Design::PLAY_POSITION, "StartScreen.Play",
                 Call(screen, &QNGameplay::LevelSelectScreen::Play));
}

void BuildLogoScreen(skid::GameObject& root) {
    // No backdrop: the logo's camera fills the screen behind the logo and the button.
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    // Gets no screen ID, unlike the other screens here, and is registered under a template name of
    // its own.
    auto* screen = root.AddComponent<QNGameplay::LogoScreenController>();
    Label(root, "Logo", {0.0f, 300.0f}, {480.0f, 120.0f}, 96, Design::TITLE_COLOUR)->SetText("SKIDLINE");

    skid::Scene& scene = root.GetScene();
    // An empty holder for the car, which the controller gets together with the speed to turn it.
    // It hangs on the screen's root and so goes away with it, while SetPosition puts it at a place
    // in the world and not on the canvas.
    skid::GameObject* container = scene.CreateGameObject("CarContainer", &root.GetTransform());
    container->GetTransform().SetPosition(Design::LOGO_CAR_POSITION);
    screen->SetCarContainer(&container->GetTransform());
    screen->SetTurnSpeed(Design::LOGO_CAR_TURN_SPEED);
    skid::GameObject* stand = scene.CreateGameObject("Stand", &root.GetTransform());
    // The unit cube is centred on its position and scaled to 0.2 high, so half of that is taken
    // off: its top is exactly at the height of the car's position, and the car stands on it
    // instead of sinking in.
    stand->GetTransform().SetPosition(Design::LOGO_CAR_POSITION -
                                      glm::vec3(0.0f, Design::LOGO_STAND_SIZE.y * 0.5f, 0.0f));
    stand->GetTransform().SetLocalScale(Design::LOGO_STAND_SIZE);
    stand->AddComponent<skid::MeshFilter>()->SetSharedMesh(UnitCubeMesh());
    stand->AddComponent<skid::MeshRenderer>()->SetColor(Design::LOGO_STAND_COLOUR);
    skid::GameObject* cameraObject = scene.CreateGameObject("LogoCamera", &root.GetTransform());
    cameraObject->GetTransform().SetPosition(Design::LOGO_CAR_POSITION + Design::LOGO_CAMERA_OFFSET);
    // Has to follow the position, since the direction is worked out from where the camera is. From
    // 2.4 m up and 7.5 m away it looks at a point 0.2 m above the stand.
    cameraObject->GetTransform().LookAt(Design::LOGO_CAR_POSITION + Design::LOGO_CAMERA_FOCUS);
    auto* camera = cameraObject->AddComponent<skid::Camera>();
    camera->SetFieldOfView(Design::LOGO_CAMERA_FOV);
    // Does the work of the backdrop: whatever the car and the stand leave free is filled with this
    // colour.
    camera->SetBackgroundColor(Design::LOGO_SKY_COLOUR);

    skid::GameObject* start = ActionButton(root, QNGameplay::LogoScreenController::START_BUTTON,
                                           Design::PLAY_POSITION, "StartScreen.TapToPlay",
                                           Call(screen, &QNGameplay::LogoScreenController::OnStartPressed));
    // The logo has a moment to itself before the button comes; it plays its own sound.
    start->SetTag(QNUserInterface::AudioAutoButton::DONT_TRIGGER_AUTO_SOUND_TAG);
    // Off from the start, so it cannot be pressed during the delay. The timer is on the root for
    // that reason, as a component on the inactive button would not run.
    start->SetActive(false);
    auto* delayed = root.AddComponent<QNGameplay::TurnOnAfterTime>();
    delayed->SetTarget(start);
    delayed->SetTime(Design::LOGO_BUTTON_DELAY);
}

}  // namespace

// Connects names with builders and has to run before the first screen is asked for. Four screens
// go under the names the screen manager gives them, while the logo has a constant. The race
// screen, pause popup and settings are registered by their own functions, called from here so that
// one call covers them. The bank, swap and upgrade pieces that the start screen places are not
// among them.
void RegisterScreenTemplates(skid::Resources& resources) {
    RegisterGameScreenTemplate(resources);
    resources.RegisterTemplate(ScreenName(UI::ScreenID::START_SCREEN), BuildStartScreen);
    resources.RegisterTemplate(ScreenName(UI::ScreenID::LEVEL_COMPLETE), BuildLevelCompleteScreen);
    resources.RegisterTemplate(ScreenName(UI::ScreenID::GAME_OVER), BuildGameOverScreen);
    resources.RegisterTemplate(ScreenName(UI::ScreenID::LEVEL_SELECT), BuildLevelSelectScreen);
    resources.RegisterTemplate(LOGO_SCREEN_TEMPLATE, BuildLogoScreen);
    RegisterPausePopUpTemplate(resources);
    RegisterSettingsTemplates(resources);
}

}  // namespace QNScenes
