/*
 * Runs bodies through whole engine ticks and checks what ends up in their transforms and
 * velocities. Steps advances a scene by fixed steps of 0.02 s, while some tests call Tick
 * themselves to stop between steps or to run with time halted. Settings and pushes made by code
 * are read back after the step that takes them in. Expected values come from short hand
 * calculations; exact comparisons are kept for results that must not change by even a rounding
 * error.
 */
#include "platform/math/Rotation.h"
#include "platform/physics/SphereCollider.h"
#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace skid {
namespace {

using testing::ONE_STEP;
using testing::PhysicsScene;

// The tolerance holds for each axis, not for the distance between the points; 0 demands exact
// equality.
void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Rigidbody, ABoxFallsAndComesToRestOnAMeshSurfaceWithoutDrifting) {
    PhysicsScene s;
    s.Ground();
    GameObject* box = s.Box({0.3f, 4.0f, 0.7f});
    // Half a second of free fall covers about 1.3 of the 3.5 units to the landing height, so the
    // box is near 2.7 and still in the air.
    s.Steps(25);
    EXPECT_LT(box->GetTransform().GetPosition().y, 3.0f);  // falling, written back to the transform
    // It lands after roughly 42 steps, which leaves over two seconds to settle before the checks.
    s.Steps(125);
    ExpectNear(box->GetTransform().GetPosition(), {0.3f, 0.5f, 0.7f}, 0.02f);
    EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->GetVelocity()), 0.05f);
    EXPECT_LT(Rotation::Angle(box->GetTransform().GetRotation(), glm::quat(1, 0, 0, 0)), 0.5f);
}

TEST(Rigidbody, AWorldCreatedLateTakesInTheBodiesAndCollidersAlreadyLive) {
    Engine engine;
    GameObject* box = engine.GetScene().CreateGameObject("box");
    box->GetTransform().SetPosition({0, 2, 0});
    box->AddComponent<BoxCollider>();
    auto* body = box->AddComponent<Rigidbody>();
    // The same tick runs before and after the world exists, so the world alone accounts for the
    // fall in the second one.
    engine.Tick(ONE_STEP);
    EXPECT_EQ(box->GetTransform().GetPosition().y, 2.0f);  // no world: nothing moves
    PhysicsWorld world(engine);
    EXPECT_EQ(body->GetWorld(), &world);
    EXPECT_EQ(PhysicsWorld::Of(engine), &world);
    engine.Tick(ONE_STEP);
    EXPECT_LT(box->GetTransform().GetPosition().y, 2.0f);
}

// Adds one push in its first frame update.
class Pusher : public Component {
public:
    Pusher(glm::vec3 push, ForceMode mode, bool torque) : m_push(push), m_mode(mode), m_torque(torque) {}
    void OnUpdate() override {
        // Updates go on running through the later steps; without this flag each would push again
        // and hide whether the first push was cleared.
        if (m_done) return;
        m_done = true;
        auto* body = GetComponent<Rigidbody>();
        if (m_torque)
            body->AddTorque(m_push, m_mode);
        else
            body->AddForce(m_push, m_mode);
    }

private:
    glm::vec3 m_push;
    ForceMode m_mode;
    bool m_torque;
    bool m_done = false;
};

TEST(Rigidbody, WhatAFrameUpdateAddsAppliesToTheNextFixedStepAloneByItsMode) {
    // A 2 kg ball of radius 0.5 (moment of inertia 0.4 m r^2 = 0.2 kg m^2), pushed with 10 along x
    // or turned with 1 about y; one step is 0.02 s.
    const struct {
        // FORCE gives 10 x 0.02 / 2 = 0.1 and IMPULSE 10 / 2 = 5, while the other two leave out
        // the mass: 0.2 and 10. The torques work alike with the inertia of 0.2 in place of the
        // mass: 0.1, 0.02, 5 and 1.
        ForceMode mode;
        bool torque;
        float change;  // metres or radians per second after the step
    } cases[] = {
        {ForceMode::FORCE, false, 10.0f * 0.02f / 2.0f}, {ForceMode::ACCELERATION, false, 10.0f * 0.02f},
        {ForceMode::IMPULSE, false, 10.0f / 2.0f},       {ForceMode::VELOCITY_CHANGE, false, 10.0f},
        {ForceMode::FORCE, true, 1.0f * 0.02f / 0.2f},   {ForceMode::ACCELERATION, true, 1.0f * 0.02f},
        {ForceMode::IMPULSE, true, 1.0f / 0.2f},         {ForceMode::VELOCITY_CHANGE, true, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << static_cast<int>(c.mode) << (c.torque ? " torque" : " force"));
        PhysicsScene s;
        GameObject* ball = s.GetScene().CreateGameObject("ball");
        ball->AddComponent<SphereCollider>();
        auto* body = ball->AddComponent<Rigidbody>();
        body->SetMass(2.0f);
        body->SetUseGravity(false);
        // The default angular drag of 0.05 would turn 5 into 5 / 1.001, about 4.995, which is
        // outside the tolerance.
        body->SetAngularDrag(0.0f);
        ball->AddComponent<Pusher>(c.torque ? glm::vec3(0, 1, 0) : glm::vec3(10, 0, 0), c.mode, c.torque);
        auto moved = [&] { return c.torque ? body->GetAngularVelocity().y : body->GetVelocity().x; };

        s.engine.Tick(0.01);  // half a step: no fixed step yet, the update adds the push
        EXPECT_EQ(moved(), 0.0f);
        s.engine.Tick(0.01);  // the step it waited for
        // The tolerance grows with the expected value above 1, so a change of 10 may be off by
        // 0.001 and small ones by 0.0001.
        EXPECT_NEAR(moved(), c.change, 1e-4f * std::max(1.0f, c.change));
        // A force of 0.1 per step left in place would have reached 0.4 by now.
        s.Steps(3);  // applied once and cleared
        EXPECT_NEAR(moved(), c.change, 1e-4f * std::max(1.0f, c.change));
    }
}

TEST(Rigidbody, ARelativeForceFollowsTheObjectsOwnAxes) {
    PhysicsScene s;
    GameObject* box = s.Box({0, 0, 0});
    box->GetTransform().SetRotation(Rotation::Euler(0, 90, 0));  // facing +x
    auto* body = box->GetComponent<Rigidbody>();
    // One step of gravity would add about -0.196 to y and break the comparison with (3, 0, 0).
    body->SetUseGravity(false);
    // A quarter turn about y carries the object's +z onto the world's +x; VELOCITY_CHANGE keeps
    // the mass out of the result.
    body->AddRelativeForce({0, 0, 3}, ForceMode::VELOCITY_CHANGE);
    s.Steps(1);
    ExpectNear(body->GetVelocity(), {3, 0, 0}, 1e-5f);
}

TEST(Rigidbody, DragSlowsABodyByOneOverOnePlusDragTimesTheStepEachStep) {
    PhysicsScene s;
    GameObject* box = s.Box({0, 0, 0});
    auto* body = box->GetComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(2.0f);
    body->SetAngularDrag(1.0f);
    body->SetVelocity({10, 0, 0});
    body->SetAngularVelocity({0, 4, 0});
    s.Steps(5);
    // 10 / 1.04^5 is about 8.219. Exponential decay, 10 x e^-0.2, would give about 8.187, so the
    // tolerance tells the two formulas apart.
    EXPECT_NEAR(body->GetVelocity().x, 10.0f / std::pow(1.0f + 2.0f * 0.02f, 5.0f), 1e-4f);
    EXPECT_NEAR(body->GetAngularVelocity().y, 4.0f / std::pow(1.0f + 1.0f * 0.02f, 5.0f), 1e-4f);
}

TEST(Rigidbody, AKinematicBodyFollowsItsTransformAndPushesDynamicBodiesAside) {
    PhysicsScene s;
    s.Ground();
    // Its face starts at x = 0.5 and the crate's near side at 1.5, so they meet after about ten of
    // the moves below.
    GameObject* pusher = s.Box({0, 0.5f, 0}, 1.0f, {1, 1, 3});
    auto* kinematic = pusher->GetComponent<Rigidbody>();
    kinematic->SetKinematic(true);
    GameObject* crate = s.Box({2.0f, 0.5f, 0});
    s.Steps(10);  // settle
    for (int step = 1; step <= 40; ++step) {
        pusher->GetTransform().SetPosition({0.1f * static_cast<float>(step), 0.5f, 0});  // 5 m/s along x
        s.Steps(1);
        // Compared exactly, since even a slight push back from the crate would show.
        ASSERT_EQ(pusher->GetTransform().GetPosition().x,
                  0.1f * static_cast<float>(step));  // never pushed back
    }
    // No velocity was set: it comes from the transform's motion, 0.1 per step of 0.02 s.
    ExpectNear(kinematic->GetVelocity(), {5, 0, 0}, 1e-3f);
    // The pusher ends at x = 4 with its face at 4.5, and the crate's centre must be beyond that
    // face.
    EXPECT_GT(crate->GetTransform().GetPosition().x, 4.0f + 0.5f);  // shoved ahead of the pusher's face

    RaycastHit hit;
    ASSERT_TRUE(s.world.Raycast({4.0f, 5, 0}, {0, -1, 0}, 10.0f, PhysicsWorld::ALL_LAYERS, hit));
    EXPECT_EQ(hit.gameObject, pusher);  // Bullet has it where the transform put it
}

TEST(Rigidbody, FreezeConstraintsHoldAgainstImpulsesTorquesAndContacts) {
    PhysicsScene s;
    s.Ground();
    GameObject* box = s.Box({0, 3, 0});
    auto* body = box->GetComponent<Rigidbody>();
    body->SetConstraints(FREEZE_POSITION_X | FREEZE_ROTATION);
    // Most of the impulse points along the frozen axis, so a leak would be plain to see, while the
    // part along z must still get through.
    body->AddForce({50, 0, 5}, ForceMode::IMPULSE);
    body->AddTorque({3, 7, 2}, ForceMode::IMPULSE);
    s.Steps(100);
    const glm::vec3 position = box->GetTransform().GetPosition();
    // Exact zero is expected: a frozen axis takes no part of an impulse or a contact, so there is
    // no small error to allow for.
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_NEAR(position.y, 0.5f, 0.02f);  // fell and landed
    EXPECT_GT(position.z, 1.0f);           // slid along z, the free axis
    EXPECT_EQ(Rotation::Angle(box->GetTransform().GetRotation(), glm::quat(1, 0, 0, 0)), 0.0f);
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
}

TEST(Rigidbody, AtTimeScaleZeroNothingMovesAndWhatWasAddedWaitsForTheFirstStep) {
    PhysicsScene s;
    GameObject* box = s.Box({0, 10, 0});
    auto* body = box->GetComponent<Rigidbody>();
    body->SetVelocity({1, 0, 0});
    Time::SetTimeScaleAndStep(0.0f);
    body->AddForce({0, 0, 4}, ForceMode::VELOCITY_CHANGE);
    // Half a second of frames, enough for 25 fixed steps if time were running.
    for (int i = 0; i < 30; ++i) s.engine.Tick(1.0 / 60.0);
    ExpectNear(box->GetTransform().GetPosition(), {0, 10, 0}, 0.0f);
    ExpectNear(body->GetVelocity(), {1, 0, 0}, 0.0f);

    Time::SetTimeScaleAndStep(1.0f);
    s.Steps(1);
    // Exactly one helping of the push: the halted frames neither lost it nor applied it.
    EXPECT_NEAR(body->GetVelocity().z, 4.0f, 1e-5f);
    EXPECT_LT(box->GetTransform().GetPosition().y, 10.0f);
}

TEST(Rigidbody, ABodyMovedByCodeGoesOnFromThereWithItsVelocity) {
    PhysicsScene s;
    GameObject* box = s.Box({0, 0, 0});
    auto* body = box->GetComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetVelocity({1, 0, 0});
    s.Steps(1);
    box->GetTransform().SetPosition({10, 5, 0});
    s.Steps(1);
    // One step from the new place at 1 m/s gives 10 + 0.02; a body that lost its velocity would
    // stay at 10.
    ExpectNear(box->GetTransform().GetPosition(), {10.02f, 5, 0}, 1e-4f);
}

TEST(Rigidbody, AColliderPutUnderABodyByCodeMovesWithItAndOneTakenOutStaysPut) {
    PhysicsScene s;
    GameObject* crate = s.GetScene().CreateGameObject("crate");
    crate->GetTransform().SetPosition({0, 5, 0});
    auto* collider = crate->AddComponent<BoxCollider>();
    GameObject* carrier = s.GetScene().CreateGameObject("carrier");
    carrier->GetTransform().SetPosition({0, 5, 0});
    carrier->AddComponent<Rigidbody>();
    s.Steps(1);
    // Sharing a position with a body is not enough: the collider belongs to it through the
    // hierarchy alone.
    EXPECT_EQ(collider->GetAttachedRigidbody(), nullptr);

    crate->GetTransform().SetParent(&carrier->GetTransform());
    s.Steps(10);
    // Nobody told the collider about its new parent; the world found the body while stepping.
    EXPECT_EQ(collider->GetAttachedRigidbody(), carrier->GetComponent<Rigidbody>());
    const float fallen = crate->GetTransform().GetPosition().y;
    EXPECT_LT(fallen, 5.0f);

    crate->GetTransform().SetParent(nullptr);
    s.Steps(10);
    EXPECT_EQ(collider->GetAttachedRigidbody(), nullptr);
    // The carrier goes on falling, so an exact match shows that the crate let go of it and kept
    // its place.
    EXPECT_EQ(crate->GetTransform().GetPosition().y, fallen);
}

// Ten boxes dropped in a heap, tilted and offset; the state after four seconds.
std::vector<float> HeapAfterFourSeconds() {
    PhysicsScene s;
    s.Ground();
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 10; ++i) {
        // The offsets repeat every three and every two boxes while the height rises by 1.1: box 5
        // starts at (0.6, 6.5, 0.2).
        GameObject* box = s.Box({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                                 0.2f * static_cast<float>(i % 2)});
        // Each box gets a different tilt, so they land on edges and corners, where a tiny
        // difference would soon grow into a visible one.
        box->GetTransform().SetRotation(Rotation::Euler(7.0f * i, 13.0f * i, 3.0f * i));
        boxes.push_back(box);
    }
    s.Steps(200);
    std::vector<float> state;
    for (GameObject* box : boxes) {
        glm::vec3 p = box->GetTransform().GetPosition();
        glm::quat q = box->GetTransform().GetRotation();
        glm::vec3 v = box->GetComponent<Rigidbody>()->GetVelocity();
        // Ten floats a box, 100 in all; the velocity is included so that boxes in equal places but
        // moving differently still count as different.
        state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z});
    }
    return state;
}

TEST(Rigidbody, TheSameSceneStepsTheSameBitForBit) {
    std::vector<float> first = HeapAfterFourSeconds();
    std::vector<float> second = HeapAfterFourSeconds();
    // Must stop the test on a mismatch, as memcmp reads first.size() floats from both.
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes rather than values, so even 0.0 against -0.0 would fail.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace skid
