/*
 * Checks the speed curve at its keys, between them and past its end, then for a new player's
 * level.
 */
#include "cars/ReferenceTopSpeed.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(ReferenceTopSpeed, FollowsTheLevelCurveAndHoldsPastItsEnd) {
    // Level 13 is halfway from key 6 to key 20, hence 125, halfway from 110 to 140.
    const struct {
        int level;
        float want;
    } cases[] = {{0, 90.0f},   {3, 100.0f},    {6, 110.0f},   {13, 125.0f},
                 {20, 140.0f}, {1000, 160.0f}, {5000, 160.0f}};
    for (auto c : cases) EXPECT_NEAR(ReferenceTopSpeed::ForLevel(c.level), c.want, 1e-3f) << c.level;
    skid::Engine engine;
    EXPECT_NEAR(ReferenceTopSpeed::ForCurrentLevel(), 90.0f, 1e-3f) << "a new player is at level 0";
}

}  // namespace
}  // namespace QNGameplay
