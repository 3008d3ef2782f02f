/*
 * Builds the consent popup's object tree and supplies the texts, link and version it asks about.
 * The builder is registered under the popup's resource name, and ConsentDesign hands out that same
 * name, so the template can be found by it. While the tree is built its widgets are gathered in a
 * Fields struct, which goes to the popup at the end. Most buttons are wired here to methods of the
 * popup, while the link buttons are handed over without a listener.
 */
#include "scenes/ConsentTemplates.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/UILayout.h"
#include "screens/AudioAutoButton.h"
#include "services/gdpr/PopUpGDPR.h"

#include <functional>

namespace QNScenes {

namespace {
using namespace Layout;
using QNGDPR::PopUpGDPR;

// Designer values: canvas units of the 540 x 960 reference screen, seconds, linear RGBA.
namespace Design {
constexpr glm::vec4 COVER_COLOUR{0.0f, 0.0f, 0.0f, 0.6f};
constexpr glm::vec2 PANEL_SIZE{480.0f, 640.0f};
constexpr glm::vec4 PANEL_COLOUR{0.12f, 0.14f, 0.22f, 1.0f};
constexpr glm::vec4 TITLE_COLOUR{1.0f, 0.85f, 0.20f, 1.0f};
constexpr glm::vec2 TITLE_POSITION{0.0f, 260.0f};
constexpr glm::vec2 BODY_POSITION{0.0f, 140.0f};
constexpr glm::vec2 BODY_SIZE{420.0f, 150.0f};
constexpr float BODY_COPY_STEP = 90.0f;  // each further body text and link, lower down
constexpr glm::vec2 LINK_POSITION{0.0f, 40.0f};
constexpr glm::vec2 LINK_SIZE{300.0f, 50.0f};
constexpr glm::vec4 LINK_COLOUR{0.45f, 0.70f, 1.0f, 1.0f};
constexpr glm::vec2 TICK_POSITION{-170.0f, -50.0f};
constexpr glm::vec2 TICK_SIZE{56.0f, 56.0f};
constexpr glm::vec4 TICK_BOX_COLOUR{0.85f, 0.85f, 0.90f, 1.0f};
constexpr glm::vec4 TICK_MARK_COLOUR{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec2 TICK_LABEL_POSITION{30.0f, -50.0f};  // left-aligned, just right of the box
constexpr glm::vec2 OK_POSITION{0.0f, -140.0f};
constexpr glm::vec2 BUTTON_SIZE{300.0f, 72.0f};
constexpr glm::vec4 OK_COLOUR{0.20f, 0.65f, 0.30f, 1.0f};
constexpr glm::vec4 OK_LABEL_DISABLED_COLOUR{0.55f, 0.58f, 0.62f, 1.0f};
constexpr glm::vec2 NO_THANKS_POSITION{0.0f, -225.0f};
constexpr glm::vec4 NO_THANKS_COLOUR{0.30f, 0.32f, 0.40f, 1.0f};
constexpr glm::vec2 FOOTER_POSITION{0.0f, -290.0f};
constexpr glm::vec2 REVOKE_CLOSE_POSITION{0.0f, -140.0f};
constexpr glm::vec2 CLOSE_POSITION{205.0f, 285.0f};
constexpr glm::vec2 CLOSE_SIZE{56.0f, 56.0f};
constexpr glm::vec4 CLOSE_COLOUR{0.85f, 0.25f, 0.25f, 1.0f};
constexpr float INTRO = 0.2f;
constexpr float OUTRO = 0.15f;
}  // namespace Design

// Makes a button callback that runs a popup method with fixed arguments, such as true for OK and
// false for no-thanks. It keeps an ObjectRef instead of the plain pointer, so a press that comes
// after the popup is gone finds null and does nothing. The arguments are copied into the callback.
template <typename Method, typename... Args>
std::function<void()> Call(PopUpGDPR* popup, Method method, Args... args) {
    skid::ObjectRef<PopUpGDPR> self(popup);
    return [self, method, args...] {
        if (PopUpGDPR* live = self.Get()) (live->*method)(args...);
    };
}

// Builds an image with a button on it. An empty function adds no listener, which leaves the press
// to be wired by whoever receives the returned button.
skid::ui::Button* Pressable(skid::GameObject& parent, const char* name, glm::vec2 position, glm::vec2 size,
                            glm::vec4 colour, std::function<void()> pressed) {
    skid::GameObject* object = Element(parent, name, position, size);
    object->AddComponent<skid::ui::Image>()->SetColor(colour);
    auto* button = object->AddComponent<skid::ui::Button>();
    if (pressed) button->AddListener(std::move(pressed));
    return button;
}

void BuildPopUpGDPR(skid::GameObject& root) {
    root.AddComponent<skid::ui::RectTransform>()->StretchToParent();
    root.AddComponent<skid::ui::Image>()->SetColor(Design::COVER_COLOUR);
    // Added before the widgets because the callbacks made by Call need the popup to refer to.
    auto* popup = root.AddComponent<PopUpGDPR>();
    skid::GameObject* panel = Element(root, "Panel", {0.0f, 0.0f}, Design::PANEL_SIZE);
    panel->AddComponent<skid::ui::Image>()->SetColor(Design::PANEL_COLOUR);

    PopUpGDPR::Fields fields;
    fields.title = Label(*panel, "Title", Design::TITLE_POSITION, {380.0f, 70.0f}, 48, Design::TITLE_COLOUR);
    // The groups are as large as the panel and have no offset, so a position inside a group is the
    // same place as that position on the panel.
    skid::GameObject* texts = Element(*panel, "TextGroup", {0.0f, 0.0f}, Design::PANEL_SIZE);
    fields.body = Label(*texts, "Body", Design::BODY_POSITION, Design::BODY_SIZE, 28);
    // Painted in the panel's own colour, so only the caption is seen while the whole area can be
    // pressed.
    fields.link = Pressable(*texts, PopUpGDPR::LINK_BUTTON, Design::LINK_POSITION, Design::LINK_SIZE,
                            Design::PANEL_COLOUR, {});
    fields.linkText = Label(fields.link->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::LINK_SIZE, 28,
                            Design::LINK_COLOUR);
    // Index 1 puts a text at 140 - 90 = 50, and index 0 would cover the first one. The function
    // holds a plain pointer to the text group, so it must not be called once the popup's objects
    // are gone.
    fields.addBodyText = [texts](int index) {
        return Label(*texts, "BodyCopy",
                     Design::BODY_POSITION - glm::vec2(0.0f, Design::BODY_COPY_STEP * index),
                     Design::BODY_SIZE, 28);
    };
    // Returns the button with its caption, the same pair that the first link fills in. Index 1
    // lies at 40 - 90 = -50.
    fields.addLink = [texts](int index) {
        skid::ui::Button* button = Pressable(
            *texts, "LinkCopy", Design::LINK_POSITION - glm::vec2(0.0f, Design::BODY_COPY_STEP * index),
            Design::LINK_SIZE, Design::PANEL_COLOUR, {});
        return std::pair{button, Label(button->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::LINK_SIZE,
                                       28, Design::LINK_COLOUR)};
    };

    // The tick, OK and no-thanks share a parent so that they can be hidden together once the
    // player has agreed.
    skid::GameObject* accept = Element(*panel, "AcceptGroup", {0.0f, 0.0f}, Design::PANEL_SIZE);
    fields.acceptGroup = accept;
    skid::ui::Button* tick =
        Pressable(*accept, PopUpGDPR::TICK_BUTTON, Design::TICK_POSITION, Design::TICK_SIZE,
                  Design::TICK_BOX_COLOUR, Call(popup, &PopUpGDPR::OnTickPressed));
    // A child of the tick box, but passed on as its own object so that it can be switched without
    // the box.
    skid::GameObject* mark = Element(tick->GetGameObject(), "TickMark", {0.0f, 0.0f}, {36.0f, 36.0f});
    mark->AddComponent<skid::ui::Image>()->SetColor(Design::TICK_MARK_COLOUR);
    fields.tickMark = mark;
    skid::ui::Text* tickLabel = Label(*accept, "TickLabel", Design::TICK_LABEL_POSITION, {320.0f, 56.0f}, 30);
    tickLabel->SetText(Localised("GDPR.Agree"));
    tickLabel->SetAlignment(skid::ui::TextAlignment::LEFT);
    fields.ok = Pressable(*accept, PopUpGDPR::OK_BUTTON, Design::OK_POSITION, Design::BUTTON_SIZE,
                          Design::OK_COLOUR, Call(popup, &PopUpGDPR::OnAgreePressed, true));
    // Starts in the disabled colour. The popup turns it to its enabled colour while the tick is
    // set and goes back to this one afterwards.
    fields.okLabel = Label(fields.ok->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::BUTTON_SIZE, 34,
                           Design::OK_LABEL_DISABLED_COLOUR);
    fields.okLabel->SetText(Localised("Generic.Ok"));
    skid::ui::Button* noThanks =
        Pressable(*accept, PopUpGDPR::NO_THANKS_BUTTON, Design::NO_THANKS_POSITION, Design::BUTTON_SIZE,
                  Design::NO_THANKS_COLOUR, Call(popup, &PopUpGDPR::OnAgreePressed, false));
    Label(noThanks->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::BUTTON_SIZE, 30)
        ->SetText(Localised("GDPR.NoThanks"));
    // The whole object is passed, so switching it off takes the caption along.
    fields.noThanks = &noThanks->GetGameObject();
    skid::ui::Text* footer = Label(*panel, "Footer", Design::FOOTER_POSITION, {420.0f, 60.0f}, 22);
    footer->SetText(Localised("GDPR.Footer"));
    fields.footer = &footer->GetGameObject();

    // Its close button lies at (0, -140), exactly where OK is, so this group and the accept group
    // must not be shown together.
    skid::GameObject* revoke = Element(*panel, "RevokeGroup", {0.0f, 0.0f}, Design::PANEL_SIZE);
    fields.revokeGroup = revoke;
    skid::ui::Button* done =
        Pressable(*revoke, "RevokeCloseButton", Design::REVOKE_CLOSE_POSITION, Design::BUTTON_SIZE,
                  Design::OK_COLOUR, Call(popup, &PopUpGDPR::OnClosedPopUpPressed));
    Label(done->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::BUTTON_SIZE, 34)
        ->SetText(Localised("Generic.Close"));

    // Sits on the panel and not in a group, so it stays when the groups change. It shares its
    // handler with the revoke group's button.
    skid::ui::Button* close =
        Pressable(*panel, PopUpGDPR::CLOSE_BUTTON, Design::CLOSE_POSITION, Design::CLOSE_SIZE,
                  Design::CLOSE_COLOUR, Call(popup, &PopUpGDPR::OnClosedPopUpPressed));
    Label(close->GetGameObject(), "Caption", {0.0f, 0.0f}, Design::CLOSE_SIZE, 36)->SetText("X");
    // Comes after the last widget, because the struct is filled along the way.
    popup->SetFields(fields);
    AddPopupScaleStates(root, "Panel", 0.85f, Design::INTRO, Design::OUTRO);
}

// Built on the first call and kept until the program ends, so the pointer that GetGDPRData returns
// stays valid and is not null.
const QNGDPR::GDPRData& Data() {
    static const QNGDPR::GDPRData data = [] {
        QNGDPR::GDPRData d;
        d.revokeConsentIosKey = "GDPR.RevokeIos";
        d.revokeConsentAndroidKey = "GDPR.RevokeAndroid";
        d.titleKey = "GDPR.Title";
        d.footerKey = "GDPR.Footer";
        d.bodyLinks = {{"GDPR.Body", "GDPR.Link", ConsentDesign::PRIVACY_LINK}};
        // Saved answers are filed under this version, so a new value leaves earlier answers
        // unfound.
        d.version = ConsentDesign::VERSION;
        d.acceptButton = "GDPR.Agree";
        return d;
    }();
    return data;
}
}  // namespace

void RegisterConsentTemplates(skid::Resources& resources) {
    resources.RegisterTemplate(PopUpGDPR::RESOURCE_NAME, BuildPopUpGDPR);
}

const QNGDPR::GDPRData* ConsentDesign::GetGDPRData() const {
    return &Data();
}

std::string ConsentDesign::GetGDPRPopUpTemplate() const {
    return PopUpGDPR::RESOURCE_NAME;
}

}  // namespace QNScenes
