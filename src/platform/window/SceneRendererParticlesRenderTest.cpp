// Particles in the window: squares facing the camera in their own colours, blended over the world
// and hidden behind what stands in front of them.
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/window/Screenshot.h"
#include "support/PixelChecks.h"
#include "support/WindowTestScene.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

using namespace skid::testing;

constexpr glm::vec4 SPARK{1.0f, 0.1f, 0.1f, 1.0f};

// The camera stands ten metres before the origin on the z axis, so whatever a test puts at the
// origin lands in the middle of the picture.
class ParticlesRender : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp also keeps the test body from running, so no test goes on
        // without a window.
        if (!s.Ready()) GTEST_FAIL() << "no window with a GL 3.3 context (run under tests/run-under-xvfb)";
        GameObject* eye = s.engine.GetScene().CreateGameObject("Main Camera");
        eye->GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
        eye->AddComponent<Camera>()->SetBackgroundColor(SKY);
    }
    // One still particle of `size` metres at `at`, in `colour`.
    ParticleEmitter* Spark(const glm::vec3& at, float size, const glm::vec4& colour) {
        GameObject* object = s.engine.GetScene().CreateGameObject("Spark");
        object->GetTransform().SetPosition(at);
        auto* emitter = object->AddComponent<ParticleEmitter>();
        ParticleEmitter::Settings settings;
        // One particle that far outlives the few frames run, with equal start and end values, so
        // size and colour do not depend on its age.
        settings.burst = 1;
        settings.lifetime = 100.0f;
        settings.startSize = settings.endSize = size;
        settings.startColor = settings.endColor = colour;
        emitter->SetSettings(settings);
        return emitter;
    }
    glm::vec4 Centre(const Screenshot& shot) const { return shot.Pixel(shot.size.x / 2, shot.size.y / 2); }
    WindowScene s;
};

TEST_F(ParticlesRender, AParticleIsASquareOfItsSizeInItsColourFacingTheCamera) {
    Spark({0.0f, 0.0f, 0.0f}, 2.0f, SPARK);
    s.RunFrames(2);
    const Screenshot shot = s.Capture();
    EXPECT_EQ(s.renderer->GetSceneRenderer().ParticlesDrawnLastFrame(), 1u);
    EXPECT_TRUE(IsExactly(Centre(shot), SPARK)) << "unlit, in its own colour";
    // Two metres at ten, through the camera's field of view: its edge on the picture in pixels.
    const Camera& camera = *Camera::Main();
    // One metre is half the square's edge, so the distance between these two points on screen is
    // half its width in pixels.
    const float half =
        camera.WorldToScreenPoint({1.0f, 0.0f, 0.0f}).x - camera.WorldToScreenPoint({0.0f, 0.0f, 0.0f}).x;
    const glm::ivec2 c = shot.size / 2;
    // The margin keeps the samples clear of rounding at the edge: a half width of 40.6 is checked
    // at 37 and 43 pixels.
    const int inside = static_cast<int>(half) - 3, outside = static_cast<int>(half) + 3;
    for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(0, 1), glm::ivec2(-1, 0), glm::ivec2(0, -1)}) {
        EXPECT_TRUE(IsExactly(shot.Pixel(c.x + d.x * inside, c.y + d.y * inside), SPARK));
        EXPECT_TRUE(IsExactly(shot.Pixel(c.x + d.x * outside, c.y + d.y * outside), SKY));
    }
}

// At alpha 0.5 the blend is the plain average of particle and sky. The tolerance of 0.02 is about
// five steps of an 8-bit channel.
TEST_F(ParticlesRender, HalfSeeThroughParticlesBlendAndAWallInFrontHidesThem) {
    Spark({0.0f, 0.0f, 0.0f}, 2.0f, {SPARK.r, SPARK.g, SPARK.b, 0.5f});
    s.RunFrames(2);
    const glm::vec4 blended = Centre(s.Capture());
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(blended[c], (SPARK[c] + SKY[c]) / 2.0f, 0.02f) << c;

    GameObject* wall = s.engine.GetScene().CreateGameObject("Wall");
    wall->AddComponent<MeshFilter>()->SetSharedMesh(BoxMesh({3.0f, 3.0f, 0.1f}));
    wall->AddComponent<MeshRenderer>()->SetColor(BOX);
    // At z -3 the wall is between the camera at -10 and the particle at 0, so the depth it writes
    // rejects the particle. The wall is lit, hence the check for a shade and not for the exact
    // colour.
    wall->GetTransform().SetPosition({0.0f, 0.0f, -3.0f});
    s.RunFrames(1);
    EXPECT_TRUE(IsShadeOf(Centre(s.Capture()), BOX));
}

TEST_F(ParticlesRender, AnInactiveEmitterDrawsNothing) {
    ParticleEmitter* emitter = Spark({0.0f, 0.0f, 0.0f}, 2.0f, SPARK);
    s.RunFrames(2);
    // The particle has already had two frames to appear, so only the inactive object can keep it
    // out of the picture. The count shows that it was not even submitted.
    emitter->GetGameObject().SetActive(false);
    const Screenshot shot = s.Capture();
    EXPECT_EQ(s.renderer->GetSceneRenderer().ParticlesDrawnLastFrame(), 0u);
    EXPECT_TRUE(IsExactly(Centre(shot), SKY));
}

}  // namespace
}  // namespace skid
