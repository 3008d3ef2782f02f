/*
 * Fills a track with values that are easy to lose in text, writes it with TrackDataWriter, reads
 * it back with TrackData::FromJson and compares the two. Writing the result a second time must
 * give the same text, which shows that rounding settles after one pass. A second test covers a key
 * that is left out when its list is empty.
 */
#include "track/TrackDataWriter.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(TrackDataWriter, WrittenTrackReadsBackTheSame) {
    TrackData track;
    // The quotes inside the ID would end the JSON string early if they were not escaped.
    track.clientID = "track \"07\"";
    // Thirteenths have no finite decimal or binary form, so any rounding in the text would show up
    // in the exact comparison below.
    track.startTF = 2.0f / 13.0f;
    track.finishTF = 10.0f / 13.0f;
    track.width = 25.0f;
    track.length = 1000.0f;
    // -0.0001 must come out as 0 and not as negative zero, and 123.4564 must lose its last digit.
    track.controlPoints = {{0, 0, -250}, {-0.0001f, 0, 0}, {123.4564f, 1.5f, 875}};
    track.jumps = {{{1, 0, 100}, {1, 0, 140}}};
    TrackData::PatternData pattern;
    pattern.pingpong = true;
    pattern.timeOffset = 0.5f;
    TrackData::PatternMovementData slide;
    slide.type = 3;
    slide.initial = {-4, 0, 0};
    slide.end = {4, 0, 0};
    slide.duration = 2.5f;
    TrackData::PatternMovementData circle;
    circle.type = 4;
    circle.duration = 4.0f;
    circle.orientate = true;
    circle.up = 2;
    circle.curve = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    // Four points form one curve, which needs two modes, so the reader accepts the path.
    circle.spline =
        TrackData::SplinePathData{{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 0, 0}}, {0, 2}, true, true};
    pattern.movements = {slide, circle};
    // One still and one moving obstacle, to cover both the omitted and the written pattern.
    track.obstacles = {{{-3.25f, 0, 300}, ObstacleType::CRATE, std::nullopt},
                       {{2, 0, 310}, ObstacleType::CONE, pattern}};
    track.enemySpawners = {{{-6, 0, 600}}};
    track.ftue = true;
    track.ftueTargets = {{1, 0, 150}, {-2.5f, 0, 400}};

    const std::string text = TrackDataWriter::ToJson(track);
    // Only a minus directly before the zero matches, so -250 and the other real negatives in this
    // track do not trip the check.
    EXPECT_EQ(text.find("-0,"), std::string::npos) << "no negative zero:\n" << text;
    auto read = TrackData::FromJson(text, "written");
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->clientID, track.clientID);
    EXPECT_EQ(read->startTF, track.startTF) << "relative positions keep every digit";
    EXPECT_EQ(read->finishTF, track.finishTF);
    EXPECT_EQ(read->width, 25.0f);
    EXPECT_EQ(read->length, 1000.0f);
    ASSERT_EQ(read->controlPoints.size(), 3u);
    EXPECT_EQ(read->controlPoints[1], glm::vec3(0, 0, 0));
    // The tolerance of 0.0001 is smaller than the 0.0004 that rounding removes, so an unrounded
    // 123.4564 would fail.
    EXPECT_NEAR(read->controlPoints[2].x, 123.456f, 1e-4f) << "rounded to the millimetre";
    ASSERT_EQ(read->jumps.size(), 1u);
    EXPECT_EQ(read->jumps[0].end, glm::vec3(1, 0, 140));
    ASSERT_EQ(read->obstacles.size(), 2u);
    EXPECT_EQ(read->obstacles[0].pos, glm::vec3(-3.25f, 0, 300));
    EXPECT_EQ(read->obstacles[0].type, ObstacleType::CRATE);
    EXPECT_EQ(read->obstacles[1].type, ObstacleType::CONE);
    EXPECT_FALSE(read->obstacles[0].pattern);
    ASSERT_TRUE(read->obstacles[1].pattern);
    const TrackData::PatternData& back = *read->obstacles[1].pattern;
    EXPECT_TRUE(back.pingpong);
    EXPECT_FLOAT_EQ(back.timeOffset, 0.5f);
    ASSERT_EQ(back.movements.size(), 2u);
    EXPECT_EQ(back.movements[0].end, glm::vec3(4, 0, 0));
    EXPECT_FLOAT_EQ(back.movements[0].duration, 2.5f);
    EXPECT_EQ(back.movements[1].up, 2);
    ASSERT_TRUE(back.movements[1].spline);
    EXPECT_EQ(back.movements[1].spline->modes, (std::vector<int>{0, 2}));
    ASSERT_EQ(read->enemySpawners.size(), 1u);
    EXPECT_EQ(read->enemySpawners[0].pos, glm::vec3(-6, 0, 600));
    EXPECT_TRUE(read->ftue);
    EXPECT_EQ(read->ftueTargets, track.ftueTargets);
    EXPECT_EQ(TrackDataWriter::ToJson(*read), text) << "writing what was read changes nothing";
}

// Checks the text itself, since reading it back would give an empty list whether the key was
// missing or held an empty array.
TEST(TrackDataWriter, ATrackWithoutEnemySpawnersHasNoSuchKey) {
    TrackData track;
    track.controlPoints = {{0, 0, 0}, {0, 0, 100}};
    EXPECT_EQ(TrackDataWriter::ToJson(track).find("enemySpawners"), std::string::npos);
}

}  // namespace
}  // namespace QNGameplay
