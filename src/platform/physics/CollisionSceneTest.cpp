/*
 * Runs small scenes through the physics world step by step and checks which contact callbacks
 * reach which objects, and with what data. ContactLog components record the callbacks, and their
 * Story gives the sequence of event kinds with repeated stays folded into one. The tests cover
 * solid contacts, ignored pairs and layers, triggers, colliders on child objects, and contacts
 * that end because a collider is destroyed or disabled. The expected numbers rest on a fixed step
 * of 0.02 s and gravity of 9.81 m/s².
 */
#include "platform/physics/SphereCollider.h"
#include "support/PhysicsTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid {
namespace {

using testing::ContactLog;
using testing::PhysicsScene;
using Story = std::vector<std::string>;

constexpr int TRACK_LAYER = 8;
constexpr int CAR_LAYER = 9;

TEST(Collision, ContactsCarryTheOtherSideAndTheVelocityFromBeforeTheSolver) {
    PhysicsScene s;
    GameObject* ground = s.Ground();
    ground->SetLayer(TRACK_LAYER);
    auto* groundLog = ground->AddComponent<ContactLog>();
    GameObject* car = s.Box({0, 3, 0});
    car->SetTag("Car");
    car->SetLayer(CAR_LAYER);
    auto* carLog = car->AddComponent<ContactLog>();
    auto* body = car->GetComponent<Rigidbody>();

    glm::vec3 velocityBeforeImpact{0.0f};
    // The velocity is stored only after steps without a contact, so at the end it holds the value
    // from just before the step that hit. The limit of 200 steps, 4 s, ends the loop if the car
    // never lands.
    for (int i = 0; i < 200 && !carLog->First("collision enter"); ++i) {
        s.Steps(1);
        if (!carLog->First("collision enter")) velocityBeforeImpact = body->GetVelocity();
    }
    const ContactLog::Entry* hit = carLog->First("collision enter");
    ASSERT_NE(hit, nullptr);
    ASSERT_LT(velocityBeforeImpact.y, -5.0f);  // a drop of 2.5 m lands at about 7 m/s

    // The car sees the track coming up at it at the speed it fell with, not the near standstill
    // the solver left it with.
    EXPECT_EQ(hit->collision.tag, "Track");
    EXPECT_EQ(hit->collision.layer, TRACK_LAYER);
    EXPECT_EQ(hit->collision.gameObject, ground);
    EXPECT_EQ(hit->collision.collider, ground->GetComponent<MeshCollider>());
    EXPECT_EQ(hit->collision.rigidbody, nullptr);
    // Other side minus this side: the track's 0 minus the car's -7 or so gives about +7. The
    // narrow tolerance also shows that the contact step's own gravity, about 0.2 m/s, is not
    // included.
    EXPECT_NEAR(hit->collision.relativeVelocity.y, -velocityBeforeImpact.y, 1e-4f);
    EXPECT_GT(body->GetVelocity().y, velocityBeforeImpact.y + 1.0f);  // what the solver left
    ASSERT_FALSE(hit->collision.contacts.empty());
    for (const ContactPoint& p : hit->collision.contacts) {
        EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // from the track towards the car
        EXPECT_NEAR(p.point.y, 0.0f, 0.1f);
    }
    EXPECT_GT(hit->collision.impulse.y, 0.0f);

    // The track hears of the car, with the velocity the other way round.
    const ContactLog::Entry* heard = groundLog->First("collision enter");
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->collision.tag, "Car");
    EXPECT_EQ(heard->collision.layer, CAR_LAYER);
    EXPECT_EQ(heard->collision.rigidbody, body);
    // Seen from the track, the car is the other side, so the same contact reads about -7 and the
    // normal points down.
    EXPECT_NEAR(heard->collision.relativeVelocity.y, velocityBeforeImpact.y, 1e-4f);
    EXPECT_NEAR(heard->collision.contacts.front().normal.y, -1.0f, 1e-3f);

    s.Steps(50);  // resting: a stay every step, never an exit
    EXPECT_EQ(carLog->Story(), (Story{"collision enter", "collision stay"}));
    // Ten metres up there is no overlap left, so a single step is enough to end the contact on
    // both sides.
    car->GetTransform().SetPosition({0, 10, 0});  // lifted away by code
    s.Steps(1);
    EXPECT_EQ(carLog->Story(), (Story{"collision enter", "collision stay", "collision exit"}));
    EXPECT_EQ(groundLog->Story(), (Story{"collision enter", "collision stay", "collision exit"}));
    EXPECT_TRUE(carLog->entries.back().collision.contacts.empty());
}

TEST(Collision, IgnoredPairsAndLayersTheMatrixKeepApartPassThroughEachOther) {
    enum class Separation {
        NONE,
        IGNORE_PAIR,
        LAYER_MATRIX,
        // The two resting cases separate the colliders once they already touch, so a contact in
        // progress has to be dropped as well as new ones prevented.
        IGNORE_PAIR_WHILE_RESTING,
        MATRIX_WHILE_RESTING
    };
    const struct {
        Separation separation;
        bool fallsThrough;
    } cases[] = {
        {Separation::NONE, false},
        {Separation::IGNORE_PAIR, true},
        {Separation::LAYER_MATRIX, true},
        {Separation::IGNORE_PAIR_WHILE_RESTING, true},
        {Separation::MATRIX_WHILE_RESTING, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.separation));
        PhysicsScene s;
        GameObject* ground = s.Ground();
        ground->SetLayer(TRACK_LAYER);
        GameObject* car = s.Box({0, 2, 0});
        car->SetLayer(CAR_LAYER);
        auto* carLog = car->AddComponent<ContactLog>();
        GameObject* other = s.Box({5, 2, 0});  // another layer: unaffected by the matrix entry
        // Called either before the first step or after the car has settled, depending on the case.
        auto separate = [&] {
            if (c.separation == Separation::IGNORE_PAIR ||
                c.separation == Separation::IGNORE_PAIR_WHILE_RESTING)
                PhysicsWorld::IgnoreCollision(*car->GetComponent<BoxCollider>(),
                                              *ground->GetComponent<MeshCollider>());
            else if (c.separation != Separation::NONE)
                s.world.SetLayerCollision(CAR_LAYER, TRACK_LAYER, false);
        };
        const bool whileResting = c.separation == Separation::IGNORE_PAIR_WHILE_RESTING ||
                                  c.separation == Separation::MATRIX_WHILE_RESTING;
        if (!whileResting) separate();
        s.Steps(60);
        if (whileResting) {
            // A unit box at rest has its centre at 0.5, which proves there is a contact to break
            // before separating.
            ASSERT_NEAR(car->GetTransform().GetPosition().y, 0.5f, 0.02f);
            carLog->entries.clear();
            separate();
        }
        s.Steps(60);
        // Even the resting cases fall for 60 steps, 1.2 s, which is about 7 m and well past the -2
        // mark.
        EXPECT_EQ(car->GetTransform().GetPosition().y < -2.0f, c.fallsThrough);
        // The second box keeps its default layer and its own pair, so it must still be standing on
        // the track in each case.
        EXPECT_NEAR(other->GetTransform().GetPosition().y, 0.5f, 0.02f);
        // Only pairs separated from the start must have an empty log; for the resting ones the
        // test leaves open what is reported as the contact ends.
        if (c.fallsThrough && !whileResting) {
            EXPECT_TRUE(carLog->entries.empty());
        }
    }
}

TEST(Collision, ATriggerReportsEnterStayAndExitOnBothSidesAndPushesNothing) {
    // There is no ground in this scene, so nothing but the zone could slow the ball.
    PhysicsScene s;
    GameObject* zone = s.GetScene().CreateGameObject("Checkpoint");
    zone->GetTransform().SetPosition({0, 5, 0});
    auto* zoneCollider = zone->AddComponent<BoxCollider>();
    zoneCollider->SetSize({4, 2, 4});
    zoneCollider->SetTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();

    GameObject* ball = s.GetScene().CreateGameObject("ball");
    ball->GetTransform().SetPosition({0, 8, 0});
    auto* ballCollider = ball->AddComponent<SphereCollider>();
    auto* body = ball->AddComponent<Rigidbody>();
    body->SetAngularDrag(0.0f);
    auto* ballLog = ball->AddComponent<ContactLog>();

    // The ball drops about 11 m in that time and ends near y = -3, well clear of the zone.
    s.Steps(75);  // 1.5 s: from 8 m down through the zone (4..6 m) and out below it
    const Story story{"trigger enter", "trigger stay", "trigger exit"};
    EXPECT_EQ(ballLog->Story(), story);
    EXPECT_EQ(zoneLog->Story(), story);
    EXPECT_EQ(ballLog->First("trigger enter")->other, zoneCollider);
    EXPECT_EQ(zoneLog->First("trigger exit")->other, ballCollider);
    // Free fall all the way: v = g t.
    EXPECT_NEAR(body->GetVelocity().y, -9.81f * 1.5f, 0.01f);
}

// Neither side is a dynamic body here: the sensor is moved by code and the wall is static, yet
// both must hear of the overlap.
TEST(Collision, ATriggerCarriedByAKinematicBodyMeetsStaticColliders) {
    PhysicsScene s;
    GameObject* wall = s.GetScene().CreateGameObject("wall");
    wall->GetTransform().SetPosition({5, 0, 0});
    wall->AddComponent<BoxCollider>();
    auto* wallLog = wall->AddComponent<ContactLog>();

    GameObject* sensor = s.GetScene().CreateGameObject("sensor");
    sensor->AddComponent<Rigidbody>()->SetKinematic(true);
    sensor->AddComponent<SphereCollider>()->SetTrigger(true);
    auto* sensorLog = sensor->AddComponent<ContactLog>();
    for (int step = 1; step <= 50; ++step) {
        // Moves 0.2 m per step from x = 0.2 to 10, through the wall at 4.5 to 5.5. Steps this
        // short against a wall 1 m thick leave several overlapping steps, so a stay is seen
        // between enter and exit.
        sensor->GetTransform().SetPosition({0.2f * static_cast<float>(step), 0, 0});
        s.Steps(1);
    }
    EXPECT_EQ(sensorLog->Story(), (Story{"trigger enter", "trigger stay", "trigger exit"}));
    EXPECT_EQ(wallLog->Story(), (Story{"trigger enter", "trigger stay", "trigger exit"}));
    EXPECT_TRUE(sensor->GetComponent<SphereCollider>()->GetAttachedRigidbody()->IsKinematic());
}

TEST(Collision, AColliderOnAChildReportsItselfAndReachesTheBodysObjectToo) {
    PhysicsScene s;
    GameObject* ground = s.Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    GameObject* car = s.GetScene().CreateGameObject("car");
    car->GetTransform().SetPosition({0, 3, 0});
    auto* body = car->AddComponent<Rigidbody>();
    auto* carLog = car->AddComponent<ContactLog>();
    // The roof is made first, so the wheel is the body's second child shape.
    GameObject* roof = s.GetScene().CreateGameObject("roof", &car->GetTransform());
    roof->GetTransform().SetLocalPosition({0, 1, 0});
    roof->AddComponent<BoxCollider>();
    GameObject* wheel = s.GetScene().CreateGameObject("wheel", &car->GetTransform());
    wheel->GetTransform().SetLocalPosition({0, -1, 0});
    auto* wheelCollider = wheel->AddComponent<SphereCollider>();
    auto* wheelLog = wheel->AddComponent<ContactLog>();
    GameObject* sensor = s.GetScene().CreateGameObject("sensor", &car->GetTransform());
    // A trigger does not merge into the body's compound of solid shapes, so it adds a collision
    // object of its own to the count below.
    sensor->AddComponent<SphereCollider>()->SetTrigger(true);

    s.Steps(60);
    EXPECT_EQ(wheelCollider->GetAttachedRigidbody(), body);
    EXPECT_EQ(s.world.CollisionObjectCount(), 3);  // the ground, the body, the trigger on its own
    ASSERT_NE(groundLog->First("collision enter"), nullptr);
    // Naming the roof here would mean that the child shape was matched to the wrong collider.
    EXPECT_EQ(groundLog->First("collision enter")->collision.collider, wheelCollider);
    EXPECT_EQ(groundLog->First("collision enter")->collision.rigidbody, body);
    // The callback goes to the wheel's own object and also to the car's, which holds the body but
    // no collider.
    EXPECT_NE(wheelLog->First("collision enter"), nullptr);
    EXPECT_NE(carLog->First("collision enter"), nullptr);
    // The wheel's centre rests at its radius, 0.5, and the body sits 1 above it; the roof is
    // another 1 higher, at 2.5.
    EXPECT_NEAR(car->GetTransform().GetPosition().y, 1.5f, 0.03f);  // standing on its wheel
    EXPECT_NEAR(roof->GetTransform().GetPosition().y, 2.5f, 0.03f);
}

// Destroys its own object in its first fixed step.
class SelfDestruct : public Component {
public:
    void OnFixedUpdate() override { Destroy(&GetGameObject()); }
};

TEST(Collision, AContactWhoseColliderGoesAwayIsDroppedWithoutAnExit) {
    PhysicsScene s;
    GameObject* ground = s.Ground();
    auto* groundLog = ground->AddComponent<ContactLog>();
    groundLog->destroyOtherOnEnter = true;  // the track removes the car that touches it
    // The box's underside starts 0.1 m above the track, a fall of about seven steps, so the ten
    // below include the landing.
    GameObject* doomed = s.Box({0, 0.6f, 0});
    std::vector<std::string> doomedHeard;
    // The journal lives outside the component, so it can still be read after the box and its log
    // are destroyed.
    doomed->AddComponent<ContactLog>()->journal = &doomedHeard;
    s.Steps(10);
    EXPECT_TRUE(doomedHeard.empty());  // not told after the track's callback removed it
    EXPECT_EQ(groundLog->Story(), (Story{"collision enter"}));
    // Switched off so that the boxes created next survive touching the track.
    groundLog->destroyOtherOnEnter = false;

    // A body destroyed in the first fixed step of a long frame stops holding anything up at once,
    // though its object lasts until the frame ends.
    GameObject* base = s.Box({0, 0.5f, 0});
    // Stacked exactly on the base: the base's top and the rider's underside meet at y = 1.
    GameObject* rider = s.Box({0, 1.5f, 0});
    s.Steps(30);
    groundLog->entries.clear();
    const float resting = rider->GetTransform().GetPosition().y;
    ASSERT_NEAR(resting, 1.5f, 0.03f);
    base->AddComponent<SelfDestruct>();
    // One long frame holds all these steps. With the base gone from the first, at least 15 remain,
    // 0.3 s, in which the rider falls about 0.44 m, more than the 0.2 asked for.
    s.engine.Tick(1.0 / 3.0);  // 16 fixed steps
    EXPECT_LT(rider->GetTransform().GetPosition().y, resting - 0.2f);
    // Both boxes share the name, so finding the rider shows that the base was removed when the
    // frame ended.
    EXPECT_EQ(s.GetScene().Find("Box"), rider);
    // The base was touching the track when it vanished, which must not be reported as an exit.
    for (const auto& entry : groundLog->entries) EXPECT_NE(entry.what, "collision exit");

    // A collider switched off mid-contact drops its contacts the same way.
    s.Steps(60);
    ASSERT_NEAR(rider->GetTransform().GetPosition().y, 0.5f, 0.02f);
    // Added while the contact already exists and with no step before the track is disabled, so
    // neither a stay nor an exit may reach it.
    auto* riderLog = rider->AddComponent<ContactLog>();
    ground->GetComponent<MeshCollider>()->SetEnabled(false);
    s.Steps(60);
    EXPECT_LT(rider->GetTransform().GetPosition().y, -2.0f);
    EXPECT_TRUE(riderLog->entries.empty());
}

}  // namespace
}  // namespace skid
