#include "scenes/ScreenTemplates.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "race/AnimEvents.h"
#include "scenes/RacePrompts.h"
#include "scenes/UILayout.h"
#include "screens/GameScreen.h"
#include "screens/LevelBar.h"
#include "screens/PositionNumber.h"
#include "screens/RankingCell.h"
#include "screens/RealTimeRankingWidget.h"
#include "ui/screens/GameScreenManager.h"

#include <array>
#include <string>
#include <vector>

namespace QNScenes {
namespace {

using skid::ui::AnimatedProperty;
using skid::ui::AnimationTrack;
using namespace Layout;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
// The start lights, timed like a real start: the lights come on one a second, hold, and go out
// together, which starts the race. The level banner (3 s) closes while the last light is lit.
constexpr int LIGHT_COUNT = 3;
constexpr float FIRST_LIGHT = 0.6f;      // seconds after the screen appears
constexpr float LIGHT_INTERVAL = 1.0f;   // seconds between lights
constexpr float HOLD_BEFORE_OUT = 0.8f;  // seconds the full row stays lit
constexpr float LIGHTS_OUT = FIRST_LIGHT + (LIGHT_COUNT - 1) * LIGHT_INTERVAL + HOLD_BEFORE_OUT;
constexpr float PANEL_FADE = 0.4f;  // after the lights go out
constexpr float LIGHT_OFF_ALPHA = 0.15f;
constexpr glm::vec4 LIGHT_COLOUR{0.95f, 0.10f, 0.08f, 1.0f};
constexpr glm::vec4 LIGHTS_PANEL_COLOUR{0.05f, 0.05f, 0.06f, 0.85f};
constexpr glm::vec2 LIGHTS_PANEL_SIZE{300.0f, 110.0f};
constexpr glm::vec2 LIGHTS_PANEL_POSITION{0.0f, 200.0f};
constexpr glm::vec2 LIGHT_SIZE{76.0f, 76.0f};
constexpr float LIGHT_SPACING = 92.0f;

// The level banner hangs over the start lights, clear of the car.
constexpr glm::vec2 BANNER_POSITION{0.0f, -165.0f};  // from the top centre, over the lights
constexpr glm::vec2 BANNER_SIZE{540.0f, 120.0f};
constexpr glm::vec2 BANNER_TEXT_SIZE{500.0f, 110.0f};
constexpr glm::vec4 BANNER_COLOUR{0.10f, 0.12f, 0.18f, 0.85f};
constexpr int BANNER_FONT_SIZE = 96;
constexpr int BANNER_MIN_FONT_SIZE = 48;

// The HUD hangs from the top of the screen, so a taller phone keeps it at its top edge; positions
// are from the top centre.
constexpr glm::vec2 BAR_POSITION{0.0f, -56.0f};
constexpr glm::vec2 BAR_SIZE{420.0f, 26.0f};
constexpr glm::vec2 BAR_TITLE_POSITION{0.0f, 32.0f};  // from the bar's centre
constexpr glm::vec2 BAR_TITLE_SIZE{300.0f, 36.0f};
constexpr glm::vec4 BAR_BACK_COLOUR{0.0f, 0.0f, 0.0f, 0.45f};
constexpr glm::vec4 BAR_FILL_COLOUR{0.30f, 0.85f, 0.35f, 1.0f};

// The position number slides in from the left edge and pulses from there, so it never leaves the
// screen. The number is right-aligned against its ordinal suffix, with room for two digits.
constexpr float POSITION_ON_X = -260.0f;  // its left edge
constexpr float POSITION_OFF_X = -550.0f;
constexpr glm::vec2 POSITION_PIVOT{0.0f, 0.5f};
constexpr float POSITION_Y = -150.0f;
constexpr glm::vec2 POSITION_SIZE{260.0f, 130.0f};
constexpr glm::vec2 POSITION_NUMBER_POSITION{-40.0f, 0.0f};
constexpr glm::vec2 POSITION_NUMBER_SIZE{180.0f, 130.0f};
constexpr glm::vec2 POSITION_EXTENSION_POSITION{90.0f, 25.0f};
constexpr glm::vec2 POSITION_EXTENSION_SIZE{80.0f, 50.0f};
constexpr int POSITION_EXTENSION_FONT_SIZE = 40;
constexpr float POSITION_SLIDE = 0.3f;
constexpr float PULSE_LENGTH = 0.35f;
constexpr float PULSE_SCALE = 1.2f;
constexpr int POSITION_FONT_SIZE = 110;

constexpr int RANKING_ROWS = 3;
constexpr glm::vec2 RANKING_POSITION{150.0f, -180.0f};
constexpr glm::vec2 ROW_SIZE{220.0f, 40.0f};
constexpr float ROW_SPACING = 44.0f;
constexpr float RANKING_FADE = 0.3f;
constexpr int ROW_FONT_SIZE = 26;
constexpr int ROW_MIN_FONT_SIZE = 16;  // a long name shrinks to fit its row, down to this
// One size for every row: a live table of four rows reads best even.
constexpr int ROW_FONT_SIZE_CHANGE = 0;
constexpr glm::vec4 ROW_OTHER_BACKGROUND{0.0f, 0.0f, 0.0f, 0.45f};
constexpr glm::vec4 ROW_PLAYER_BACKGROUND{0.95f, 0.80f, 0.15f, 0.85f};
constexpr glm::vec4 ROW_OTHER_TEXT{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 ROW_PLAYER_TEXT{0.05f, 0.05f, 0.05f, 1.0f};
constexpr glm::vec4 ROW_POSITION_TEXT{0.05f, 0.05f, 0.05f, 1.0f};
// The place badge behind the dark place number: gold, silver, bronze, then a light grey.
constexpr glm::vec4 BADGE_FIRST{1.0f, 0.84f, 0.10f, 1.0f};
constexpr glm::vec4 BADGE_SECOND{0.78f, 0.80f, 0.84f, 1.0f};
constexpr glm::vec4 BADGE_THIRD{0.86f, 0.55f, 0.30f, 1.0f};
constexpr glm::vec4 BADGE_OTHER{0.92f, 0.93f, 0.95f, 1.0f};
constexpr const char* LOCAL_PLAYER_NAME_KEY = "GameScreen.You";

// Opponents' name labels keep out of the band at the top where the HUD is (canvas units from the
// top: under the live ranking's player row, with a margin).
constexpr float HUD_BAND = 280.0f;

constexpr glm::vec2 FINISHED_SIZE{460.0f, 220.0f};
constexpr glm::vec2 FINISHED_POSITION{0.0f, 200.0f};  // above the car crossing the line
constexpr glm::vec4 FINISHED_COLOUR{0.10f, 0.12f, 0.18f, 0.9f};
}  // namespace Design

// Hangs the element from the top centre of its parent: its position counts from there.
skid::GameObject* FromTop(skid::GameObject* element) {
    element->GetComponent<skid::ui::RectTransform>()->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    return element;
}

skid::ui::Image* Panel(skid::GameObject& object, const glm::vec4& colour) {
    auto* image = object.AddComponent<skid::ui::Image>();
    image->SetColor(colour);
    // The race is steered by dragging anywhere: no part of the overlay takes the pointer.
    image->SetRaycastTarget(false);
    return image;
}

skid::GameObject* StartLights(skid::GameObject& root) {
    skid::GameObject* lights =
        Element(root, "StartingSequence", Design::LIGHTS_PANEL_POSITION, Design::LIGHTS_PANEL_SIZE);
    Panel(*lights, Design::LIGHTS_PANEL_COLOUR);
    lights->AddComponent<skid::ui::CanvasGroup>();
    auto* hooks = lights->AddComponent<QNGameplay::AnimEvents>();
    skid::ObjectRef<QNGameplay::AnimEvents> self(hooks);

    skid::ui::AnimatorState state{.name = "StartLights", .length = Design::LIGHTS_OUT + Design::PANEL_FADE};
    const float firstX = -Design::LIGHT_SPACING * (Design::LIGHT_COUNT - 1) / 2.0f;
    for (int i = 0; i < Design::LIGHT_COUNT; ++i) {
        const std::string name = "Light" + std::to_string(i);
        skid::GameObject* light =
            Element(*lights, name.c_str(), {firstX + Design::LIGHT_SPACING * i, 0.0f}, Design::LIGHT_SIZE);
        Panel(*light, Design::LIGHT_COLOUR);
        const float on = Design::FIRST_LIGHT + Design::LIGHT_INTERVAL * i;
        // Held dim until its time, lit until the lights go out, then dark.
        state.tracks.push_back(
            {name, AnimatedProperty::GRAPHIC_ALPHA,
             skid::AnimationCurve::Linear({{0.0f, Design::LIGHT_OFF_ALPHA},
                                           {on - 0.001f, Design::LIGHT_OFF_ALPHA},
                                           {on, 1.0f},
                                           {Design::LIGHTS_OUT - 0.001f, 1.0f},
                                           {Design::LIGHTS_OUT, Design::LIGHT_OFF_ALPHA}})});
        state.events.push_back({on, [self] {
                                    if (auto* live = self.Get()) live->CountDown();
                                }});
    }
    state.tracks.push_back(
        {"", AnimatedProperty::GROUP_ALPHA,
         skid::AnimationCurve::Linear(
             {{0.0f, 1.0f}, {Design::LIGHTS_OUT, 1.0f}, {Design::LIGHTS_OUT + Design::PANEL_FADE, 0.0f}})});
    state.events.push_back({Design::LIGHTS_OUT, [self] {
                                if (auto* live = self.Get()) live->StartCarDriving();
                            }});
    auto* animator = lights->AddComponent<skid::ui::Animator>();
    animator->AddState(std::move(state));
    animator->SetDefaultState("StartLights");
    // Hidden until the screen shows it: starting the object starts the lights.
    lights->SetActive(false);
    return lights;
}

QNGameplay::PositionNumber* PositionDisplay(skid::GameObject& root) {
    skid::GameObject* object = FromTop(
        Element(root, "PositionNumber", {Design::POSITION_OFF_X, Design::POSITION_Y}, Design::POSITION_SIZE));
    object->GetComponent<skid::ui::RectTransform>()->SetPivot(Design::POSITION_PIVOT);
    auto* number = Label(*object, "Number", Design::POSITION_NUMBER_POSITION, Design::POSITION_NUMBER_SIZE,
                         Design::POSITION_FONT_SIZE);
    number->SetAlignment(skid::ui::TextAlignment::RIGHT);
    number->SetWrap(false);
    auto* extension = Label(*object, "Extension", Design::POSITION_EXTENSION_POSITION,
                            Design::POSITION_EXTENSION_SIZE, Design::POSITION_EXTENSION_FONT_SIZE);
    extension->SetAlignment(skid::ui::TextAlignment::LEFT);
    extension->SetWrap(false);
    auto* animator = object->AddComponent<skid::ui::Animator>();
    using Position = QNGameplay::PositionNumber;
    // Off its place it is also unseen: a window wider than the phone shows what lies past its edge.
    object->AddComponent<skid::ui::CanvasGroup>()->SetAlpha(0.0f);
    animator->AddState(
        {.name = Position::ANIM_INTRO,
         .length = Design::POSITION_SLIDE,
         .tracks = {{"", AnimatedProperty::POSITION_X,
                     Linear(Design::POSITION_OFF_X, Design::POSITION_ON_X, Design::POSITION_SLIDE)},
                    {"", AnimatedProperty::GROUP_ALPHA, Linear(0.0f, 1.0f, Design::POSITION_SLIDE)}}});
    animator->AddState(
        {.name = Position::ANIM_OUTRO,
         .length = Design::POSITION_SLIDE,
         .tracks = {{"", AnimatedProperty::POSITION_X,
                     Linear(Design::POSITION_ON_X, Design::POSITION_OFF_X, Design::POSITION_SLIDE)},
                    {"", AnimatedProperty::GROUP_ALPHA, Linear(1.0f, 0.0f, Design::POSITION_SLIDE)}}});
    const auto pulse = skid::AnimationCurve::Linear(
        {{0.0f, 1.0f}, {Design::PULSE_LENGTH / 2.0f, Design::PULSE_SCALE}, {Design::PULSE_LENGTH, 1.0f}});
    animator->AddState(
        {.name = Position::ANIM_PULSE,
         .length = Design::PULSE_LENGTH,
         .tracks = {{"", AnimatedProperty::SCALE_X, pulse}, {"", AnimatedProperty::SCALE_Y, pulse}}});
    auto* position = object->AddComponent<Position>();
    position->SetTexts(number, extension);
    position->SetAnimator(animator);
    return position;
}

QNGameplay::RankingCell* BuildRankingRow(skid::GameObject& row) {
    if (auto* rect = row.GetComponent<skid::ui::RectTransform>())
        rect->SetSizeDelta(Design::ROW_SIZE);
    else
        row.AddComponent<skid::ui::RectTransform>()->SetSizeDelta(Design::ROW_SIZE);
    QNGameplay::RankingCell::Fields fields;
    fields.background = Panel(row, Design::ROW_OTHER_BACKGROUND);
    skid::GameObject* icon = Element(row, "Icon", {-90.0f, 0.0f}, {34.0f, 34.0f});
    fields.icon = Panel(*icon, glm::vec4(1.0f));
    fields.positionText = Label(*icon, "Position", {0.0f, 0.0f}, {34.0f, 34.0f}, Design::ROW_FONT_SIZE,
                                Design::ROW_POSITION_TEXT);
    // Two-digit places shrink into the badge rather than wrap.
    fields.positionText->SetWrap(false);
    fields.positionText->SetResizeTextForBestFit(true);
    fields.positionText->SetResizeTextMinSize(Design::ROW_MIN_FONT_SIZE);
    fields.positionText->SetResizeTextMaxSize(Design::ROW_FONT_SIZE);
    fields.nameText = Label(row, "Name", {20.0f, 0.0f}, {170.0f, 36.0f}, Design::ROW_FONT_SIZE);
    fields.nameText->SetWrap(false);
    fields.nameText->SetResizeTextForBestFit(true);
    fields.nameText->SetResizeTextMinSize(Design::ROW_MIN_FONT_SIZE);
    fields.nameText->SetResizeTextMaxSize(Design::ROW_FONT_SIZE);
    QNGameplay::RankingCell::Style style;
    style.fontSizeChangePerPosition = Design::ROW_FONT_SIZE_CHANGE;
    style.colorLocalPlayerDifferent = true;
    style.otherBackgroundColor = Design::ROW_OTHER_BACKGROUND;
    style.playerBackgroundColor = Design::ROW_PLAYER_BACKGROUND;
    style.otherTextColor = Design::ROW_OTHER_TEXT;
    style.playerTextColor = Design::ROW_PLAYER_TEXT;
    style.firstColor = Design::BADGE_FIRST;
    style.secondColor = Design::BADGE_SECOND;
    style.thirdColor = Design::BADGE_THIRD;
    style.normalColor = Design::BADGE_OTHER;
    style.localPlayerNameKey = Design::LOCAL_PLAYER_NAME_KEY;
    auto* cell = row.AddComponent<QNGameplay::RankingCell>();
    cell->Configure(fields, style);
    return cell;
}

QNGameplay::RankingCell* RankingRow(skid::GameObject& parent, const std::string& name, glm::vec2 position) {
    return BuildRankingRow(*Element(parent, name.c_str(), position, Design::ROW_SIZE));
}

QNCore::UI::UIAnimator* LiveRanking(skid::GameObject& root) {
    skid::GameObject* ranking =
        FromTop(Element(root, "RealTimeRanking", Design::RANKING_POSITION,
                        {Design::ROW_SIZE.x, Design::ROW_SPACING * (Design::RANKING_ROWS + 1)}));
    ranking->AddComponent<skid::ui::CanvasGroup>();
    std::vector<QNGameplay::RankingCell*> rows;
    const float top = Design::ROW_SPACING * Design::RANKING_ROWS / 2.0f;
    for (int i = 0; i < Design::RANKING_ROWS; ++i)
        rows.push_back(
            RankingRow(*ranking, "Row" + std::to_string(i), {0.0f, top - Design::ROW_SPACING * i}));
    QNGameplay::RankingCell* extra =
        RankingRow(*ranking, "PlayerRow", {0.0f, top - Design::ROW_SPACING * Design::RANKING_ROWS});
    ranking->AddComponent<QNGameplay::RealTimeRankingWidget>()->SetElements(rows, extra);

    auto* animator = ranking->AddComponent<skid::ui::Animator>();
    using Screen = QNGameplay::GameScreen;
    animator->AddState({.name = Screen::ANIM_NULL,
                        .length = 0.0f,
                        .tracks = {{"", AnimatedProperty::GROUP_ALPHA, Linear(0.0f, 0.0f, 1.0f)}}});
    animator->AddState(
        {.name = Screen::ANIM_INTRO,
         .length = Design::RANKING_FADE,
         .tracks = {{"", AnimatedProperty::GROUP_ALPHA, Linear(0.0f, 1.0f, Design::RANKING_FADE)}}});
    animator->SetDefaultState(Screen::ANIM_NULL);
    auto* uiAnimator = ranking->AddComponent<QNCore::UI::UIAnimator>();
    uiAnimator->AddState(Screen::ANIM_NULL);
    uiAnimator->AddState(Screen::ANIM_INTRO);
    return uiAnimator;
}

void ProgressBar(skid::GameObject& root) {
    skid::GameObject* bar = FromTop(Element(root, "LevelBar", Design::BAR_POSITION, Design::BAR_SIZE));
    Panel(*bar, Design::BAR_BACK_COLOUR);
    skid::GameObject* fill = Element(*bar, "Fill", {0.0f, 0.0f}, Design::BAR_SIZE);
    skid::ui::Image* image = Panel(*fill, Design::BAR_FILL_COLOUR);
    image->SetType(skid::ui::Image::Type::FILLED);
    image->SetFillMethod(skid::ui::Image::FillMethod::HORIZONTAL);
    auto* widget = bar->AddComponent<QNGameplay::LevelBar>();
    widget->SetPercentBar(image);
    widget->SetLevelNumberText(Label(*bar, "Level", Design::BAR_TITLE_POSITION, Design::BAR_TITLE_SIZE, 30));
}

skid::GameObject* Hidden(skid::GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size,
                         const glm::vec4& colour) {
    skid::GameObject* object = Element(parent, name, position, size);
    Panel(*object, colour);
    object->SetActive(false);
    return object;
}

void BuildGameScreen(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    QNGameplay::GameScreen::Fields fields;

    // The labels' area: the whole screen but the HUD band at the top.
    skid::GameObject* hud = Element(root, "AIHUD", {0.0f, -Design::HUD_BAND / 2.0f}, {0.0f, 0.0f});
    auto* area = hud->GetComponent<skid::ui::RectTransform>();
    area->StretchToParent();
    area->SetSizeDelta({0.0f, -Design::HUD_BAND});
    fields.AIHUDTransform = &hud->GetTransform();

    ProgressBar(root);
    fields.positionNumber = PositionDisplay(root);
    fields.realTimeRankingAnimator = LiveRanking(root);
    fields.startingSequence = StartLights(root);

    fields.levelNumberSequence = FromTop(Hidden(root, "LevelNumberSequence", Design::BANNER_POSITION,
                                                Design::BANNER_SIZE, Design::BANNER_COLOUR));
    fields.levelNumberSequenceText = Label(*fields.levelNumberSequence, "Number", {0.0f, 0.0f},
                                           Design::BANNER_TEXT_SIZE, Design::BANNER_FONT_SIZE);
    fields.levelNumberSequenceText->SetWrap(false);
    fields.levelNumberSequenceText->SetResizeTextForBestFit(true);
    fields.levelNumberSequenceText->SetResizeTextMinSize(Design::BANNER_MIN_FONT_SIZE);
    fields.levelNumberSequenceText->SetResizeTextMaxSize(Design::BANNER_FONT_SIZE);

    fields.finishedSequence = Hidden(root, "FinishedSequence", Design::FINISHED_POSITION,
                                     Design::FINISHED_SIZE, Design::FINISHED_COLOUR);
    Label(*fields.finishedSequence, "Title", {0.0f, 50.0f}, {420.0f, 70.0f}, 56)
        ->SetText(Localised("GameScreen.Finished"));
    fields.finishedPositionText =
        Label(*fields.finishedSequence, "Position", {0.0f, -40.0f}, {420.0f, 100.0f}, 90);

    fields.handTutorial = Hidden(root, "HandTutorial", {0.0f, -250.0f}, {90.0f, 90.0f}, glm::vec4(1.0f));
    fields.popupTutorial =
        Hidden(root, "PopupTutorial", {0.0f, -100.0f}, {420.0f, 200.0f}, Design::BANNER_COLOUR);

    AddGameScreenPrompts(root, fields);

    auto* screen = root.AddComponent<QNGameplay::GameScreen>();
    screen->SetScreenID(UI::ScreenID::GAMEPLAY_SCREEN);
    screen->Configure(fields);
}

}  // namespace

void RegisterGameScreenTemplate(skid::Resources& resources) {
    resources.RegisterTemplate(UI::GameScreenManager::GetScreenName(UI::ScreenID::GAMEPLAY_SCREEN),
                               BuildGameScreen);
    resources.RegisterTemplate(RANKING_CELL_TEMPLATE, [](skid::GameObject& root) { BuildRankingRow(root); });
}

}  // namespace QNScenes
