/*
 * Pins the track length at chosen levels: 125 m more per level from 0 to 20, then a slower climb
 * to the cap, with level -3 measured as level 0.
 */
#include "track/TrackSplineCreator.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(TrackSplineCreator, TrackLengthGrowsWithTheLevelAndLevelsOffAtFourKilometres) {
    const struct {
        int level;
        float metres;
    } cases[] = {{0, 500},    {2, 750},     {4, 1000},    {11, 1875}, {20, 3000},
                 {510, 3500}, {1000, 4000}, {5000, 4000}, {-3, 500}};
    for (auto c : cases)
        EXPECT_FLOAT_EQ(TrackSplineCreator::TrackLengthForLevel(c.level), c.metres) << c.level;
}

}  // namespace
}  // namespace QNGameplay
