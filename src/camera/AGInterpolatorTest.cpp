/*
 * Checks the planned times against hand-worked values, then steps moves to their end to see where
 * they stop. Positions are compared with a tolerance because the end is not snapped to the target.
 */
#include "camera/AGInterpolator.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(AGInterpolator, FromRestItAcceleratesHalfTheWayAndArrivesAtRest) {
    AGInterpolator mover;
    mover.Init(0.0f);
    mover.MoveTo(1.0f, 100.0f);
    EXPECT_NEAR(mover.ReverseAccelerationTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(mover.TotalMoveTime(), 0.2f, 1e-5f);
    float peak = 0.0f;
    // Twenty frames of 0.01 s add up to the planned 0.2 s. The move ends only once its time
    // exceeds that, hence the extra millisecond below.
    for (int frame = 0; frame < 20; ++frame) {
        mover.Update(0.01f, 10);
        peak = std::max(peak, mover.Velocity());
    }
    EXPECT_NEAR(peak, 10.0f, 0.2f) << "full acceleration for 0.1 s";
    mover.Update(0.001f, 1);  // just past the end of the move
    EXPECT_FALSE(mover.IsMoving());
    EXPECT_EQ(mover.Velocity(), 0.0f);
    EXPECT_NEAR(mover.Value(), 1.0f, 0.02f);
}

TEST(AGInterpolator, ReplannedMidMoveItStillArrivesWhereverItIsSent) {
    const struct {
        float first, second;
        const char* why;
    } cases[] = {
        {1.0f, 2.0f, "further the same way"},
        {1.0f, -1.0f, "turned back while moving"},
        {1.0f, 0.3f, "a target it would overshoot"},
    };
    for (const auto& c : cases) {
        AGInterpolator mover;
        mover.Init(0.0f);
        mover.MoveTo(c.first, 50.0f);
        // After 0.1 s at 50 the speed is about 5 and the position about 0.25, still before the
        // sign flip at about 0.14 s.
        for (int frame = 0; frame < 5; ++frame) mover.Update(0.02f, 10);
        ASSERT_GT(mover.Velocity(), 0.0f);
        mover.MoveTo(c.second, 50.0f);
        // The cap of 200 frames, 4 s, makes a move that never ends fail instead of hang.
        for (int frame = 0; frame < 200 && mover.IsMoving(); ++frame) mover.Update(0.02f, 10);
        EXPECT_FALSE(mover.IsMoving()) << c.why;
        EXPECT_NEAR(mover.Value(), c.second, 0.05f) << c.why;
    }
}

TEST(AGInterpolator, NoIterationsOrAStandingTargetLeaveItWhereItIs) {
    AGInterpolator mover;
    mover.Init(3.0f);
    mover.MoveTo(5.0f, 10.0f);
    EXPECT_EQ(mover.Update(1.0f, 0), 3.0f);
    // Init also drops the unfinished move to 5.
    mover.Init(2.0f);
    mover.MoveTo(2.0f, 10.0f);
    mover.Update(1.0f, 10);
    EXPECT_EQ(mover.Value(), 2.0f);
    mover.MoveTo(4.0f, 0.0f);  // no acceleration can move it
    mover.Update(1.0f, 10);
    EXPECT_EQ(mover.Value(), 2.0f);
}

}  // namespace
}  // namespace QNGameplay
