/*
 * Tests when a physics body falls asleep and what wakes it. A fixture lets a box settle on a
 * static ground until it should be asleep, and both tests start from there. One checks that the
 * sleeping box keeps its position and that a box without permission stays awake; the other runs a
 * table of disturbances against the sleeping box.
 */
#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace skid {
namespace {

using testing::PhysicsScene;

constexpr int SETTLE_STEPS = 200;  // four seconds: two to settle, two below the sleep speeds

// A box that may sleep, resting on its own small ground (a box collider, static).
struct RestingProp {
    // Owns the objects behind the raw pointers below, so those are good at most for as long as
    // this member lives.
    PhysicsScene s;
    GameObject* ground = nullptr;
    GameObject* prop = nullptr;
    Rigidbody* body = nullptr;

    RestingProp() {
        ground = s.GetScene().CreateGameObject("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        prop = s.Box({0, 0.55f, 0});
        body = prop->GetComponent<Rigidbody>();
        body->SetCanSleep(true);
        s.Steps(SETTLE_STEPS);
    }
};

TEST(Sleeping, APropAtRestSleepsAndABodyNotAllowedToNeverDoes) {
    RestingProp rest;
    EXPECT_TRUE(rest.body->IsSleeping());
    const glm::vec3 where = rest.prop->GetTransform().GetPosition();
    rest.s.Steps(100);
    EXPECT_EQ(rest.prop->GetTransform().GetPosition(), where);  // asleep, it stays exactly put

    PhysicsScene s;
    s.Ground();
    GameObject* car = s.Box({0, 0.55f, 0});
    // Twice the time that puts a permitted box to sleep, so slow settling cannot explain why this
    // one is awake.
    s.Steps(SETTLE_STEPS * 2);
    EXPECT_FALSE(car->GetComponent<Rigidbody>()->IsSleeping());
}

TEST(Sleeping, ASleepingPropWakesForWhatReachesIt) {
    const struct {
        const char* cause;
        std::function<void(RestingProp&)> act;
        float expectedDrop;  // metres it falls within a second; negative: it is thrown up that far
    } causes[] = {
        {"a push",
         [](RestingProp& r) {
             r.body->AddForce({0, 300, 0});
         },
         -0.3f},
        {"a velocity set",
         [](RestingProp& r) {
             r.body->SetVelocity({0, 3, 0});
         },
         -0.3f},
        {"the collider under it moved away",
         [](RestingProp& r) {
             r.ground->GetTransform().SetPosition({0, -3.0f, 0});
         },
         1.0f},
        {"the collider under it destroyed", [](RestingProp& r) { r.s.GetScene().Destroy(r.ground); }, 1.0f},
        {"the collider under it disabled",
         [](RestingProp& r) { r.ground->GetComponent<BoxCollider>()->SetEnabled(false); }, 1.0f},
        {"a body landing on it",
         [](RestingProp& r) {
             r.s.Box({0, 2.5f, 0}, 50.0f);
         },
         0.0f},
    };
    for (const auto& cause : causes) {
        // Each cause gets a new scene, since an act may move, destroy or disable the ground that
        // the next case needs.
        RestingProp rest;
        // Without this, a body that had never slept would pass the waking check below.
        ASSERT_TRUE(rest.body->IsSleeping()) << cause.cause;
        const float before = rest.prop->GetTransform().GetPosition().y;
        cause.act(rest);
        float highest = before;
        // Fifty steps are one second. The height is read after each, because a thrown box may be
        // falling back by the end.
        for (int i = 0; i < 50; ++i) {
            rest.s.Steps(1);
            highest = std::max(highest, rest.prop->GetTransform().GetPosition().y);
        }
        EXPECT_FALSE(rest.body->IsSleeping()) << cause.cause;
        // A value of 1.0 wants the box over 1 m lower at the end, -0.3 wants it over 0.3 m higher
        // at some step, and 0 checks waking alone.
        if (cause.expectedDrop > 0.0f) {
            EXPECT_GT(before - rest.prop->GetTransform().GetPosition().y, cause.expectedDrop) << cause.cause;
        } else if (cause.expectedDrop < 0.0f) {
            EXPECT_GT(highest - before, -cause.expectedDrop) << cause.cause;
        }
    }
}

}  // namespace
}  // namespace skid
