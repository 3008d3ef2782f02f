/*
 * Builds small interfaces in a real engine scene and checks the commands that Collect makes from
 * them, without a window or a painter. The helpers place elements from the bottom left, while the
 * expected rectangles count from the top left, so the position checks also cover the vertical
 * flip. Most tests change one property and collect again, relying on each call reading the scene
 * afresh. The last test needs no scene and feeds strings to StripRichText.
 */
#include "platform/window/UIDrawList.h"

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneView.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace skid {
namespace {

using Kind = UIDrawCommand::Kind;

// The default surface is the reference size, so one canvas unit is one pixel and positions can be
// compared directly.
GameObject* Canvas(Scene& scene, const std::string& name, int order, glm::vec2 pixels = {540.0f, 960.0f}) {
    GameObject* object = scene.CreateGameObject(name);
    auto* canvas = object->AddComponent<ui::Canvas>();
    canvas->SetSortingOrder(order);
    canvas->SetPixelSize(pixels);
    object->AddComponent<ui::CanvasScaler>();
    return object;
}

// Anchored and pivoted at the bottom left of its parent.
GameObject* Element(GameObject& parent, const std::string& name, glm::vec2 position, glm::vec2 size) {
    GameObject* object = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto* rect = object->AddComponent<ui::RectTransform>();
    // With both anchors on one point, the size delta is the element's full size and the position
    // is an offset up and right from the parent's corner.
    rect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect->SetPivot({0.0f, 0.0f});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return object;
}

ui::Image* ImageOn(GameObject& object, glm::vec4 color) {
    auto* image = object.AddComponent<ui::Image>();
    image->SetColor(color);
    return image;
}

TEST(UIDrawList, DrawsInSortingOrderFromTheTopLeftWithTheGroupsAlpha) {
    Engine engine;
    Scene& scene = engine.GetScene();
    GameObject* popup = Canvas(scene, "Popup", 5);
    GameObject* screen = Canvas(scene, "Screen", 0);
    ImageOn(*Element(*popup, "Dim", {0, 0}, {540, 960}), {0, 0, 0, 0.5f});
    GameObject* panel = Element(*screen, "Panel", {20, 20}, {200, 40});
    ImageOn(*panel, {1, 0, 0, 1});
    panel->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);
    ImageOn(*Element(*panel, "Inner", {0, 0}, {10, 10}), {0, 1, 0, 0.8f});
    // The next three images must leave no command, each for a different reason: an inactive
    // object, a disabled component and a hidden group.
    GameObject* hidden = Element(*screen, "Hidden", {0, 0}, {10, 10});
    ImageOn(*hidden, {1, 1, 1, 1});
    hidden->SetActive(false);
    ImageOn(*Element(*screen, "Switched off", {0, 0}, {10, 10}), {1, 1, 1, 1})->SetEnabled(false);
    GameObject* faded = Element(*screen, "Faded", {0, 0}, {10, 10});
    ImageOn(*faded, {1, 1, 1, 1});
    faded->AddComponent<ui::CanvasGroup>()->Hide();

    const std::vector<UIDrawCommand> commands = UIDrawList::Collect(scene);
    // Six images were made; the panel, its inner image and the popup's dimmer remain.
    ASSERT_EQ(commands.size(), 3u);
    // The screen's canvas (order 0) first, although the popup's was made first.
    EXPECT_EQ(commands[0].color, glm::vec4(1, 0, 0, 0.5f));
    // The panel spans y from 20 to 60 from the bottom, so on 960 pixels it runs from 960 - 60 to
    // 960 - 20.
    EXPECT_EQ(commands[0].min, glm::vec2(20.0f, 900.0f));
    EXPECT_EQ(commands[0].max, glm::vec2(220.0f, 940.0f));
    // The inner image has no group of its own and inherits the panel's: 0.8 * 0.5.
    EXPECT_FLOAT_EQ(commands[1].color.a, 0.4f);
    // The popup lies outside the panel's group, so its 0.5 is the colour's own alpha.
    EXPECT_EQ(commands[2].color, glm::vec4(0, 0, 0, 0.5f));
}

TEST(UIDrawList, FilledImagesShowTheirFillAndControlsTheirState) {
    Engine engine;
    GameObject* canvas = Canvas(engine.GetScene(), "Canvas", 0);
    // The bar is 200 by 100 at the bottom left, which is y from 860 to 960 in the painter's frame.
    // A quarter of the width ends at 50, half the height starts at 910, and the radial fill keeps
    // the whole rectangle.
    const struct {
        ui::Image::FillMethod method;
        float fill;
        Kind kind;
        glm::vec2 min, max;
    } cases[] = {
        {ui::Image::FillMethod::HORIZONTAL, 0.25f, Kind::RECT, {0, 860}, {50, 960}},
        {ui::Image::FillMethod::VERTICAL, 0.5f, Kind::RECT, {0, 910}, {200, 960}},
        {ui::Image::FillMethod::RADIAL_360, 0.75f, Kind::RADIAL, {0, 860}, {200, 960}},
    };
    for (const auto& c : cases) {
        GameObject* bar = Element(*canvas, "Bar", {0, 0}, {200, 100});
        auto* image = ImageOn(*bar, {1, 1, 1, 1});
        image->SetType(ui::Image::Type::FILLED);
        image->SetFillMethod(c.method);
        image->SetFillAmount(c.fill);
        const std::vector<UIDrawCommand> commands = UIDrawList::Collect(engine.GetScene());
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].kind, c.kind);
        EXPECT_EQ(commands[0].min, c.min);
        EXPECT_EQ(commands[0].max, c.max);
        EXPECT_FLOAT_EQ(commands[0].fill, c.fill);
        image->SetFillAmount(0.0f);  // an empty bar draws nothing
        EXPECT_TRUE(UIDrawList::Collect(engine.GetScene()).empty());
        // The bars stay in the scene, so each is switched off to leave the next case, and the
        // button below, as the single command.
        bar->SetActive(false);
    }

    GameObject* play = Element(*canvas, "Play", {0, 0}, {100, 50});
    // A red of 0.5 tells multiplying from replacing: the disabled result must be 0.5 * 0.78 in
    // red, not 0.78.
    ImageOn(*play, {0.5f, 1, 1, 1});
    auto* button = play->AddComponent<ui::Button>();
    // An enabled control that is not held keeps the image's exact colour.
    EXPECT_EQ(UIDrawList::Collect(engine.GetScene()).at(0).color, glm::vec4(0.5f, 1, 1, 1));
    button->SetInteractable(false);
    EXPECT_EQ(UIDrawList::Collect(engine.GetScene()).at(0).color,
              glm::vec4(0.5f, 1, 1, 1) * UIDrawList::DISABLED_TINT);
}

TEST(UIDrawList, TextsKeepTheirSizeOnEveryScreenAndGrowWithTheirElement) {
    Engine engine;
    // A screen twice the reference size: two pixels per canvas unit.
    GameObject* canvas = Canvas(engine.GetScene(), "Canvas", 0, {1080.0f, 1920.0f});
    GameObject* label = Element(*canvas, "Label", {10, 10}, {300, 60});
    auto* text = label->AddComponent<ui::Text>("<b>1st</b> <color=#ff0000>Ana</color>");
    text->SetFontSize(30);
    text->SetAlignment(ui::TextAlignment::LEFT);
    text->SetColor({1, 1, 0, 1});

    std::vector<UIDrawCommand> commands = UIDrawList::Collect(engine.GetScene());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, Kind::TEXT);
    EXPECT_EQ(commands[0].text, "1st Ana");
    // 30 units at 2 pixels per unit.
    EXPECT_FLOAT_EQ(commands[0].fontPixels, 60.0f);
    EXPECT_EQ(commands[0].alignment, ui::TextAlignment::LEFT);
    // The label's top edge is at 10 + 60 = 70 units, or 140 pixels from the bottom, and its left
    // edge at 10 units is 20 pixels.
    EXPECT_EQ(commands[0].min, glm::vec2(20.0f, 1920.0f - 140.0f));

    EXPECT_EQ(commands[0].minFontPixels, 0.0f) << "a fixed size";
    EXPECT_TRUE(commands[0].wrap);

    label->GetTransform().SetLocalScale({1.5f, 1.5f, 1.0f});  // a banner's pop
    // The scale enlarges the rectangle on screen but not the element's own size, and the ratio of
    // the two raises 60 to 90.
    EXPECT_FLOAT_EQ(UIDrawList::Collect(engine.GetScene()).at(0).fontPixels, 90.0f);

    // Fitted to its box: drawn from its largest automatic size down to its smallest.
    text->SetResizeTextForBestFit(true);
    text->SetResizeTextMinSize(12);
    text->SetResizeTextMaxSize(36);
    text->SetWrap(false);
    const UIDrawCommand fitted = UIDrawList::Collect(engine.GetScene()).at(0);
    // The label is still scaled here, so the factor is 2 * 1.5 = 3. The fixed size of 30 plays no
    // part while best fit is on.
    EXPECT_FLOAT_EQ(fitted.fontPixels, 36.0f * 3.0f);
    EXPECT_FLOAT_EQ(fitted.minFontPixels, 12.0f * 3.0f);
    EXPECT_FALSE(fitted.wrap);
    // Fitting and scale are put back so that the checks below differ from the first one in the
    // markup setting alone.
    text->SetResizeTextForBestFit(false);
    label->GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});

    text->SetRichText(false);
    // With rich text off, the tags are ordinary characters and must be shown.
    EXPECT_EQ(UIDrawList::Collect(engine.GetScene()).at(0).text, "<b>1st</b> <color=#ff0000>Ana</color>");
    text->SetText("");
    EXPECT_TRUE(UIDrawList::Collect(engine.GetScene()).empty());
}

TEST(UIDrawList, ASceneViewDrawsItsCameraInItsPlaceInTheOrderAndNothingWithoutOne) {
    Engine engine;
    Scene& scene = engine.GetScene();
    GameObject* screen = Canvas(scene, "Screen", 0);
    ImageOn(*Element(*screen, "Panel", {0, 0}, {540, 960}), {0, 0, 1, 1});
    GameObject* viewObject = Element(*screen, "View", {100, 200}, {300, 200});
    auto* view = viewObject->AddComponent<ui::SceneView>();
    // Made after the view under the same canvas, so it has to be drawn on top of it.
    ImageOn(*Element(*screen, "Over", {0, 0}, {50, 50}), {1, 0, 0, 1});
    EXPECT_EQ(UIDrawList::Collect(scene).size(), 2u) << "no camera: nothing to show";

    // The camera's object is not on a canvas and has no graphic, so it adds no command of its own.
    auto* camera = scene.CreateGameObject("StageCamera")->AddComponent<Camera>();
    view->SetCamera(camera);
    const std::vector<UIDrawCommand> commands = UIDrawList::Collect(scene);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, Kind::RECT);
    EXPECT_EQ(commands[1].kind, Kind::SCENE_VIEW) << "over what comes before it, under what comes after";
    EXPECT_EQ(commands[1].camera, camera);
    // The view spans y from 200 to 400 from the bottom, which becomes 560 to 760 from the top.
    EXPECT_EQ(commands[1].min, glm::vec2(100, 960 - 400));
    EXPECT_EQ(commands[1].max, glm::vec2(400, 960 - 200));
    EXPECT_EQ(commands[2].kind, Kind::RECT);

    camera->SetEnabled(false);
    // The two images remain; the view is skipped although it still refers to the camera.
    EXPECT_EQ(UIDrawList::Collect(scene).size(), 2u) << "a camera switched off shows nothing";
}

TEST(UIDrawList, StripsOnlyTheMarkupARichTextUnderstands) {
    // Besides plain stripping, the cases cover loose comparison signs, a tag that is not in the
    // list, an opening tag that never closes, and characters of several bytes. Those survive the
    // copying byte by byte because UTF-8 never uses the bracket's byte inside a longer character.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>bold</b> and <i>slanted</i>", "bold and slanted"},
        {"<size=40>big</size>", "big"},
        {"<color=#FFD700>$</color>1,250", "$1,250"},
        {"3 < 4 and 5 > 2", "3 < 4 and 5 > 2"},
        {"<u>kept</u>", "<u>kept</u>"},
        {"<color=unclosed", "<color=unclosed"},
        {"李<b>小</b>龙", "李小龙"},
    };
    for (const auto& c : cases) EXPECT_EQ(UIDrawList::StripRichText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace skid
