/*
 * Casts rays at small scenes whose hits can be worked out by hand. Each test builds its own
 * PhysicsScene, places colliders through their transforms, then compares the hit's distance, point
 * and object with the computed ones. Freshly built scenes, a collider's switch and a mesh set on
 * the collider itself are queried at once. Moves, new scales and a mesh set on the filter are
 * followed by SyncTransforms or a step before the next ray.
 */
#include "platform/log/Log.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

using testing::FlatGrid;
using testing::PhysicsScene;

// Unit length and straight down, so an expected distance is the origin's height less the surface's
// height.
constexpr glm::vec3 DOWN{0, -1, 0};
constexpr uint32_t ALL = PhysicsWorld::ALL_LAYERS;

TEST(Raycast, ARayDownFindsTheSurfaceWithinReachAndNothingBeyondIt) {
    PhysicsScene s;
    GameObject* ground = s.Ground();
    RaycastHit hit;
    ASSERT_TRUE(s.world.Raycast({1, 1.5f, 2}, DOWN, 2.0f, ALL, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(hit.gameObject, ground);
    EXPECT_EQ(hit.collider, ground->GetComponent<MeshCollider>());
    // The ground is a collider without a body, so the hit has none to name.
    EXPECT_EQ(hit.rigidbody, nullptr);

    // The length of the direction does not matter; the reach does.
    ASSERT_TRUE(s.world.Raycast({1, 1.5f, 2}, {0, -7, 0}, 2.0f, ALL, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    // Starts at 3 and reaches 2, so it ends at y = 1, short of the surface at 0.
    EXPECT_FALSE(s.world.Raycast({1, 3.0f, 2}, DOWN, 2.0f, ALL, hit));
    // Pointing up, the surface lies behind the origin, and a long reach does not help.
    EXPECT_FALSE(s.world.Raycast({1, 1.5f, 2}, {0, 1, 0}, 100.0f, ALL, hit));
    EXPECT_FALSE(s.world.Raycast({1, 1.5f, 2}, {0, 0, 0}, 100.0f, ALL, hit));
    EXPECT_FALSE(s.world.Raycast({1, 1.5f, 2}, DOWN, -1.0f, ALL, hit));
    EXPECT_FALSE(s.world.Raycast({30, 1.5f, 2}, DOWN, 2.0f, ALL, hit));  // off the edge
}

// Stacks three objects in one column so that one ray from y = 5 can meet any of them: the zone's
// top at 3.5, the car's roof at 1, the ground at 0. What is filtered out decides which comes
// first, at 1.5, 4 or 5.
TEST(Raycast, LayerMasksTriggersAndTheCastersOwnCollidersDecideWhatIsHit) {
    PhysicsScene s;
    GameObject* ground = s.Ground();
    ground->SetLayer(8);
    GameObject* car = s.Box({0, 0.5f, 0});
    car->SetLayer(9);
    GameObject* zone = s.GetScene().CreateGameObject("zone");
    zone->GetTransform().SetPosition({0, 3, 0});
    zone->SetLayer(10);
    auto* zoneCollider = zone->AddComponent<BoxCollider>();
    zoneCollider->SetTrigger(true);

    const struct {
        uint32_t mask;
        const GameObject* caster;
        TriggerQuery triggers;
        GameObject* want;
        float distance;
    } cases[] = {
        {ALL, nullptr, TriggerQuery::IGNORE, car, 4.0f},                  // the car's roof at 1
        {ALL, nullptr, TriggerQuery::HIT, zone, 1.5f},                    // the zone's top at 3.5
        {ALL & ~(1u << 9), nullptr, TriggerQuery::IGNORE, ground, 5.0f},  // not the car's layer
        {ALL, car, TriggerQuery::IGNORE, ground, 5.0f},                   // the car looking down
        {1u << 9, car, TriggerQuery::HIT, nullptr, 0.0f},                 // only the car, which is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want ? c.want->GetName() : "nothing");
        RaycastHit hit;
        const bool found = s.world.Raycast({0, 5, 0}, DOWN, 10.0f, c.mask, hit, c.caster, c.triggers);
        ASSERT_EQ(found, c.want != nullptr);
        // On a miss there is nothing more to compare; the row's distance of 0 merely fills the
        // field.
        if (!found) continue;
        EXPECT_EQ(hit.gameObject, c.want);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
    // Leaves caster and triggers at their defaults: the zone is passed through and the car, which
    // has a body, is hit, so the hit must name that body.
    RaycastHit hit;
    ASSERT_TRUE(s.world.Raycast({0, 5, 0}, DOWN, 10.0f, ALL, hit));
    EXPECT_EQ(hit.rigidbody, car->GetComponent<Rigidbody>());
}

TEST(Raycast, ShapesFollowTheirSizeScaleCentreAndPlacesCodeMovesThemTo) {
    PhysicsScene s;
    GameObject* box = s.GetScene().CreateGameObject("box");
    box->GetTransform().SetLocalScale({2, 2, 2});
    box->AddComponent<BoxCollider>()->SetCenter({0, 1, 0});  // 2 high, raised by 2: top at 3
    GameObject* ball = s.GetScene().CreateGameObject("ball");
    ball->GetTransform().SetPosition({10, 0, 0});
    ball->GetTransform().SetLocalScale({1, 3, 1});
    ball->AddComponent<SphereCollider>();  // radius 0.5 on the largest axis: 1.5
    GameObject* pill = s.GetScene().CreateGameObject("pill");
    pill->GetTransform().SetPosition({20, 0, 0});
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->SetDirection(CapsuleCollider::Axis::Z);
    capsule->SetHeight(4.0f);  // ends at z = +-2

    // The box's centre is scaled too: 1 x 2 = 2, plus half its height, 1, puts the top at 3, so 10
    // - 3 = 7. The ball gives 10 - 1.5 = 8.5. The capsule's straight part ends at 2 - 0.5 = 1.5,
    // so the last ray still finds its full radius: 10 - 0.5 = 9.5.
    const struct {
        glm::vec3 from;
        glm::vec3 direction;
        float distance;
    } cases[] = {
        {{0, 10, 0}, DOWN, 7.0f},
        {{10, 10, 0}, DOWN, 8.5f},
        {{20, 0, 10}, {0, 0, -1}, 8.0f},
        {{20, 10, 1.5f}, DOWN, 9.5f},
    };
    for (const auto& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(s.world.Raycast(c.from, c.direction, 20.0f, ALL, hit)) << c.from.x << " " << c.from.z;
        EXPECT_NEAR(hit.distance, c.distance, 5e-3f) << c.from.x << " " << c.from.z;
    }

    // Moved and resized by code: a query after SyncTransforms (or the next step) sees it.
    box->GetTransform().SetPosition({0, 0, 5});
    capsule->SetRadius(1.0f);
    s.world.SyncTransforms();
    RaycastHit hit;
    // The box now covers z from 4 to 6, so its old column is empty.
    EXPECT_FALSE(s.world.Raycast({0, 10, 0}, DOWN, 20.0f, ALL, hit));
    ASSERT_TRUE(s.world.Raycast({0, 10, 5}, DOWN, 20.0f, ALL, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);
    ASSERT_TRUE(s.world.Raycast({20, 10, 0}, DOWN, 20.0f, ALL, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 5e-3f);  // Bullet casts rays at round shapes to a few millimetres
}

TEST(Raycast, AMeshColliderFollowsItsFiltersMeshItsScaleAndItsSwitch) {
    PhysicsScene s;
    GameObject* wall = s.GetScene().CreateGameObject("wall");
    auto* filter = wall->AddComponent<MeshFilter>();
    auto* collider = wall->AddComponent<MeshCollider>();
    RaycastHit hit;
    EXPECT_FALSE(s.world.Raycast({0, 10, 0}, DOWN, 20.0f, ALL, hit));  // no mesh yet

    // The mesh goes to the filter, not to the collider, which has to pick it up from there.
    filter->SetSharedMesh(FlatGrid(5.0f, 2, 1.0f));
    s.world.SyncTransforms();
    ASSERT_TRUE(s.world.Raycast({0, 10, 0}, DOWN, 20.0f, ALL, hit));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

    // Stretched to 20 times its height, as the game does with its invisible walls.
    wall->GetTransform().SetLocalScale({1, 20, 1});
    s.Steps(1);
    // Starts at 30 because the surface now lies at 1 x 20 = 20, above the earlier origin of 10.
    ASSERT_TRUE(s.world.Raycast({0, 30, 0}, DOWN, 20.0f, ALL, hit));
    EXPECT_NEAR(hit.point.y, 20.0f, 1e-3f);

    collider->SetEnabled(false);
    EXPECT_FALSE(s.world.Raycast({0, 30, 0}, DOWN, 20.0f, ALL, hit));
    collider->SetEnabled(true);
    EXPECT_TRUE(s.world.Raycast({0, 30, 0}, DOWN, 20.0f, ALL, hit));
    // A mesh of its own wins over the filter's.
    collider->SetSharedMesh(FlatGrid(5.0f, 2, 0.5f));
    // The new mesh lies at 0.5 x 20 = 10. A reach of 20 from 30 would end exactly on it, hence 25.
    ASSERT_TRUE(s.world.Raycast({0, 30, 0}, DOWN, 25.0f, ALL, hit));
    EXPECT_NEAR(hit.point.y, 10.0f, 1e-3f);

    // A mesh naming a vertex it does not have is reported and collides with nothing.
    auto broken = FlatGrid(5.0f, 2, 0.5f);
    broken->indices[4] = 999;
    // Capturing starts before the mesh is set, so the message is caught whether setting it or the
    // next query writes it.
    LogCapture log;
    collider->SetSharedMesh(broken);
    // The filter still holds a good mesh at height 20, within reach, so a miss also shows that a
    // broken mesh does not fall back to the filter's.
    EXPECT_FALSE(s.world.Raycast({0, 30, 0}, DOWN, 25.0f, ALL, hit));
    EXPECT_TRUE(log.Contains("malformed"));
}

}  // namespace
}  // namespace skid
