/*
 * Checks the rectangle arithmetic on its own, then runs one engine frame to see that the component
 * applies it to a real camera.
 */
#include "camera/CameraAutoFit.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(CameraAutoFit, LetterboxesTallScreensAndPillarboxesWideOnes) {
    // In the first row 0.5625 / 0.56097 is 1.0027, slightly too wide, so the width shrinks to
    // 0.99728 with 0.00136 at either side. The third row has exactly the reference shape and gets
    // no bars.
    const struct {
        float width, height;
        skid::Camera::Rect want;
    } cases[] = {
        {1080.0f, 1920.0f, {0.00136f, 0.0f, 0.99728f, 1.0f}},
        {1080.0f, 2340.0f, {0.0f, 0.0886f, 1.0f, 0.8227f}},
        {1000.0f, 1000.0f / 0.56097174f, {0.0f, 0.0f, 1.0f, 1.0f}},
        {0.0f, 0.0f, {0.0f, 0.0f, 1.0f, 1.0f}},  // no screen: the whole viewport
    };
    for (const auto& c : cases) {
        const skid::Camera::Rect got = CameraAutoFit::FitViewport(c.width, c.height);
        EXPECT_NEAR(got.x, c.want.x, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(got.y, c.want.y, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(got.width, c.want.width, 1e-4f) << c.width << "x" << c.height;
        EXPECT_NEAR(got.height, c.want.height, 1e-4f) << c.width << "x" << c.height;
    }

    skid::Engine engine;
    auto* object = engine.GetScene().CreateGameObject("Camera");
    auto* camera = object->AddComponent<skid::Camera>();
    // Set before the first frame, because OnStart reads the screen size once and does not follow
    // later changes.
    camera->SetScreenSize({1080.0f, 2340.0f});
    object->AddComponent<CameraAutoFit>();
    engine.RunFrames(1);
    EXPECT_NEAR(camera->GetViewportRect().height, 0.8227f, 1e-4f);
}

}  // namespace
}  // namespace QNGameplay
