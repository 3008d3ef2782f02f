/*
 * Drives pattern movements through a real engine, one frame at a time, and checks the pose, timer
 * and activity they leave behind. A test builds objects in the fixture engine's scene, sets its
 * components' fields before ticking, then advances time and reads the transform. Expected values
 * come from simple arithmetic on the elapsed seconds, so a change to how frames, offsets or
 * overshoot are counted shows up as a shifted position. The cases cover single movements, lists
 * run by a Pattern, splines under a turned pivot and the guide lines a PatternDrawer makes.
 */
#include "hazards/Pattern.h"

#include "hazards/PatternDrawer.h"
#include "hazards/PatternMovement.h"
#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "track/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace QNGameplay {
namespace {

using TYPE = PatternMovement::TYPE;

// GoogleTest makes a new fixture for each test, so each one starts with its own engine and scene.
class PatternSceneTest : public ::testing::Test {
protected:
    // Frames of exactly representable lengths, so sums of them land on the ends.
    void Run(double seconds, double frame = 0.125) {
        // The small margin keeps rounding in the running sum from adding a frame: Run(0.5) gives
        // four frames of 0.125. A length that is no multiple of the frame is overrun, so 0.3 would
        // give three frames, 0.375 s.
        for (double done = 0.0; done < seconds - 1e-9; done += frame) m_engine.Tick(frame);
    }
    skid::GameObject* Object(const char* name = "Mover", skid::Transform* parent = nullptr) {
        return m_engine.GetScene().CreateGameObject(name, parent);
    }
    // A position movement along x from `from` to `to` over `duration`.
    static PatternMovement* Slide(skid::GameObject& object, float from, float to, float duration = 1.0f) {
        auto* movement = object.AddComponent<PatternMovement>();
        movement->m_type = TYPE::POSITION;
        movement->m_initial = {from, 0, 0};
        movement->m_end = {to, 0, 0};
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return the movement.
        EXPECT_TRUE(movement->SetDuration(duration));
        return movement;
    }
    // The local position, which equals the world one only for an object without a moved parent.
    static float X(skid::GameObject& object) { return object.GetTransform().GetLocalPosition().x; }

    skid::Engine m_engine;
};

// The slide covers 2 units in 2 s, so x equals the seconds into the pass. Starting at 0.5, it
// stands at 1.0 after 0.5 s; after 1.625 s it would be at 2.125, which wraps to 0.125; after the
// full 2 s it is back at 0.5 and stops.
TEST_F(PatternSceneTest, APassThatStartsPartWayWrapsRoundAndEndsWhereItBegan) {
    skid::GameObject* object = Object();
    PatternMovement* movement = Slide(*object, 0.0f, 2.0f, 2.0f);
    movement->m_initialTime = 0.5f;
    movement->m_playAtStart = true;
    Run(0.5);
    EXPECT_NEAR(X(*object), 1.0f, 1e-5f) << "from a quarter, half a second on";
    Run(1.125);
    EXPECT_NEAR(X(*object), 0.125f, 1e-5f) << "wrapped round to the start";
    Run(0.375);
    EXPECT_NEAR(X(*object), 0.5f, 1e-5f) << "ends at a quarter after 2 s in all";
    EXPECT_FALSE(movement->IsActive());
}

// m_loops counts the passes after the first: 2 means three passes, and 1 with ping-pong means one
// there and one back. A negative count keeps going, which 100.5 s stands in for.
TEST_F(PatternSceneTest, RepeatsAndPingPongCountTheirPasses) {
    const struct {
        int loops;
        bool pingpong;
        float seconds;
        bool activeAfter;
        float x;
    } cases[] = {
        {2, false, 2.5, true, 0.5f},    // the third pass of three
        {2, false, 3.0, false, 1.0f},   // done after three
        {1, true, 1.5, true, 0.5f},     // on its way back
        {1, true, 2.0, false, 0.0f},    // back where it started
        {-1, false, 100.5, true, 0.5f}  // never ends
    };
    for (const auto& c : cases) {
        skid::GameObject* object = Object();
        PatternMovement* movement = Slide(*object, 0.0f, 1.0f);
        movement->m_loops = c.loops;
        movement->m_pingpong = c.pingpong;
        int ended = 0;
        // Played by hand to pass the callback, whose float argument is ignored; just the number of
        // calls matters.
        movement->Play([&](float) { ++ended; });
        Run(c.seconds, 0.25);
        EXPECT_EQ(movement->IsActive(), c.activeAfter) << c.loops << " " << c.pingpong;
        EXPECT_EQ(ended, c.activeAfter ? 0 : 1) << "the callback, once at the very end";
        EXPECT_NEAR(X(*object), c.x, 1e-4f) << c.loops << " " << c.pingpong;
        // Destroyed before the next case, so that one mover at a time is ticked.
        m_engine.GetScene().Destroy(object);
    }
}

// Four one-second movements and an offset of 2.5 s: two are skipped and the third starts at 0.5.
// The first frame brings its timer to 0.625 and two frames of 0.25 bring it to 1.125, so 0.125 s
// is left over for the fourth.
TEST_F(PatternSceneTest, APatternStartsAtItsOffsetAndHandsOvershootOn) {
    skid::GameObject* object = Object();
    // Added before its movements, so the test also needs the Pattern to gather them later than its
    // own creation.
    auto* pattern = object->AddComponent<Pattern>();
    pattern->m_timeOffset = 2.5f;
    std::vector<PatternMovement*> movements;
    // Ranges ten apart let x alone tell which movement posed the object: 30.125 can come from the
    // last one and no other.
    for (int i = 0; i < 4; ++i) movements.push_back(Slide(*object, 10.0f * i, 10.0f * i + 1.0f));
    movements[0]->m_loops = 3;  // a Pattern allows none of its own
    movements[0]->m_playAtStart = true;
    m_engine.Tick(0.125);
    EXPECT_EQ(pattern->Current(), 2) << "two movements skipped";
    EXPECT_FLOAT_EQ(movements[2]->Timer(), 0.625f) << "half a second in, plus the first frame";
    EXPECT_EQ(movements[0]->Loops(), 0);
    EXPECT_FALSE(movements[0]->PlayAtStart());
    Run(0.5, 0.25);  // ends 0.125 s past the third movement's end
    EXPECT_EQ(pattern->Current(), 3);
    EXPECT_FLOAT_EQ(movements[3]->Timer(), 0.125f)
        << "the overshoot goes to the next movement, and this frame only once";
    EXPECT_NEAR(X(*object), 30.125f, 1e-5f) << "posed there in the same frame";
}

// Turning round plays the end movement a second time, so 2 and 0 each appear twice in a row and a
// full cycle takes six seconds. Current is read exactly as a movement ends, when the next one has
// already taken over.
TEST_F(PatternSceneTest, PingPongRunsTheListBackAndAnOffsetOfAThousandSecondsReturns) {
    skid::GameObject* object = Object();
    for (int i = 0; i < 3; ++i) Slide(*object, 0.0f, 1.0f);
    auto* pattern = object->AddComponent<Pattern>();
    pattern->m_pingpong = true;
    std::vector<int> order;
    for (int i = 0; i < 8; ++i) {
        Run(1.0, 0.25);
        order.push_back(pattern->Current());
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2, 1, 0, 0, 1, 2}));

    skid::GameObject* late = Object("Late");
    for (int i = 0; i < 3; ++i) Slide(*late, 0.0f, 1.0f);
    auto* offset = late->AddComponent<Pattern>();
    offset->m_timeOffset = 1000.5f;  // whole cycles of 3 s, then one and a half movements
    // A frame of no length starts the pattern without moving it on, so the timer shows the offset
    // alone: 1000.5 less 333 cycles of 3 s leaves 1.5, half way through the second movement.
    m_engine.Tick(0.0);
    EXPECT_EQ(offset->Current(), 1);
    // The wider tolerance allows for float steps of about 0.00006 near 1000.
    EXPECT_NEAR(late->GetComponents<PatternMovement>()[1]->Timer(), 0.5f, 1e-3f);
}

// The list is slide, wait, slide back, one second each. At 1.5 s the wait is half done and x still
// holds the first slide's end.
TEST_F(PatternSceneTest, DelaysOnlyTakeTimeAndAFrozenGameHoldsEveryMovement) {
    skid::GameObject* object = Object();
    Slide(*object, 0.0f, 1.0f);
    auto* wait = object->AddComponent<PatternMovement>();
    wait->m_type = TYPE::DELAY;
    ASSERT_TRUE(wait->SetDuration(1.0f));
    Slide(*object, 1.0f, 0.0f);
    object->AddComponent<Pattern>();
    Run(1.5);
    EXPECT_NEAR(X(*object), 1.0f, 1e-5f) << "held through the delay";
    // The engine is still ticked with full frames for 5 s, so what is tested is that movements
    // follow scaled time and not the frame length handed to Tick.
    skid::Time::SetTimeScaleAndStep(0.0f);
    const float timer = wait->Timer();
    Run(5.0);
    EXPECT_FLOAT_EQ(wait->Timer(), timer) << "scaled time stands still";
    // Set through a static function rather than on this test's engine, so normal speed is put back
    // here. One more second then reaches 2.5 s, half way through the return slide.
    skid::Time::SetTimeScaleAndStep(1.0f);
    Run(1.0);
    EXPECT_NEAR(X(*object), 0.5f, 1e-5f) << "then sliding back";
}

TEST_F(PatternSceneTest, ADurationOfNoLengthIsRefused) {
    PatternMovement* movement = Slide(*Object(), 0.0f, 1.0f, 2.0f);
    // NaN fails every ordered comparison and infinity passes a test for being positive, so each
    // needs its own refusal. The last valid length, 2 s, must survive all four.
    for (float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(movement->SetDuration(bad)) << bad;
    EXPECT_FLOAT_EQ(movement->Duration(), 2.0f);
}

// The table holds the pose expected after the reset. A type restores what it drives and leaves the
// rest as it was knocked: a rotation returns to 90 degrees but keeps position 9, while a delay
// restores nothing. The spline case returns both position, to the path's first point, and
// rotation.
TEST_F(PatternSceneTest, StopWithResetPutsEachTypeBackToItsStart) {
    skid::GameObject* splineObject = Object("Path");
    auto* spline = splineObject->AddComponent<Spline>();
    // Four control points make one cubic Bezier segment, with one mode for each of its two ends.
    ASSERT_TRUE(
        spline->SetPoints({{0, 0, 5}, {0, 0, 6}, {0, 0, 7}, {0, 0, 8}},
                          {Spline::BezierControlPointMode::Free, Spline::BezierControlPointMode::Free}));
    const struct {
        TYPE type;
        glm::vec3 position, euler, scale;
    } cases[] = {
        {TYPE::ROTATION, {9, 9, 9}, {0, 90, 0}, {3, 3, 3}}, {TYPE::SCALE, {9, 9, 9}, {0, 30, 0}, {2, 2, 2}},
        {TYPE::POSITION, {2, 2, 2}, {0, 30, 0}, {3, 3, 3}}, {TYPE::SPLINE, {0, 0, 5}, {0, 0, 0}, {3, 3, 3}},
        {TYPE::DELAY, {9, 9, 9}, {0, 30, 0}, {3, 3, 3}},
    };
    for (const auto& c : cases) {
        skid::GameObject* object = Object();
        auto* movement = object->AddComponent<PatternMovement>();
        movement->m_type = c.type;
        // A rotation reads m_initial as Euler angles, the other types as a position or scale.
        movement->m_initial = c.type == TYPE::ROTATION ? glm::vec3(0, 90, 0) : glm::vec3(2, 2, 2);
        movement->m_end = {5, 5, 5};
        movement->m_spline = spline;
        movement->Play();
        Run(0.5);
        // The new pose matches neither the start nor the end of a movement, so a value that comes
        // back right was written by Stop.
        object->GetTransform().SetLocalPosition({9, 9, 9});
        object->GetTransform().SetLocalEulerAngles({0, 30, 0});
        object->GetTransform().SetLocalScale({3, 3, 3});
        movement->Stop(true);
        EXPECT_FALSE(movement->IsActive());
        EXPECT_FLOAT_EQ(movement->Timer(), 0.0f);
        const skid::Transform& t = object->GetTransform();
        EXPECT_LT(glm::distance(t.GetLocalPosition(), c.position), 1e-4f) << static_cast<int>(c.type);
        EXPECT_LT(skid::Rotation::Angle(t.GetLocalRotation(), skid::Rotation::Euler(c.euler)), 0.1f)
            << static_cast<int>(c.type);
        EXPECT_LT(glm::distance(t.GetLocalScale(), c.scale), 1e-4f) << static_cast<int>(c.type);
        m_engine.GetScene().Destroy(object);
    }
}

// A quarter turn about y takes the pivot's forward to world +x and its right to world -z. The
// reference directions are thus taken in the pivot's space, not the world's.
TEST_F(PatternSceneTest, ASplineMoverFacesAlongItsPathUnderATurnedPivotForEachUpVector) {
    using Direction = PatternMovement::DirectionVector;
    const struct {
        Direction reference;
        glm::vec3 up;  // the mover's world up after one frame
    } cases[] = {
        {Direction::UP, {0, 1, 0}},
        {Direction::DOWN, {0, -1, 0}},
        {Direction::RIGHT, {0, 0, -1}},  // the pivot's right, turned a quarter
        {Direction::LEFT, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        // The pivot stands away from the origin, turned so its forward is the world's +x.
        skid::GameObject* pivot = Object("Pivot");
        pivot->GetTransform().SetPosition({40, 0, 10});
        pivot->GetTransform().SetRotation(skid::Rotation::Euler(0, 90, 0));
        auto* spline = Object("Path", &pivot->GetTransform())->AddComponent<Spline>();
        // Evenly spaced points on a line make the curve linear, so a quarter of the way is z =
        // 0.75, or x = 40.75 in the world.
        ASSERT_TRUE(
            spline->SetPoints({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}},
                              {Spline::BezierControlPointMode::Free, Spline::BezierControlPointMode::Free}));
        skid::GameObject* mover = Object("Cone", &pivot->GetTransform());
        // The movement sits on the pivot but moves the child given as its target. No duration is
        // set, so the quarter rests on the default length.
        auto* movement = pivot->AddComponent<PatternMovement>();
        movement->m_type = TYPE::SPLINE;
        movement->m_spline = spline;
        movement->SetOrientate(true);
        movement->SetRotationDirectionVector(c.reference);
        movement->SetMovementTarget(&mover->GetTransform());
        movement->Play();
        m_engine.Tick(0.25);
        const skid::Transform& t = mover->GetTransform();
        EXPECT_LT(glm::distance(t.GetPosition(), glm::vec3(40.75f, 0, 10)), 1e-4f)
            << "a quarter along, in the pivot";
        EXPECT_LT(glm::distance(t.Forward(), glm::vec3(1, 0, 0)), 1e-4f) << static_cast<int>(c.reference);
        EXPECT_LT(glm::distance(t.Up(), c.up), 1e-4f) << static_cast<int>(c.reference);
        // The path and the cone are children of the pivot and go with it.
        m_engine.GetScene().Destroy(pivot);
    }
}

TEST_F(PatternSceneTest, TheDrawerDrawsAGuideLineForEachPositionMovement) {
    skid::GameObject* pivot = Object("Pivot");
    pivot->GetTransform().SetPosition({0, 0, 100});
    skid::GameObject* barrel = Object("Barrel", &pivot->GetTransform());
    PatternMovement* slide = Slide(*pivot, -4.0f, 4.0f);
    slide->SetMovementTarget(&barrel->GetTransform());
    // Present to show that a movement without a path in space adds no line.
    auto* turn = pivot->AddComponent<PatternMovement>();
    turn->m_type = TYPE::ROTATION;
    auto* drawer = pivot->AddComponent<PatternDrawer>();
    drawer->m_lineMat = glm::vec4(1, 1, 0, 1);
    // A frame of no length lets the drawer build its lines while the barrel stays at its start.
    m_engine.Tick(0.0);
    // ASSERT, since the next line indexes the list.
    ASSERT_EQ(drawer->Lines().size(), 1u) << "the rotation draws none";
    const skid::LineRenderer* line = drawer->Lines()[0].Get();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetPositionCount(), 2u);
    const skid::Transform& space = line->GetTransform();
    // Line points are kept in the line's own space; the pivot's z of 100 appears once they are
    // turned into world points.
    EXPECT_LT(glm::distance(space.TransformPoint(line->GetPositions()[0]), glm::vec3(-4, 0, 100)), 1e-5f);
    EXPECT_LT(glm::distance(space.TransformPoint(line->GetPositions()[1]), glm::vec3(4, 0, 100)), 1e-5f);
    EXPECT_EQ(line->GetColor(), glm::vec4(1, 1, 0, 1));
}

}  // namespace
}  // namespace QNGameplay
