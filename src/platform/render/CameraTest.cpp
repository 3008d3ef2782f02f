/*
 * Checks the camera's projections against positions worked out by hand, and the refusal of bad
 * settings. Each test gets a fresh engine with one camera that starts with default settings. The
 * tests cover the directions on screen, the edges of the field of view, the way back from viewport
 * to world, points behind the camera, a partial viewport rectangle and the choice of main camera.
 */
#include "platform/render/Camera.h"

#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

class CameraTest : public ::testing::Test {
protected:
    // Must be declared before the camera: members are initialised in order, and the camera is
    // created in this engine's scene.
    Engine engine;
    Camera* camera = engine.GetScene().CreateGameObject("Camera")->AddComponent<Camera>();
};

TEST_F(CameraTest, ProjectsAheadRightAndUpOntoTheViewport) {
    camera->GetTransform().SetPosition({0, 10, -20});
    const struct {
        glm::vec3 world;
        bool right, up;
    } cases[] = {{{5, 10, 0}, true, false}, {{-5, 10, 0}, false, false}, {{0, 15, 0}, false, true}};

    const glm::vec3 centre = camera->WorldToViewportPoint({0, 10, 0});
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // From z -20 to z 0 is 20 units ahead; the depth is in world units, not the -1..1 of clip
    // space.
    EXPECT_NEAR(centre.z, 20.0f, 1e-4f);
    for (const auto& c : cases) {
        const glm::vec3 v = camera->WorldToViewportPoint(c.world);
        // The margin keeps a point on the centre line, which may round to just over 0.5, from
        // counting as right or up.
        EXPECT_EQ(v.x > 0.5f + 1e-4f, c.right) << c.world.x;
        EXPECT_EQ(v.y > 0.5f + 1e-4f, c.up) << c.world.y;
        EXPECT_GT(v.z, 0.0f);
    }
}

TEST_F(CameraTest, TheEdgeOfTheFieldOfViewIsTheEdgeOfTheViewportAndRoundTrips) {
    camera->SetFieldOfView(90.0f);
    camera->SetAspect(0.5f);
    // 45 degrees up at 10 units ahead is 10 units up; across, half of that
    const glm::vec3 top = camera->WorldToViewportPoint({0, 10, 10});
    EXPECT_NEAR(top.y, 1.0f, 1e-5f);
    const glm::vec3 side = camera->WorldToViewportPoint({5, 0, 10});
    EXPECT_NEAR(side.x, 1.0f, 1e-5f);

    // Moved and turned, so that the round trip also exercises the view matrix and its inverse.
    camera->GetTransform().SetPositionAndRotation({3, 4, 5}, Rotation::Euler({20, 130, 0}));
    const glm::vec3 world{7, -2, 30};
    const glm::vec3 back = camera->ViewportToWorldPoint(camera->WorldToViewportPoint(world));
    EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
}

TEST_F(CameraTest, APointBehindHasNegativeDepthAndScreenPointsUseTheViewportRectangle) {
    EXPECT_LT(camera->WorldToViewportPoint({0, 0, -5}).z, 0.0f);
    EXPECT_EQ(camera->WorldToViewportPoint({0, 0, 0}).z, 0.0f) << "in the camera's plane, no NaN";

    camera->SetScreenSize({200, 100});
    // The right half of the screen. Its centre is at x (0.5 + 0.5 * 0.5) * 200 = 150 and y 0.5 *
    // 100 = 50.
    camera->SetViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
    const glm::vec3 screen = camera->WorldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(screen.x, 150.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 50.0f, 1e-3f);
    const glm::vec3 viewport = camera->ScreenToViewportPoint(screen);
    EXPECT_NEAR(viewport.x, 0.5f, 1e-5f);
    EXPECT_NEAR(viewport.y, 0.5f, 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraAndBadSettingsAreRefused) {
    EXPECT_EQ(Camera::Main(), camera);
    camera->SetEnabled(false);
    // The only camera is disabled, and there is no fallback to a disabled one.
    EXPECT_EQ(Camera::Main(), nullptr);

    camera->SetFieldOfView(std::nanf(""));
    camera->SetAspect(0.0f);
    // Far lies before near, so neither plane changes.
    camera->SetClipPlanes(10.0f, 1.0f);
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera->GetAspect(), Camera::DEFAULT_ASPECT);
    EXPECT_EQ(camera->GetNearClipPlane(), 0.3f);
}

}  // namespace
}  // namespace skid
