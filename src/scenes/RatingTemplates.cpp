/*
 * Builds the two rating popups piece by piece and registers a builder for each under the popup's
 * resource name, which has to happen before either is opened. The star popup's builder collects
 * the widgets that change later in one Fields value and hands it over near the end; the plain
 * popup has its texts set while it is built and needs none. Presses travel back through Call,
 * which looks the popup up again at the moment of the press. The stars are buttons with two
 * animator states, switched by name. RatingDesign tells the rating prompt to ask with the star
 * popup.
 */
#include "scenes/RatingTemplates.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UILayout.h"
#include "services/rating/RatePopUp.h"
#include "services/rating/RatingPopUp.h"

#include <functional>

namespace QNScenes {

namespace {
using namespace Layout;
using QNRating::RatePopUp;
using QNRating::RatingPopUp;
using skid::ui::AnimatedProperty;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
constexpr glm::vec4 COVER_COLOUR{0.0f, 0.0f, 0.0f, 0.6f};
// Positions of the children count from the panel's middle, so they have to stay within 280 units
// up or down: the title's upper edge is at 250 and the lower button's bottom at -232.
constexpr glm::vec2 PANEL_SIZE{480.0f, 560.0f};
constexpr glm::vec4 PANEL_COLOUR{0.12f, 0.14f, 0.22f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec2 TITLE_POSITION{0.0f, 215.0f};
constexpr glm::vec2 TITLE_SIZE{440.0f, 70.0f};
constexpr glm::vec2 CONTENT_POSITION{0.0f, 125.0f};
constexpr glm::vec2 CONTENT_SIZE{440.0f, 90.0f};
constexpr float STARS_Y = 15.0f;
// Leaves 8 units between stars of 80. Five of them span 4 * 88 + 80 = 432 units, inside the
// panel's 480.
constexpr float STAR_SPACING = 88.0f;
constexpr glm::vec2 STAR_SIZE{80.0f, 80.0f};
constexpr int STAR_FONT_SIZE = 72;
constexpr const char* STAR_GLYPH = "\u2605";
constexpr glm::vec4 STAR_EMPTY_COLOUR{0.35f, 0.38f, 0.48f, 1.0f};
constexpr glm::vec4 STAR_FILLED_COLOUR{1.0f, 0.80f, 0.15f, 1.0f};
constexpr float STAR_FILL_LENGTH = 0.2f;  // the fill grows past its size and settles
constexpr float STAR_FILL_OVERSHOOT = 1.25f;
constexpr glm::vec2 ACTION_POSITION{0.0f, -105.0f};
constexpr glm::vec2 BUTTON_SIZE{300.0f, 72.0f};
constexpr glm::vec4 ACTION_COLOUR{0.20f, 0.65f, 0.30f, 1.0f};
constexpr glm::vec2 NOT_NOW_POSITION{0.0f, -200.0f};
constexpr glm::vec2 NOT_NOW_SIZE{300.0f, 64.0f};
constexpr glm::vec4 NOT_NOW_COLOUR{0.30f, 0.32f, 0.40f, 1.0f};
constexpr glm::vec4 LOCK_COLOUR{0.0f, 0.0f, 0.0f, 0.45f};
constexpr int BUTTON_FONT_SIZE = 34;
constexpr int TEXT_FONT_SIZE = 28;
constexpr int TITLE_FONT_SIZE = 44;
// The plain rating popup.
constexpr glm::vec2 PLAIN_PANEL_SIZE{460.0f, 400.0f};
// This panel reaches 200 units up and down: the title ends at 175 and the lower button at -177.
constexpr glm::vec2 PLAIN_TITLE_POSITION{0.0f, 140.0f};
constexpr glm::vec2 PLAIN_BODY_POSITION{0.0f, 50.0f};
constexpr glm::vec2 PLAIN_RATE_POSITION{0.0f, -60.0f};
constexpr glm::vec2 PLAIN_NOT_NOW_POSITION{0.0f, -145.0f};
constexpr float INTRO = 0.2f;
// The tests give a closing popup half a second to disappear, so this has to stay well below that.
constexpr float OUTRO = 0.15f;
}  // namespace Design

// Binds a method and its arguments to a callback that a button can keep for as long as it likes.
// The popup is held as an ObjectRef and not as a bare pointer, so a press that arrives after it is
// destroyed does nothing. The arguments are copied in, which lets a star carry its own number.
template <typename Popup, typename Method, typename... Args>
std::function<void()> Call(Popup* popup, Method method, Args... args) {
    skid::ObjectRef<Popup> self(popup);
    return [self, method, args...] {
        if (Popup* live = self.Get()) (live->*method)(args...);
    };
}

// Gives back the button and not its object, so the caller can go on to put a caption or glyphs
// beneath it. The listener is attached here, so a popup has to exist before its buttons do.
skid::ui::Button* Pressable(skid::GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size,
                            glm::vec4 colour, std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, size);
    object->AddComponent<skid::ui::Image>()->SetColor(colour);
    auto* button = object->AddComponent<skid::ui::Button>();
    button->AddListener(std::move(pressed));
    return button;
}

// The child's name is part of the path by which the tests read a button's text, as in
// "ActionButton/Caption".
skid::ui::Text* Caption(skid::ui::Button& button, glm::vec2 size, const std::string& text) {
    skid::ui::Text* caption =
        Label(button.GetGameObject(), "Caption", {0.0f, 0.0f}, size, Design::BUTTON_FONT_SIZE);
    caption->SetText(text);
    return caption;
}

// A star: a dim outline always, and over it the fill that its animator grows in ("FilledIn") or
// takes away ("Empty").
skid::ui::Animator* Star(skid::GameObject& parent, RatePopUp* popup, int index) {
    // The integer division makes the middle star the origin: with five stars, index 0 lies at -2 *
    // 88 = -176, index 2 at 0 and index 4 at 176.
    const float x = Design::STAR_SPACING * static_cast<float>(index - RatePopUp::NUM_STARS / 2);
    // The index counts from 0 and the rating from 1, so the first star reports 1. The button has
    // the panel's own colour, which leaves just the glyph to be seen while the whole square takes
    // the press.
    skid::ui::Button* button =
        Pressable(parent, RatePopUp::STAR_BUTTONS[static_cast<size_t>(index)], {x, Design::STARS_Y},
                  Design::STAR_SIZE, Design::PANEL_COLOUR, Call(popup, &RatePopUp::OnStarPressed, index + 1));
    skid::GameObject& star = button->GetGameObject();
    // The order matters, as the later glyph lies over the earlier one. The tracks below find the
    // second by its name "Fill", and the outline has no track, so it stays as it is.
    for (const auto& [name, colour] :
         {std::pair{"Outline", Design::STAR_EMPTY_COLOUR}, std::pair{"Fill", Design::STAR_FILLED_COLOUR}}) {
        skid::ui::Text* glyph =
            Label(star, name, {0.0f, 0.0f}, Design::STAR_SIZE, Design::STAR_FONT_SIZE, colour);
        glyph->SetText(Design::STAR_GLYPH);
    }
    auto* animator = star.AddComponent<skid::ui::Animator>();
    // A scale held at zero, which makes the fill vanish without switching its object off.
    const skid::AnimationCurve none = Linear(0.0f, 0.0f, 0.0f);
    // From 0 at the start to 1.25 at 0.12 s and back to 1 at 0.2 s.
    const skid::AnimationCurve grow =
        skid::AnimationCurve::Linear({{0.0f, 0.0f},
                                      {Design::STAR_FILL_LENGTH * 0.6f, Design::STAR_FILL_OVERSHOOT},
                                      {Design::STAR_FILL_LENGTH, 1.0f}});
    // No length, so a star empties at once when a new press starts the row over. Both states drive
    // the same two scales, so neither leaves a size of the other behind.
    animator->AddState(
        {.name = RatePopUp::STAR_EMPTY,
         .length = 0.0f,
         .tracks = {{"Fill", AnimatedProperty::SCALE_X, none}, {"Fill", AnimatedProperty::SCALE_Y, none}}});
    animator->AddState(
        {.name = RatePopUp::STAR_FILLED_IN,
         .length = Design::STAR_FILL_LENGTH,
         .tracks = {{"Fill", AnimatedProperty::SCALE_X, grow}, {"Fill", AnimatedProperty::SCALE_Y, grow}}});
    // A star that has not been pressed yet shows its outline alone.
    animator->SetDefaultState(RatePopUp::STAR_EMPTY);
    return animator;
}

void BuildRatePopUp(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    root.AddComponent<skid::ui::Image>()->SetColor(Design::COVER_COLOUR);
    // Added before the panel's contents, because the callbacks of the stars and buttons are bound
    // to it.
    auto* popup = root.AddComponent<RatePopUp>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PANEL_COLOUR);

    RatePopUp::Fields fields;
    fields.title = Label(*panel, "Title", Design::TITLE_POSITION, Design::TITLE_SIZE, Design::TITLE_FONT_SIZE,
                         Design::TITLE_COLOUR);
    fields.content =
        Label(*panel, "Content", Design::CONTENT_POSITION, Design::CONTENT_SIZE, Design::TEXT_FONT_SIZE);
    for (int i = 0; i < RatePopUp::NUM_STARS; ++i)
        fields.stars[static_cast<size_t>(i)] = Star(*panel, popup, i);
    skid::ui::Button* action =
        Pressable(*panel, RatePopUp::ACTION_BUTTON, Design::ACTION_POSITION, Design::BUTTON_SIZE,
                  Design::ACTION_COLOUR, Call(popup, &RatePopUp::OnConfirmPressed));
    // The object and not the button component, so the popup can hide the surface, caption and
    // press area together until the rating is settled.
    fields.button = &action->GetGameObject();
    // Empty here, since the text depends on the stars: a high rating leads to the store and a low
    // one to the feedback mail.
    fields.buttonText = Caption(*action, Design::BUTTON_SIZE, {});
    skid::ui::Button* notNow =
        Pressable(*panel, RatePopUp::NOT_NOW_BUTTON, Design::NOT_NOW_POSITION, Design::NOT_NOW_SIZE,
                  Design::NOT_NOW_COLOUR, Call(popup, &RatePopUp::OnNotNowPressed));
    Caption(*notNow, Design::NOT_NOW_SIZE, Localised("RatingWidget.NotNow"));

    // Over everything of the popup, so nothing is pressed twice while the store opens.
    skid::GameObject* lock =
        root.GetScene().CreateGameObject(RatePopUp::LOCK_INPUT_LAYER, &root.GetTransform());
    lock->AddComponent<skid::ui::RectTransform>()->StretchToParent();
    lock->AddComponent<skid::ui::Image>()->SetColor(Design::LOCK_COLOUR);
    // The builder does not hide the lock. Showing and hiding it is left to the popup, through this
    // field.
    fields.lockInputLayer = lock;
    popup->SetFields(fields);
    // Scales the panel from 0.85 of its size and not the root, so the dark cover fills the screen
    // from the first frame. The panel is found by name, which has to stay "Panel".
    AddPopupScaleStates(root, "Panel", 0.85f, Design::INTRO, Design::OUTRO);
}

// Follows the same plan as the star popup, with the component before the buttons that call it, but
// without stars, lock layer or fields, as nothing in it changes once it is built.
void BuildRatingPopUp(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    root.AddComponent<skid::ui::Image>()->SetColor(Design::COVER_COLOUR);
    auto* popup = root.AddComponent<RatingPopUp>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PLAIN_PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PANEL_COLOUR);
    // The game's name is localised by itself first and then set into the localised title.
    Label(*panel, "Title", Design::PLAIN_TITLE_POSITION, Design::TITLE_SIZE, Design::TITLE_FONT_SIZE,
          Design::TITLE_COLOUR)
        ->SetText(QNCore::Tessam::GetLocalisedText(
            RatePopUp::TITLE_TEXT, {QNCore::Tessam::GetLocalisedText(RatePopUp::GAME_NAME_TEXT)}));
    Label(*panel, "Body", Design::PLAIN_BODY_POSITION, Design::CONTENT_SIZE, Design::TEXT_FONT_SIZE)
        ->SetText(Localised("RatingWidget.StorePrompt"));
    Caption(*Pressable(*panel, RatingPopUp::RATE_BUTTON, Design::PLAIN_RATE_POSITION, Design::BUTTON_SIZE,
                       Design::ACTION_COLOUR, Call(popup, &RatingPopUp::OnRatePressed)),
            Design::BUTTON_SIZE, Localised(RatePopUp::RATE_TEXT));
    Caption(
        *Pressable(*panel, RatingPopUp::NOT_NOW_BUTTON, Design::PLAIN_NOT_NOW_POSITION, Design::NOT_NOW_SIZE,
                   Design::NOT_NOW_COLOUR, Call(popup, &RatingPopUp::OnNotNowPressed)),
        Design::NOT_NOW_SIZE, Localised("RatingWidget.NotNow"));
    AddPopupScaleStates(root, "Panel", 0.85f, Design::INTRO, Design::OUTRO);
}
}  // namespace

void RegisterRatingTemplates(skid::Resources& resources) {
    resources.RegisterTemplate(RatePopUp::RESOURCE_NAME, BuildRatePopUp);
    resources.RegisterTemplate(RatingPopUp::RESOURCE_NAME, BuildRatingPopUp);
}

// The name has to be one with a registered template. With an unknown one no popup comes up, and
// the prompt is not marked as shown.
std::string RatingDesign::GetRatingTemplateObject() const {
    return RatePopUp::RESOURCE_NAME;
}

}  // namespace QNScenes
