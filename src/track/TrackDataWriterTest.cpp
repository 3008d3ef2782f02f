#include "track/TrackDataWriter.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(TrackDataWriter, WrittenTrackReadsBackTheSame) {
    TrackData track;
    track.clientID = "track \"07\"";
    track.startTF = 2.0f / 13.0f;
    track.finishTF = 10.0f / 13.0f;
    track.width = 25.0f;
    track.length = 1000.0f;
    track.controlPoints = {{0, 0, -250}, {-0.0001f, 0, 0}, {123.4564f, 1.5f, 875}};
    track.jumps = {{{1, 0, 100}, {1, 0, 140}}};
    track.obstacles = {{{-3.25f, 0, 300}, ObstacleType::CRATE}, {{2, 0, 310}, ObstacleType::CONE}};
    track.enemySpawners = {{{-6, 0, 600}}};
    track.ftue = true;
    track.ftueTargets = {{1, 0, 150}, {-2.5f, 0, 400}};

    const std::string text = TrackDataWriter::ToJson(track);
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
    EXPECT_NEAR(read->controlPoints[2].x, 123.456f, 1e-4f) << "rounded to the millimetre";
    ASSERT_EQ(read->jumps.size(), 1u);
    EXPECT_EQ(read->jumps[0].end, glm::vec3(1, 0, 140));
    ASSERT_EQ(read->obstacles.size(), 2u);
    EXPECT_EQ(read->obstacles[0].pos, glm::vec3(-3.25f, 0, 300));
    EXPECT_EQ(read->obstacles[0].type, ObstacleType::CRATE);
    EXPECT_EQ(read->obstacles[1].type, ObstacleType::CONE);
    ASSERT_EQ(read->enemySpawners.size(), 1u);
    EXPECT_EQ(read->enemySpawners[0].pos, glm::vec3(-6, 0, 600));
    EXPECT_TRUE(read->ftue);
    EXPECT_EQ(read->ftueTargets, track.ftueTargets);
    EXPECT_EQ(TrackDataWriter::ToJson(*read), text) << "writing what was read changes nothing";
}

TEST(TrackDataWriter, ATrackWithoutEnemySpawnersHasNoSuchKey) {
    TrackData track;
    track.controlPoints = {{0, 0, 0}, {0, 0, 100}};
    EXPECT_EQ(TrackDataWriter::ToJson(track).find("enemySpawners"), std::string::npos);
}

}  // namespace
}  // namespace QNGameplay
