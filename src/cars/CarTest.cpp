/*
 * Checks a car's rules without a track. The force and steering calculations are static functions,
 * tested with tables of inputs and expected results. The other tests build cars by hand in a bare
 * engine and call them directly or send race events, which take effect at once; frames are run
 * only where the replaced model has to disappear.
 */
#include "cars/Car.h"

#include "cars/AICarController.h"
#include "cars/BoostArrow.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"
#include "cars/RankedPlayer.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

using State = Car::CarState;
// The two grips are far enough apart that the expected sideways force tells which one was used.
constexpr Car::Tuning TUNING{
    .force = 100.0f, .topSpeed = 50.0f, .sidewaysGrip = 2.0f, .sidewaysStaticGrip = 8.0f};

TEST(Car, DrivingForcesFollowSlideTopSpeedAndGround) {
    // Sliding is judged by a sideways speed of 5. At 4 the static grip gives -8 * 4 = -32 with the
    // full push of 100; at 6 the sliding grip gives -2 * 6 = -12 and the push is halved to 50. At
    // exactly 5 the push is still full but the grip is already the sliding one, -2 * 5 = -10. The
    // time scale reduces the push and leaves the grip as it is.
    const struct {
        float forward, sideways;
        bool grounded;
        State state;
        float timeScale;
        float wantForward, wantSideways;
        const char* why;
    } cases[] = {
        {10.0f, 4.0f, true, State::DRIVING, 1.0f, 100.0f, -32.0f, "gripping: full force, static grip"},
        {10.0f, 6.0f, true, State::DRIVING, 1.0f, 50.0f, -12.0f, "sliding: half force, sliding grip"},
        {10.0f, -6.0f, true, State::DRIVING, 1.0f, 50.0f, 12.0f, "sliding the other way"},
        {10.0f, 5.0f, true, State::DRIVING, 1.0f, 100.0f, -10.0f,
         "at the threshold: not sliding for the force"},
        {50.0f, 4.0f, true, State::DRIVING, 1.0f, 0.0f, -32.0f, "at top speed: grip only"},
        {60.0f, 6.0f, true, State::DRIVING, 1.0f, 0.0f, -12.0f, "above top speed: grip only"},
        {10.0f, 6.0f, false, State::DRIVING, 1.0f, 0.0f, 0.0f, "airborne: nothing"},
        {60.0f, 4.0f, false, State::DRIVING, 1.0f, 0.0f, 0.0f, "airborne at top speed: nothing"},
        {10.0f, 4.0f, true, State::DRIVING, 0.25f, 25.0f, -32.0f, "slow motion scales the push"},
        {10.0f, 4.0f, true, State::TUTORIAL, 1.0f, 100.0f, -32.0f, "the tutorial drives too"},
        {10.0f, 4.0f, true, State::FINISHED, 1.0f, 0.0f, -32.0f, "finished: coasts, still gripping"},
    };
    for (const auto& c : cases) {
        // The top speed is passed apart from the tuning because a car's current one can differ
        // from it, as with SetTopSpeed.
        const Car::DriveForces got = Car::ComputeDriveForces(TUNING, TUNING.topSpeed, c.forward, c.sideways,
                                                             c.grounded, c.state, c.timeScale);
        EXPECT_FLOAT_EQ(got.forward, c.wantForward) << c.why;
        EXPECT_FLOAT_EQ(got.sideways, c.wantSideways) << c.why;
    }
}

TEST(Car, SteeringTurnsTheShortWayAtItsTurnRateAndSnapsInsideTheDeadZone) {
    // The turn rate is 140 degrees per second, so 0.1 s allows 14.
    const float frame = 0.1f;  // 14 degrees of turn
    // From 350 to 10 the difference wraps to +20, so one step gives 350 + 14 = 364. From 100 to
    // 102.9 only 2.9 degrees are left, less than the dead zone of 3, and the heading becomes the
    // target itself.
    const struct {
        float heading, target, want;
    } cases[] = {
        {350.0f, 10.0f, 364.0f},                             // through 0, positively
        {10.0f, 350.0f, -4.0f},                              // through 0, negatively
        {90.0f, 0.0f, 76.0f},     {-90.0f, 180.0f, 256.0f},  // read as 270: the short way is down to 180
        {100.0f, 102.9f, 102.9f},                            // within 3 degrees: snap
        {0.0f, 180.0f, 14.0f},                               // exactly opposite: the wrap gives +180
    };
    for (auto c : cases) {
        const float got = Car::SteerHeading(c.heading, c.target, frame);
        // Compared as angles, since a heading may be expressed outside 0 to 360: 364 and 4 are the
        // same direction.
        EXPECT_NEAR(skid::Mathf::DeltaAngle(got, c.want), 0.0f, 1e-3f) << c.heading << " -> " << c.target;
    }
}

class CarUnitTest : public ::testing::Test {
protected:
    // Builds the car as a template would, with its looks and boost arrow already on it. The
    // AICarController is what makes it an opponent.
    Car* MakeCar(bool opponent = false) {
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Car");
        // Kept inactive while it is put together, so that the car wakes with its body, controller,
        // looks and tuning in place. Activating it earlier could let it start without them.
        object->SetActive(false);
        object->AddComponent<skid::Rigidbody>();
        if (opponent) object->AddComponent<AICarController>();
        skid::GameObject* arrow = m_engine.GetScene().CreateGameObject("Arrow", &object->GetTransform());
        // Added ahead of the car, which uses looks it finds and makes its own only when there are
        // none.
        object->AddComponent<CarVisuals>()->SetBoostArrow(arrow->AddComponent<BoostArrow>());
        auto* car = object->AddComponent<Car>();
        car->SetTuning(TUNING);
        object->SetActive(true);
        return car;
    }

    skid::Engine m_engine;
};

TEST_F(CarUnitTest, BoostReplacesTheVelocityAlongTheHeadingCappedAtTopSpeed) {
    Car* car = MakeCar();
    car->SetTopSpeed(150.0f);
    car->SetDirection(90.0f);
    skid::Rigidbody* body = car->GetRigidbody();
    // Speed on each axis and a spin, none of which may survive the boost. Heading 90 points along
    // +x, so the x value and the total length must both be 150: equal values mean nothing is left
    // on y or z.
    body->SetVelocity({3.0f, -2.0f, 40.0f});
    body->SetAngularVelocity({0.0f, 2.0f, 0.0f});

    car->Boost(200.0f);
    EXPECT_NEAR(body->GetVelocity().x, 150.0f, 1e-3f);
    EXPECT_NEAR(glm::length(body->GetVelocity()), 150.0f, 1e-3f) << "other momentum is dropped";
    EXPECT_EQ(body->GetAngularVelocity(), glm::vec3(0.0f));

    // Replaces the 150 from before rather than adding to it, so a weaker boost slows the car to
    // 60.
    car->Boost(60.0f);
    EXPECT_NEAR(body->GetVelocity().x, 60.0f, 1e-3f) << "under the cap the boost stands";
}

TEST_F(CarUnitTest, StatesFollowTheRaceEvents) {
    Car* player = MakeCar();
    Car* opponent = MakeCar(true);
    EXPECT_TRUE(player->IsPlayer());
    EXPECT_FALSE(opponent->IsPlayer());
    EXPECT_EQ(player->GetRankedPlayerName(), Car::PLAYER_NAME);
    EXPECT_TRUE(player->GetRankedPlayer()->IsLocalPlayer());

    // Sent too early on purpose: a flick moves the player to driving only from waiting for input.
    // The race start takes the player there, while the opponent drives off at once.
    GameplayEvents::SendPlayerFlickedEvent();
    EXPECT_EQ(player->State(), State::WAITING_FOR_START) << "no flick before the race starts";
    GameplayEvents::SendRaceStarted();
    EXPECT_EQ(player->State(), State::WAITING_FOR_INPUT);
    EXPECT_EQ(opponent->State(), State::DRIVING);
    GameplayEvents::SendPlayerFlickedEvent();
    EXPECT_EQ(player->State(), State::DRIVING);

    // The arrow is given a visible size first, so that the zero after the jump begins is a real
    // change.
    player->SetBoostArrowScale(0.8f);
    EXPECT_FLOAT_EQ(player->GetBoostArrow()->GetSize(), 0.8f);
    player->SetJumping(true);
    EXPECT_TRUE(player->IsJumping());
    EXPECT_FLOAT_EQ(player->GetBoostArrow()->GetSize(), 0.0f) << "a jump hides the arrow";
    player->SetBoostArrowScale(0.8f);
    EXPECT_FLOAT_EQ(player->GetBoostArrow()->GetSize(), 0.0f) << "no arrow while jumping";
    player->ControllerSetDirection(45.0f);
    EXPECT_NEAR(player->GetTransform().GetLocalEulerAngles().y, 0.0f, 1e-3f) << "no steering while jumping";
    // Landing returns the car to driving, and steering, which was ignored in the air, works again.
    player->SetJumping(false);
    EXPECT_EQ(player->State(), State::DRIVING);
    player->ControllerSetDirection(45.0f);
    EXPECT_NEAR(player->GetTransform().GetLocalEulerAngles().y, 45.0f, 1e-3f);

    // A finishing position of -1 means the car has not finished.
    player->SetUpForStartLine();
    EXPECT_EQ(player->State(), State::WAITING_FOR_START);
    EXPECT_EQ(player->GetFinishingPosition(), -1);
    opponent->SetDormant();
    EXPECT_EQ(opponent->State(), State::DORMANT);
    EXPECT_FALSE(opponent->GetGameObject().IsActiveSelf());
}

TEST_F(CarUnitTest, NamingGivesARandomStartInTheFirstHundredPoints) {
    Car* opponent = MakeCar(true);
    opponent->SetRankedPlayerName("Aiden", false);
    EXPECT_EQ(opponent->GetRankedPlayerName(), "Aiden");
    EXPECT_FALSE(opponent->GetRankedPlayer()->IsLocalPlayer());
    // The points are random, so only their range of 0 to 99 can be checked.
    EXPECT_GE(opponent->GetRankedPlayer()->Points(), 0);
    EXPECT_LE(opponent->GetRankedPlayer()->Points(), 99);
    // Switching the ranking off also ends the car's standing as an opponent, not just its entry in
    // the list.
    opponent->EnableRanking(false);
    EXPECT_FALSE(opponent->IsOpponent());
    EXPECT_FALSE(opponent->GetRankedPlayer()->IsEnabled());
}

TEST_F(CarUnitTest, ACarUsesTheLooksAndFallItsTemplateGivesAndMakesThemWhereItGivesNone) {
    Car* given = MakeCar();  // its template brings the looks (with the arrow), not the fall
    EXPECT_EQ(given->GetGameObject().GetComponents<CarVisuals>().size(), 1u);
    EXPECT_EQ(given->GetVisuals(), given->GetComponent<CarVisuals>());
    EXPECT_NE(given->GetBoostArrow(), nullptr) << "the template's looks, not new ones";
    ASSERT_NE(given->GetFall(), nullptr);
    EXPECT_EQ(given->GetFall(), given->GetComponent<CarFall>());

    // This object is active and has nothing but the car, so the car must make its looks and fall
    // itself. Looks made that way have no arrow, and setting the arrow's size must then do
    // nothing.
    Car* bare = m_engine.GetScene().CreateGameObject("Bare")->AddComponent<Car>();
    ASSERT_NE(bare->GetVisuals(), nullptr);
    ASSERT_NE(bare->GetFall(), nullptr);
    EXPECT_EQ(bare->GetBoostArrow(), nullptr);
    bare->SetBoostArrowScale(1.0f);  // nothing to show it on
}

TEST_F(CarUnitTest, CarVisualReplacesTheModelUnderTheGeometryParent) {
    m_engine.GetResources().RegisterTemplate("Model/A", [](skid::GameObject& root) { root.SetName("A"); });
    m_engine.GetResources().RegisterTemplate("Model/B", [](skid::GameObject& root) { root.SetName("B"); });
    Car* car = MakeCar();
    skid::GameObject* geometry = m_engine.GetScene().CreateGameObject("Geometry", &car->GetTransform());
    // Stands for a model already in the scene, which the first replacement must clear as well.
    m_engine.GetScene().CreateGameObject("Placeholder", &geometry->GetTransform());
    CarVisuals& visuals = *car->GetVisuals();
    visuals.SetCarGeometryParent(geometry);
    visuals.SetCarVisual("Model/A");
    // Destroyed objects stay among the children until the frame ends, so without this step the
    // count would include the old model.
    m_engine.RunFrames(1);
    ASSERT_EQ(geometry->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(geometry->GetTransform().GetChild(0)->GetGameObject().GetName(), "A");
    visuals.SetCarVisual("Model/B");
    m_engine.RunFrames(1);
    ASSERT_EQ(geometry->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(geometry->GetTransform().GetChild(0)->GetGameObject().GetName(), "B");
}

}  // namespace
}  // namespace QNGameplay
