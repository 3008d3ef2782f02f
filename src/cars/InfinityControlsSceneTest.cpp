/*
 * Runs one ball through a press, a drag, a release and an inverted drag, and checks its push
 * direction, velocity and heading. The steps share one body, so each starts from the motion the
 * last one left.
 */
#include "cars/InfinityControls.h"

#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(InfinityControls, AHeldDragPushesTheBodyAlongItAndTurnsItThatWay) {
    skid::Engine engine;
    skid::PhysicsWorld world(engine);
    // With no gravity, a change in velocity comes from the controls, and the ball can coast after
    // the release.
    world.SetGravity(glm::vec3(0.0f));
    engine.GetScene().CreateGameObject("Camera")->AddComponent<skid::Camera>();
    skid::GameObject* ball = engine.GetScene().CreateGameObject("Ball");
    ball->AddComponent<skid::SphereCollider>();
    auto* body = ball->AddComponent<skid::Rigidbody>();
    auto* controls = ball->AddComponent<InfinityControls>();
    controls->m_setLookAt = true;

    skid::ScriptedPointer& pointer = engine.GetScriptedPointer();
    pointer.Press({100.0f, 100.0f});
    engine.RunFrames(1, 0.02);
    EXPECT_EQ(controls->GetMoveDirection(), glm::vec3(0.0f)) << "no drag yet";
    pointer.MoveTo({300.0f, 100.0f});  // to the right on screen
    engine.RunFrames(30, 0.02);
    EXPECT_NEAR(controls->GetMoveDirection().x, 1.0f, 1e-5f);
    EXPECT_GT(body->GetVelocity().x, 0.0f);
    EXPECT_NEAR(body->GetVelocity().z, 0.0f, 1e-4f);
    // At the default share of 0.5 each physics step halves the angle left, so 90 degrees is down
    // to 0.35 after 8 steps.
    EXPECT_NEAR(skid::Rotation::Yaw(ball->GetTransform().Forward()), 90.0f, 0.5f);

    pointer.Release();
    engine.RunFrames(1, 0.02);
    const glm::vec3 coasting = body->GetVelocity();
    engine.RunFrames(10, 0.02);
    EXPECT_NEAR(body->GetVelocity().x, coasting.x, 1e-4f) << "no push once released";

    controls->m_direction = InfinityControls::Direction::INVERT;
    pointer.Press({100.0f, 100.0f});
    engine.RunFrames(1, 0.02);
    pointer.MoveTo({300.0f, 100.0f});
    engine.RunFrames(30, 0.02);
    // The ball still coasts to the right here, so the check is for a lower speed than before, not
    // a negative one.
    EXPECT_LT(body->GetVelocity().x, coasting.x) << "inverted: pushed back the other way";
}

}  // namespace
}  // namespace QNGameplay
