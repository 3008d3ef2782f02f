/*
 * Shakes an object in a bare engine and checks how far it strays in each frame and where it comes
 * to rest.
 */
#include "camera/CameraShake.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(CameraShake, JittersLessAndLessAndEndsWhereItStarted) {
    skid::Engine engine;
    auto* object = engine.GetScene().CreateGameObject("Camera");
    const glm::vec3 rest{1.0f, 2.0f, 3.0f};
    object->GetTransform().SetLocalPosition(rest);
    auto* shake = object->AddComponent<CameraShake>();
    // OnStart clears the shaking flag, so it has to run before the shake begins.
    engine.RunFrames(1, 0.1);
    shake->Shake(2.0f, 1.0f);
    float largestEarly = 0.0f;
    float largestLate = 0.0f;
    for (int frame = 0; frame < 10; ++frame) {
        engine.RunFrames(1, 0.1);
        const float offset = glm::length(object->GetTransform().GetLocalPosition() - rest);
        // The offset is worked out before the time is reduced, so frame 0 has full strength and
        // frame 3 at most 1.4.
        EXPECT_LE(offset, 2.0f * (1.0f - 0.1f * static_cast<float>(frame)) + 1e-4f) << frame;
        (frame < 3 ? largestEarly : largestLate) = std::max(frame < 3 ? largestEarly : largestLate, offset);
    }
    EXPECT_NEAR(largestEarly, 2.0f, 0.65f) << "starts near full strength";
    EXPECT_LT(largestLate, largestEarly);
    // Spare frames, as ten float steps of 0.1 may not land exactly on zero.
    engine.RunFrames(2, 0.1);
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_EQ(object->GetTransform().GetLocalPosition(), rest);
}

}  // namespace
}  // namespace QNGameplay
