/*
 * Checks the static rules that AICarManager and AICarController expose for the opponents' cars, by
 * plain values with no scene or engine running. The manager's tests cover how many cars a level
 * gets, how fast they are and how the difficulty moves after a race. The controller's cover one
 * frame of a lane change, the crash threshold and the heading convention. The tables sit on or
 * near the values where a rule changes.
 */
#include "cars/AICarController.h"
#include "cars/AICarManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QNGameplay {
namespace {

// Levels 4 to 7 form the cycle that later levels repeat: 403 is 399 past 4, 399 % 4 is 3, so it
// reads level 7's 0.01.
TEST(AICarManager, DensityFollowsTheLevelThenRepeatsTheLastFour) {
    const struct {
        int32_t level;
        float want;
    } cases[] = {{0, 0.01f}, {2, 0.008f},  {4, 0.02f},  {6, 0.012f}, {7, 0.01f},
                 {8, 0.02f}, {10, 0.012f}, {11, 0.01f}, {12, 0.02f}, {403, 0.01f}};
    for (auto c : cases) EXPECT_FLOAT_EQ(AICarManager::CarDensityForLevel(c.level), c.want) << c.level;
}

// Level 18 lies halfway between 6 and 30, so its ratio is halfway between 0.7 and 0.8.
TEST(AICarManager, SpeedRatioIsPiecewiseLinearAndHoldsPastTheLastLevel) {
    const struct {
        int32_t level;
        float want;
    } cases[] = {{0, 0.5f}, {3, 0.6f}, {6, 0.7f}, {18, 0.75f}, {30, 0.8f}, {1000, 0.9f}, {5000, 0.9f}};
    for (auto c : cases) EXPECT_NEAR(AICarManager::AISpeedRatioForLevel(c.level), c.want, 1e-5f) << c.level;
}

TEST(AICarManager, CountIsDensityTimesLengthTruncatedAndCapped) {
    EXPECT_EQ(AICarManager::CarCount(6, 1000.0f), 12);
    // 0.012 * 999 is 11.988, which rounding would turn into 12.
    EXPECT_EQ(AICarManager::CarCount(6, 999.0f), 11);
    // 0.02 * 3000 would be 60 cars, so the cap of 50 decides.
    EXPECT_EQ(AICarManager::CarCount(12, 3000.0f), 50);
    EXPECT_EQ(AICarManager::CarCount(5, 150.0f), 0);
    EXPECT_EQ(AICarManager::CarCount(6, -10.0f), 0);
}

TEST(AICarManager, DifficultyStepsUpOnAPodiumAndDownOtherwiseWithinBounds) {
    const AICarManager::DifficultySteps steps{
        .increment = 0.05f, .decrement = 0.1f, .max = 1.0f, .min = 0.3f};
    EXPECT_FLOAT_EQ(AICarManager::NextDifficulty(0.5f, 3, steps), 0.55f);
    EXPECT_FLOAT_EQ(AICarManager::NextDifficulty(0.5f, 4, steps), 0.4f);
    // A full step down would give 0.25, so the lower bound holds it at 0.3.
    EXPECT_FLOAT_EQ(AICarManager::NextDifficulty(0.35f, 7, steps), 0.3f);
    EXPECT_FLOAT_EQ(AICarManager::NextDifficulty(0.98f, 1, steps), 1.0f);
}

TEST(AICarController, LaneChangesMoveAtTwentyMetresPerSecondWithoutOvershooting) {
    float offset = 0.0f;
    int frames = 0;
    // The exact comparison can end the loop because the last step lands on the target itself; the
    // frame limit stops a failing step from looping forever.
    while (offset != 5.0f && frames < 100) {
        offset = AICarController::StepOffset(offset, 5.0f, 0.0625f);
        ++frames;
    }
    EXPECT_EQ(frames, 4) << "0 to 5 takes a quarter of a second";
    EXPECT_FLOAT_EQ(AICarController::StepOffset(4.9f, 5.0f, 0.1f), 5.0f);
    EXPECT_FLOAT_EQ(AICarController::StepOffset(0.0f, -5.0f, 0.1f), -2.0f);
    EXPECT_FLOAT_EQ(AICarController::StepOffset(0.0f, 5.0f, 0.0f), 0.0f) << "a frozen game holds the lane";
}

// Both limits are exclusive: a rammer at exactly 10 or a relative speed of exactly 5 does not
// crash the car.
TEST(AICarController, OnlyAFastRammerMeetingItHardCrashesTheCar) {
    const struct {
        float rammer, relative;
        bool crashes;
    } cases[] = {{9.0f, 50.0f, false},
                 {10.0f, 50.0f, false},
                 {10.1f, 5.0f, false},
                 {10.1f, 5.1f, true},
                 {40.0f, 6.0f, true}};
    for (auto c : cases)
        EXPECT_EQ(AICarController::IsHardHit(c.rammer, c.relative), c.crashes)
            << c.rammer << " " << c.relative;
}

TEST(AICarController, HeadingPointsAtTheTargetClockwiseFromForward) {
    const glm::vec3 origin(0.0f);
    EXPECT_NEAR(AICarController::HeadingTowards(origin, {0, 0, 10}), 0.0f, 1e-4f);
    EXPECT_NEAR(AICarController::HeadingTowards(origin, {10, 0, 0}), 90.0f, 1e-4f);
    // The remainder folds 270 and -90 into the same angle, so either form passes.
    EXPECT_NEAR(std::remainder(AICarController::HeadingTowards(origin, {-10, 0, 0}), 360.0f), -90.0f, 1e-4f);
    EXPECT_NEAR(AICarController::HeadingTowards(origin, {10, 5, 10}), 45.0f, 1e-4f) << "height plays no part";
}

}  // namespace
}  // namespace QNGameplay
