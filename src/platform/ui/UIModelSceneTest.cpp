/*
 * Checks the interface model in a live scene: where elements land on a canvas, how the canvas
 * scales to its surface, and which control a press reaches. Helpers build canvases and elements
 * from bare game objects, and the tests add an image, button or toggle as needed. The layout tests
 * set a pixel size and compare rectangles in canvas units, with no frame run. The event tests
 * script a pointer first and then run engine frames, which must happen before the outcome is read
 * from the listeners and the event system.
 */
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

namespace skid::ui {
namespace {

// The defaults give a 100 x 100 element centred on its parent, so a test names only the fields it
// changes. `size` is a size delta: where the two anchors meet it is the whole size, and where they
// spread it is added to the span between them.
struct Placement {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, size{100.0f}, position{0.0f};
};

GameObject* Element(GameObject& parent, const std::string& name, const Placement& placement) {
    GameObject* object = parent.GetScene().CreateGameObject(name, &parent.GetTransform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchors(placement.anchorMin, placement.anchorMax);
    rect->SetPivot(placement.pivot);
    rect->SetSizeDelta(placement.size);
    rect->SetAnchoredPosition(placement.position);
    return object;
}

// The sorting order decides which canvas is in front where two overlap: one at 10 covers one at
// the default 0.
GameObject* RootCanvas(Scene& scene, const std::string& name, int sortingOrder = 0) {
    GameObject* object = scene.CreateGameObject(name);
    object->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
    return object;
}

// A button that counts its presses, with the image that takes the pointer.
Button* CountingButton(GameObject& parent, const std::string& name, const Placement& placement,
                       int& presses) {
    // The counter is captured by reference, so it must outlive the last press of the button.
    GameObject* object = Element(parent, name, placement);
    object->AddComponent<Image>();
    auto* button = object->AddComponent<Button>();
    button->AddListener([&presses] { ++presses; });
    return button;
}

TEST(UILayout, ElementsFollowAnchorsPivotsScaleAndTheCanvasScaler) {
    Engine engine;
    GameObject* canvas = RootCanvas(engine.GetScene(), "Canvas");
    // A phone twice the reference width: two pixels per canvas unit, canvas 540 x 960 units.
    canvas->GetComponent<Canvas>()->SetPixelSize({1080.0f, 1920.0f});
    canvas->AddComponent<CanvasScaler>()->SetReferenceResolution({540.0f, 960.0f});
    ASSERT_FLOAT_EQ(canvas->GetComponent<Canvas>()->GetScaleFactor(), 2.0f);

    // Half scale turns 200 x 200 units into 100 x 100 about the centre (270, 480), so the top
    // right corner lies at (320, 530). The last case centres a 20 x 20 child on that corner; it is
    // halved too, to 10 x 10, and so starts at (315, 525).
    GameObject* scaled = Element(*canvas, "Scaled", {.size = {200.0f, 200.0f}});
    scaled->GetTransform().SetLocalScale({0.5f, 0.5f, 1.0f});
    // On the 540 x 960 canvas, with y growing upwards, stretched anchors span everything and a
    // delta of -40 leaves 500 x 920, 20 in from each side. Pinned to the top right, the pivot
    // lands at (535, 955), and a 50 x 50 box hanging from it begins at (485, 905).
    const struct {
        const char* label;
        GameObject* parent;
        Placement placement;
        Rect want;  // canvas units
    } cases[] = {
        {"centred", canvas, {.size = {100.0f, 50.0f}}, {{220.0f, 455.0f}, {100.0f, 50.0f}}},
        {"stretched with a margin",
         canvas,
         {.anchorMin = {0.0f, 0.0f}, .anchorMax = {1.0f, 1.0f}, .size = {-40.0f, -40.0f}},
         {{20.0f, 20.0f}, {500.0f, 920.0f}}},
        {"bottom left corner",
         canvas,
         {.anchorMin = {0.0f, 0.0f},
          .anchorMax = {0.0f, 0.0f},
          .pivot = {0.0f, 0.0f},
          .size = {30.0f, 40.0f},
          .position = {10.0f, 20.0f}},
         {{10.0f, 20.0f}, {30.0f, 40.0f}}},
        {"top right corner, pivot at its own corner",
         canvas,
         {.anchorMin = {1.0f, 1.0f},
          .anchorMax = {1.0f, 1.0f},
          .pivot = {1.0f, 1.0f},
          .size = {50.0f, 50.0f},
          .position = {-5.0f, -5.0f}},
         {{485.0f, 905.0f}, {50.0f, 50.0f}}},
        {"inside a parent at half scale",
         scaled,
         {.anchorMin = {1.0f, 1.0f}, .anchorMax = {1.0f, 1.0f}, .size = {20.0f, 20.0f}},
         {{315.0f, 525.0f}, {10.0f, 10.0f}}},
    };
    for (const auto& c : cases) {
        GameObject* element = Element(*c.parent, c.label, c.placement);
        const std::optional<Rect> rect = UILayout::CanvasRect(*element);
        ASSERT_TRUE(rect) << c.label;
        EXPECT_NEAR(rect->min.x, c.want.min.x, 1e-3f) << c.label;
        EXPECT_NEAR(rect->min.y, c.want.min.y, 1e-3f) << c.label;
        EXPECT_NEAR(rect->size.x, c.want.size.x, 1e-3f) << c.label;
        EXPECT_NEAR(rect->size.y, c.want.size.y, 1e-3f) << c.label;
        // Pixels are canvas units times the scale factor of 2, so the centred case begins at x =
        // 440.
        const std::optional<Rect> pixels = UILayout::ScreenRect(*element);
        EXPECT_NEAR(pixels->min.x, 2.0f * c.want.min.x, 1e-3f) << c.label;
        EXPECT_NEAR(pixels->size.y, 2.0f * c.want.size.y, 1e-3f) << c.label;
    }
    // Off any canvas there is no layout.
    EXPECT_FALSE(UILayout::CanvasRect(*engine.GetScene().CreateGameObject("Loose")));
}

TEST(CanvasScaler, ExpandKeepsTheReferenceLayoutWholeOnSurfacesOfEveryShape) {
    using Mode = CanvasScaler::ScreenMatchMode;
    Engine engine;
    GameObject* object = RootCanvas(engine.GetScene(), "Canvas");
    auto* canvas = object->GetComponent<Canvas>();
    auto* scaler = object->AddComponent<CanvasScaler>();
    const struct {
        const char* shape;
        glm::vec2 pixels;
        Mode mode;
        float scale;
        glm::vec2 canvasSize;  // canvas units
    } cases[] = {
        {"9:16", {540.0f, 960.0f}, Mode::EXPAND, 1.0f, {540.0f, 960.0f}},
        {"9:16 at twice the size", {1080.0f, 1920.0f}, Mode::EXPAND, 2.0f, {540.0f, 960.0f}},
        {"9:19.5, a tall phone",
         {440.0f, 953.0f},
         Mode::EXPAND,
         440.0f / 540.0f,
         {540.0f, 953.0f * 540.0f / 440.0f}},
        {"3:4, a tablet", {720.0f, 960.0f}, Mode::EXPAND, 1.0f, {720.0f, 960.0f}},
        {"16:9, a desktop",
         {960.0f, 540.0f},
         Mode::EXPAND,
         540.0f / 960.0f,
         {960.0f * 960.0f / 540.0f, 960.0f}},
        {"16:9 shrunk", {960.0f, 540.0f}, Mode::SHRINK, 960.0f / 540.0f, {540.0f, 540.0f * 540.0f / 960.0f}},
        // Matching the width alone, a landscape surface is a sliver of the reference height.
        {"16:9 by the width",
         {960.0f, 540.0f},
         Mode::MATCH_WIDTH_OR_HEIGHT,
         960.0f / 540.0f,
         {540.0f, 303.75f}},
    };
    // One canvas and scaler serve all the cases, so a new pixel size or mode has to replace the
    // earlier scale as soon as the setters return.
    for (const auto& c : cases) {
        canvas->SetPixelSize(c.pixels);
        scaler->SetScreenMatchMode(c.mode);
        EXPECT_NEAR(canvas->GetScaleFactor(), c.scale, 1e-4f) << c.shape;
        EXPECT_NEAR(canvas->GetSize().x, c.canvasSize.x, 0.05f) << c.shape;
        EXPECT_NEAR(canvas->GetSize().y, c.canvasSize.y, 0.05f) << c.shape;
    }
}

// Gives each test a fresh engine with one canvas at sorting order 0. No pixel size is set, so the
// tests count on a default surface of 540 x 960.
class EventSystemTest : public ::testing::Test {
protected:
    // The scene's event system exists from the start, as the game's first scene has one.
    EventSystemTest() : m_canvas(RootCanvas(m_engine.GetScene(), "Screens")) { EventSystem::Current(); }

    // A tap at a point (pixels): down in one frame, up in the next.
    void Tap(glm::vec2 at) {
        // The script is laid out first and played afterwards: NextFrame puts the release one frame
        // after the press, hence two frames to run.
        m_engine.GetScriptedPointer().Press(at);
        m_engine.GetScriptedPointer().NextFrame();
        m_engine.GetScriptedPointer().Release();
        m_engine.RunFrames(2);
    }

    // Must stay ahead of the canvas, which the constructor's initialiser creates in this engine's
    // scene.
    Engine m_engine;
    GameObject* m_canvas;
    const glm::vec2 m_centre{270.0f, 480.0f};  // pixels: the middle of a 540 x 960 surface
};

TEST_F(EventSystemTest, ATapPressesTheButtonUnderItAndADragOffItDoesNot) {
    int presses = 0;
    Button* play = CountingButton(*m_canvas, "Play", {.size = {200.0f, 100.0f}}, presses);
    ScriptedPointer& pointer = m_engine.GetScriptedPointer();

    // The button spans (170, 430) to (370, 530), so the centre hits it and (10, 10) misses.
    pointer.Press(m_centre);
    m_engine.Tick(1.0 / 60.0);
    EventSystem* events = EventSystem::Current();
    EXPECT_TRUE(events->IsPointerDownThisFrame());
    EXPECT_TRUE(events->IsPointerDownOnUIThisFrame());
    EXPECT_EQ(events->GetPressedControl(), play);
    EXPECT_EQ(events->GetSelectedControl(), play) << "selected as the pointer goes down";
    EXPECT_EQ(presses, 0) << "a button goes off on release, not on press";
    pointer.Release();
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(events->GetPressedControl(), nullptr);
    EXPECT_EQ(events->GetSelectedControl(), play);

    // Down on the button but up at (10, 10): a press counts only if the pointer is released over
    // the control.
    pointer.Press(m_centre);
    pointer.NextFrame();
    pointer.MoveTo({10.0f, 10.0f});
    pointer.Release();
    m_engine.RunFrames(2);
    EXPECT_EQ(presses, 1) << "released away from the button";

    // With no NextFrame between them, both edges arrive in a single tick and neither may hide the
    // other.
    pointer.Press(m_centre);
    pointer.Release();
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(presses, 2) << "down and up within one frame";

    pointer.Press({10.0f, 10.0f});
    m_engine.Tick(1.0 / 60.0);
    EXPECT_TRUE(events->IsPointerDownThisFrame());
    EXPECT_FALSE(events->IsPointerDownOnUIThisFrame()) << "nothing of the interface there";
    EXPECT_EQ(events->GetSelectedControl(), nullptr);
}

TEST_F(EventSystemTest, WhatIsDrawnOnTopTakesThePressAndLockedControlsIgnoreIt) {
    int presses = 0;
    Button* play = CountingButton(*m_canvas, "Play", {.size = {200.0f, 100.0f}}, presses);
    // A popup's backdrop on a canvas drawn over the screens, and a label on the button.
    GameObject* popups = RootCanvas(m_engine.GetScene(), "Popups", 10);
    // The size stays at its default 100, which stretched anchors add to the canvas, so the
    // backdrop overhangs by 50 units on each side and covers the centre.
    GameObject* backdrop =
        Element(*popups, "Backdrop", {.anchorMin = {0.0f, 0.0f}, .anchorMax = {1.0f, 1.0f}});
    backdrop->AddComponent<Image>();
    auto* backdropGroup = backdrop->AddComponent<CanvasGroup>();
    // The label lies over the button's middle, right where the taps land; if text took the
    // pointer, the button would miss them.
    Element(play->GetGameObject(), "Label", {})->AddComponent<Text>("Play");
    auto* screenGroup = m_canvas->AddComponent<CanvasGroup>();

    Tap(m_centre);
    EXPECT_EQ(presses, 0) << "the backdrop covers the button";
    backdropGroup->Hide();
    Tap(m_centre);
    EXPECT_EQ(presses, 1) << "a hidden group lets presses through, and a label never takes them";

    screenGroup->SetInteractable(false);
    Tap(m_centre);
    EXPECT_EQ(presses, 1) << "the screen's group locks its controls";
    // The group is unlocked first, so that the button's own flag is the only lock left. Press,
    // called directly, respects it too.
    screenGroup->SetInteractable(true);
    play->SetInteractable(false);
    Tap(m_centre);
    EXPECT_FALSE(play->Press());
    EXPECT_EQ(presses, 1) << "the button itself is locked";
}

TEST_F(EventSystemTest, TogglesFlipAndTellTheirListenersOfChangesOnly) {
    GameObject* object = Element(*m_canvas, "Music", {});
    object->AddComponent<Image>();
    auto* toggle = object->AddComponent<Toggle>();
    std::vector<bool> heard;
    toggle->AddListener([&](bool isOn) { heard.push_back(isOn); });

    // The taps flip false to true to false and are heard as {true, false}. Setting false again is
    // no change, and the silent setter turns the toggle on unheard, so the list stays at two while
    // IsOn ends true.
    Tap(m_centre);
    Tap(m_centre);
    toggle->SetIsOn(false);
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(EventSystemTest, PressingByNameTakesTheTopmostUsableControlOfThatName) {
    int underneath = 0;
    int onTop = 0;
    CountingButton(*m_canvas, "Ok", {}, underneath);
    GameObject* popups = RootCanvas(m_engine.GetScene(), "Popups", 5);
    Button* top = CountingButton(*popups, "Ok", {}, onTop);
    EventSystem* events = EventSystem::Current();

    // The "Ok" at order 5 wins over the one at order 0. While locked it blocks the name and does
    // not pass the press down; once inactive it is left out of the search and the lower one is
    // reached.
    EXPECT_TRUE(events->PressControl("Ok"));
    EXPECT_EQ(onTop, 1);
    EXPECT_EQ(events->GetSelectedControl(), top);
    top->SetInteractable(false);
    EXPECT_FALSE(events->PressControl("Ok")) << "the one on top is locked";
    top->GetGameObject().SetActive(false);
    EXPECT_TRUE(events->PressControl("Ok"));
    EXPECT_EQ(underneath, 1);
    EXPECT_FALSE(events->PressControl("Missing"));
}

}  // namespace
}  // namespace skid::ui
