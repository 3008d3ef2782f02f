// The window under Xvfb with Mesa's software renderer (tests/run-under-xvfb): a small race-like
// scene drawn for real and read back by pixels, and the window's events reaching the engine.
#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemBack.h"
#include "platform/ui/Text.h"
#include "platform/window/Screenshot.h"
#include "platform/window/Window.h"
#include "platform/window/WindowFrameLoop.h"
#include "platform/window/WindowRenderer.h"
#include "support/PixelChecks.h"
#include "support/WindowTestScene.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace skid {
namespace {

using namespace skid::testing;

// The element's rectangle in picture pixels.
std::pair<glm::ivec2, glm::ivec2> PictureRect(const WindowScene& s, const GameObject& element) {
    const ui::Rect rect = *ui::UILayout::ScreenRect(element);
    const glm::ivec2 a = s.PicturePoint({rect.min.x, rect.Max().y});
    const glm::ivec2 b = s.PicturePoint({rect.Max().x, rect.min.y});
    return {a, b};
}

class WindowRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s.Ready()) GTEST_FAIL() << "no window with a GL 3.3 context (run under tests/run-under-xvfb)";
    }
    WindowScene s;
};

TEST_F(WindowRender, DrawsTheRoadUnderTheSkyWithTheBoxAndTheInterfaceOnTop) {
    RaceLikeScene scene(s.engine.GetScene());
    s.RunFrames(3);
    const Screenshot shot = s.Capture();
    ASSERT_FALSE(shot.IsEmpty());
    const glm::ivec2 size = s.window->GetDrawableSize();
    ASSERT_EQ(shot.size, size);
    EXPECT_EQ(size, glm::ivec2(540, 960));
    // The window gave the camera its shape.
    EXPECT_FLOAT_EQ(scene.camera->GetAspect(), 540.0f / 960.0f);
    EXPECT_EQ(scene.camera->GetScreenSize(), glm::vec2(size));
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "window-render.png";
    ASSERT_TRUE(shot.WritePng(file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);

    // The top is sky, exactly its colour (the title sits lower).
    EXPECT_EQ(ShareOf(shot, {0, 0}, {size.x, 20}, [](const glm::vec4& p) { return IsExactly(p, SKY); }),
              1.0f);
    // The road fills the middle of the picture.
    EXPECT_GT(ShareOf(shot, {size.x * 3 / 10, size.y * 45 / 100}, {size.x * 7 / 10, size.y * 65 / 100},
                      [](const glm::vec4& p) { return IsShadeOf(p, ROAD); }),
              0.95f);
    // The box is where the camera projects it.
    const glm::vec3 boxOnScreen = scene.camera->WorldToScreenPoint(scene.box->GetTransform().GetPosition());
    const glm::ivec2 boxPixel = s.PicturePoint(glm::vec2(boxOnScreen));
    EXPECT_TRUE(IsShadeOf(shot.Pixel(boxPixel.x, boxPixel.y), BOX)) << boxPixel.x << "," << boxPixel.y;

    // The title is drawn in white over the sky.
    const auto [titleMin, titleMax] = PictureRect(s, *scene.title);
    EXPECT_GT(ShareOf(shot, titleMin, titleMax, IsWhite), 0.05f);
    // The names in Chinese, Japanese and Korean come out as glyphs of the fallback font.
    const auto [namesMin, namesMax] = PictureRect(s, *scene.names);
    EXPECT_GT(ShareOf(shot, namesMin, namesMax, IsWhite), 0.02f);
    ImFont* font = s.renderer->GetPainter().GetFonts().GetFont();
    ASSERT_NE(font, nullptr);
    for (ImWchar c : {0x674E, 0x9F99, 0x3055, 0xAE40}) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << c;

    // The bar is filled halfway from the left.
    const auto [barMin, barMax] = PictureRect(s, *scene.bar);
    const int quarter = (barMax.x - barMin.x) / 4;
    const int middleY = (barMin.y + barMax.y) / 2;
    EXPECT_TRUE(IsExactly(shot.Pixel(barMin.x + quarter, middleY), BAR));
    EXPECT_FALSE(IsExactly(shot.Pixel(barMax.x - quarter, middleY), BAR));
}

TEST_F(WindowRender, ARebuiltOrRemovedMeshIsDrawnAsItIsNow) {
    RaceLikeScene scene(s.engine.GetScene());
    s.RunFrames(2);
    // Far out on the right at the road's distance: off a 12 m road, on a 60 m one.
    const glm::vec3 aside = scene.camera->WorldToScreenPoint({20.0f, 0.0f, 60.0f});
    const glm::ivec2 pixel = s.PicturePoint(glm::vec2(aside));
    EXPECT_TRUE(IsExactly(s.Capture().Pixel(pixel.x, pixel.y), SKY));

    scene.road->SetModuleScale(0, {60.0f, 1.0f});
    EXPECT_TRUE(IsShadeOf(s.Capture().Pixel(pixel.x, pixel.y), ROAD));

    const size_t cached = s.renderer->GetSceneRenderer().CachedMeshCount();
    s.engine.GetScene().Destroy(&scene.road->GetGameObject());
    s.RunFrames(2);
    EXPECT_EQ(s.renderer->GetSceneRenderer().CachedMeshCount(), cached - 1);
    const glm::ivec2 middle = s.window->GetDrawableSize() / 2;
    EXPECT_TRUE(IsExactly(s.Capture().Pixel(middle.x, middle.y), SKY));
}

// Events as the desktop sends them, in window points from the top left.
void PushMouse(Window& window, Uint32 type, glm::ivec2 point) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(window.GetSdlWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = point.x;
    event.button.y = point.y;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = point.x;
        event.motion.y = point.y;
    }
    SDL_PushEvent(&event);
}

void PushWindowEvent(Window& window, Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window.GetSdlWindow());
    event.window.event = what;
    SDL_PushEvent(&event);
}

struct PauseProbe final : Component {
    std::vector<bool> pauses;
    int quits = 0;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnApplicationQuit() override { ++quits; }
};

TEST_F(WindowRender, TheMouseIsThePointerEscapeIsBackAndTheWindowPausesResumesAndQuits) {
    GameObject* canvas = s.engine.GetScene().CreateGameObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* play = UIElement(*canvas, "Play", {0.5f, 0.5f}, {200.0f, 100.0f}, {0.0f, 0.0f});
    play->AddComponent<ui::Image>();
    int presses = 0;
    play->AddComponent<ui::Button>()->AddListener([&presses] { ++presses; });
    ui::EventSystem::Current();
    auto* probe = s.engine.GetScene().CreateGameObject("Probe")->AddComponent<PauseProbe>();
    int backs = 0;
    Connection onBack = ui::SystemBack::Pressed.Subscribe([&backs] { ++backs; });
    s.RunFrames(1);

    // A click on the button shorter than a frame presses it.
    const glm::ivec2 centre = s.window->GetSize() / 2;
    PushMouse(*s.window, SDL_MOUSEBUTTONDOWN, centre);
    PushMouse(*s.window, SDL_MOUSEBUTTONUP, centre);
    s.RunFrames(1);
    EXPECT_EQ(presses, 1);

    // A drag: pixels from the bottom left, the press held until released.
    PushMouse(*s.window, SDL_MOUSEBUTTONDOWN, {100, 900});
    s.RunFrames(1);
    EXPECT_TRUE(s.engine.GetPointer().pressedThisFrame);
    PushMouse(*s.window, SDL_MOUSEMOTION, {140, 700});
    s.RunFrames(1);
    EXPECT_TRUE(s.engine.GetPointer().held);
    EXPECT_EQ(s.engine.GetPointer().position, glm::vec2(140.0f, 960.0f - 700.0f));
    PushMouse(*s.window, SDL_MOUSEBUTTONUP, {150, 650});
    s.RunFrames(1);
    EXPECT_TRUE(s.engine.GetPointer().releasedThisFrame);
    EXPECT_FALSE(s.engine.GetPointer().held);
    EXPECT_EQ(presses, 1);

    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
    s.RunFrames(1);
    EXPECT_EQ(backs, 1);

    // Minimised: the game pauses and no frame runs until the window is back.
    PushWindowEvent(*s.window, SDL_WINDOWEVENT_MINIMIZED);
    s.RunFrames(1);
    const int64_t frameWhenPaused = s.engine.GetTimeState().frameCount;
    s.RunFrames(3);
    EXPECT_EQ(s.engine.GetTimeState().frameCount, frameWhenPaused);
    PushWindowEvent(*s.window, SDL_WINDOWEVENT_RESTORED);
    s.RunFrames(1);
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(s.engine.GetTimeState().frameCount, frameWhenPaused + 1);
    // The time in the background is not one long frame.
    EXPECT_NEAR(s.engine.GetTimeState().unscaledDeltaTime, 0.0f, 1e-6f);

    PushWindowEvent(*s.window, SDL_WINDOWEVENT_CLOSE);
    s.RunFrames(1);
    EXPECT_TRUE(s.engine.IsQuitting());
    EXPECT_EQ(probe->quits, 1);
    EXPECT_FALSE(s.loop->RunOnce());
}

// With the switch, leaving the window is the phone's trip to the background; without it (the
// default) the game goes on behind another window. Minimised and unfocused, it comes back only when
// both are over.
TEST(WindowFocus, LosingTheFocusPausesOnlyWhenAskedAndBothReasonsMustEnd) {
    for (const bool pauseOnFocusLoss : {false, true}) {
        SCOPED_TRACE(pauseOnFocusLoss);
        WindowOptions options;
        options.pauseOnFocusLoss = pauseOnFocusLoss;
        WindowScene s(options);
        ASSERT_TRUE(s.Ready()) << "no window with a GL 3.3 context (run under tests/run-under-xvfb)";
        auto* probe = s.engine.GetScene().CreateGameObject("Probe")->AddComponent<PauseProbe>();
        s.RunFrames(1);
        PushWindowEvent(*s.window, SDL_WINDOWEVENT_FOCUS_LOST);
        s.RunFrames(1);
        EXPECT_EQ(s.window->IsPaused(), pauseOnFocusLoss);
        PushWindowEvent(*s.window, SDL_WINDOWEVENT_MINIMIZED);
        s.RunFrames(1);
        PushWindowEvent(*s.window, SDL_WINDOWEVENT_RESTORED);
        s.RunFrames(1);
        EXPECT_EQ(s.window->IsPaused(), pauseOnFocusLoss) << "still elsewhere";
        PushWindowEvent(*s.window, SDL_WINDOWEVENT_FOCUS_GAINED);
        s.RunFrames(1);
        EXPECT_FALSE(s.window->IsPaused());
        EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    }
}

}  // namespace
}  // namespace skid
