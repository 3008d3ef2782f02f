/*
 * Feeds JSON text to TrackData::FromJson and track files to TrackCatalogue::Load, then checks what
 * comes out. The Track helper builds a valid text whose parts a test can swap, so most cases
 * differ from a good track only in the piece under test. Two outcomes are told apart: a fault in
 * the track's own shape refuses the whole track, while a fault in an obstacle, its pattern, a
 * spawner or the tutorial targets costs only that part. The catalogue tests write real files into
 * a temporary folder and check which of them are kept and in what order.
 */
#include "track/TrackData.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "support/TempDir.h"
#include "track/TrackCatalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace QNGameplay {
namespace {

// A valid track text, with the TF pair, the control points or the obstacles replaced.
std::string Track(const std::string& tf = R"("startTF": 0.1, "finishTF": 0.9)",
                  const std::string& points = "[[0,0,0],[0,0,50],[10,0,100]]",
                  const std::string& obstacles = R"([{"pos": [1,0,20], "type": 2}])") {
    // The tf argument is pasted in as bare members, without braces or a trailing comma, while
    // points and obstacles must be complete JSON arrays. The texts replaced or searched for by the
    // tests below, such as "width": 12, [0,2,40] and T01, must keep this exact spelling.
    return R"({"clientID": "T01", )" + tf + R"(, "width": 12, "length": 1000, "controlPoints": )" + points +
           R"(, "jumps": [{"start": [0,0,30], "end": [0,2,40]}], "obstacles": )" + obstacles +
           R"(, "ftue": true})";
}

// A straight road of `count` points 10 m apart, and `count` crates along it.
std::string ManyPoints(size_t count) {
    std::string points = "[";
    // The comma goes before every point but the first, since JSON allows none after the last. A
    // count of 3 gives [[0,0,0],[0,0,10],[0,0,20]].
    for (size_t i = 0; i < count; ++i) points += (i ? ",[0,0," : "[0,0,") + std::to_string(i * 10) + "]";
    return points + "]";
}
std::string ManyObstacles(size_t count) {
    std::string obstacles = "[";
    // Every entry is the same crate at the same spot, as only their number matters here. The
    // std::string around the separator is needed because two string literals cannot be joined with
    // +.
    for (size_t i = 0; i < count; ++i)
        obstacles += std::string(i ? "," : "") + R"({"pos": [1,0,20], "type": 2})";
    return obstacles + "]";
}

// The ASSERT lines stop the test before an empty result is dereferenced or a list is indexed past
// its end. Decimals such as 0.1 have no exact float, hence the comparison with a small tolerance.
// Type 2 in the text must come back as CRATE.
TEST(TrackData, AValidFileReadsEveryField) {
    auto track = TrackData::FromJson(Track(), "tracks/t01.json");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->clientID, "T01");
    EXPECT_FLOAT_EQ(track->startTF, 0.1f);
    EXPECT_FLOAT_EQ(track->finishTF, 0.9f);
    EXPECT_FLOAT_EQ(track->width, 12.0f);
    EXPECT_FLOAT_EQ(track->length, 1000.0f);
    ASSERT_EQ(track->controlPoints.size(), 3u);
    EXPECT_EQ(track->controlPoints[2], glm::vec3(10, 0, 100));
    ASSERT_EQ(track->jumps.size(), 1u);
    EXPECT_EQ(track->jumps[0].end, glm::vec3(0, 2, 40));
    ASSERT_EQ(track->obstacles.size(), 1u);
    EXPECT_EQ(track->obstacles[0].type, ObstacleType::CRATE);
    EXPECT_TRUE(track->ftue);
}

// A refused track gives an empty result and a log line that holds the path passed in. The accepted
// tracks after the loop pin the limits from the other side, so a check that is too strict fails
// here as well.
TEST(TrackData, InvalidTracksAreRefused) {
    // The large numbers fail in different ways: 1e999 is beyond even a double, 1e40 is beyond a
    // float's largest value of about 3.4e38, and 7e37 fits a float but its square does not. The
    // replace calls take their offset from a second Track(), which works because both texts are
    // identical up to that point; 11, 14 and 8 are the lengths of the replaced pieces.
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"start after finish", Track(R"("startTF": 0.9, "finishTF": 0.1)")},
        {"start equal to finish", Track(R"("startTF": 0.5, "finishTF": 0.5)")},
        {"start below 0", Track(R"("startTF": -0.1, "finishTF": 0.9)")},
        {"finish above 1", Track(R"("startTF": 0.1, "finishTF": 1.5)")},
        {"a TF too large for a float", Track(R"("startTF": 0.1, "finishTF": 1e999)")},
        {"NaN is not JSON", Track(R"("startTF": NaN, "finishTF": 0.9)")},
        {"a non-finite coordinate", Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,1e40,50]]")},
        {"a coordinate that overflows a length",
         Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,7e37]]")},
        {"a coordinate far beyond any track",
         Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[1e20,0,50]]")},
        {"just beyond 100 km", Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,-100001]]")},
        {"a far jump",
         Track(R"("startTF": 0.1, "finishTF": 0.9)").replace(Track().find("[0,2,40]"), 8, "[0,2,4e9]")},
        {"one control point", Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0]]")},
        {"a point of two numbers", Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,50]]")},
        {"a missing width",
         R"({"startTF": 0.1, "finishTF": 0.9, "length": 1, "controlPoints": [[0,0,0],[1,1,1]]})"},
        {"width 0", Track().replace(Track().find("\"width\": 12"), 11, "\"width\": 0")},
        {"a negative width", Track().replace(Track().find("\"width\": 12"), 11, "\"width\": -3")},
        {"length 0", Track().replace(Track().find("\"length\": 1000"), 14, "\"length\": 0")},
        {"identical control points",
         Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50],[0,0,50],[0,0,90]]")},
        {"every control point the same", Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[5,0,5],[5,0,5]]")},
        {"points going back and forth",
         Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50],[0,0,10],[0,0,60]]")},
        {"200k control points", Track(R"("startTF": 0.1, "finishTF": 0.9)", ManyPoints(200'000))},
        {"20k obstacles",
         Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50],[10,0,100]]", ManyObstacles(20'000))},
        {"not an object", "[1, 2, 3]"},
        {"not JSON", "{\"clientID\": "},
    };
    for (const auto& c : cases) {
        // Made anew for each case: they all use the same path, so a shared capture would let one
        // case's log line satisfy the check of the next.
        skid::LogCapture log;
        EXPECT_FALSE(TrackData::FromJson(c.text, "tracks/bad.json")) << c.label;
        EXPECT_TRUE(log.Contains("tracks/bad.json")) << c.label << ": one line names the file and the fault";
    }
    // Exactly MAX_CONTROL_POINTS must load, so the limit is inclusive. The points lie 10 m apart,
    // so raising that constant also lengthens this road towards the 100 km limit on coordinates.
    EXPECT_TRUE(TrackData::FromJson(
        Track(R"("startTF": 0.1, "finishTF": 0.9)", ManyPoints(TrackData::MAX_CONTROL_POINTS)),
        "tracks/long.json"))
        << "the most control points";
    // A coordinate of 100000 passes while -100001 was refused above, so the limit is inclusive and
    // applies to both signs.
    EXPECT_TRUE(TrackData::FromJson(Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,100000]]"),
                                    "tracks/far.json"))
        << "100 km is still a track";
}

// Of six entries only the first and the last survive. The others have a type above or below the
// known range, no position, or a type given as a name instead of a number. The survivors keep
// their order, so the cone at z = 60 moves up to index 1.
TEST(TrackData, ABadObstacleIsDroppedAndTheTrackStillLoads) {
    const std::string obstacles =
        R"([{"pos": [1,0,20], "type": 0}, {"pos": [1,0,30], "type": 3}, {"pos": [1,0,40], "type": -1},
            {"type": 1}, {"pos": [1,0,50], "type": "CONE"}, {"pos": [1,0,60], "type": 1}])";
    auto track = TrackData::FromJson(
        Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50]]", obstacles), "tracks/t01.json");
    ASSERT_TRUE(track);
    ASSERT_EQ(track->obstacles.size(), 2u);
    EXPECT_EQ(track->obstacles[0].type, ObstacleType::BARREL);
    EXPECT_EQ(track->obstacles[1].type, ObstacleType::CONE);
    EXPECT_EQ(track->obstacles[1].pos, glm::vec3(1, 0, 60));
}

TEST(TrackData, EnemySpawnersAreOptionalAndABadOneIsDropped) {
    auto without = TrackData::FromJson(Track(), "tracks/t01.json");
    ASSERT_TRUE(without) << "a file from before spawners";
    EXPECT_TRUE(without->enemySpawners.empty());

    std::string text = Track();
    // The last closing brace belongs to the root object, so inserting before it adds one more key
    // after "ftue". Of the five spawners, the second has two coordinates, the third has no "pos"
    // and the fourth holds a string, which leaves the first and the fifth.
    text.insert(text.rfind('}'), R"(, "enemySpawners": [{"pos": [-6,0,600]}, {"pos": [1,2]}, {"at": [0,0,0]},
        {"pos": [0,"1",0]}, {"pos": [5,0,700]}])");
    auto with = TrackData::FromJson(text, "tracks/t01.json");
    ASSERT_TRUE(with) << text;
    ASSERT_EQ(with->enemySpawners.size(), 2u);
    EXPECT_EQ(with->enemySpawners[0].pos, glm::vec3(-6, 0, 600));
    EXPECT_EQ(with->enemySpawners[1].pos, glm::vec3(5, 0, 700));
    EXPECT_EQ(with->obstacles.size(), 1u) << "the rest of the track is untouched";

    text = Track();
    // An object where a list is expected counts as no spawners and does not refuse the track.
    text.insert(text.rfind('}'), R"(, "enemySpawners": {"pos": [0,0,0]})");
    auto notAList = TrackData::FromJson(text, "tracks/t01.json");
    ASSERT_TRUE(notAList);
    EXPECT_TRUE(notAList->enemySpawners.empty());
}

// Unlike obstacles and spawners, targets are not filtered one by one: a single bad point, or one
// point too many, empties the list. The ftue flag stays true even then, so code that uses it must
// cope with a tutorial track without targets.
TEST(TrackData, TutorialTargetsAreOptionalAndABadListIsDroppedWhole) {
    EXPECT_TRUE(TrackData::FromJson(Track(), "t")->ftueTargets.empty()) << "a file from before targets";
    std::string many = "[";
    // The <= makes one point more than the limit. The last case cuts the text at its final ",[" to
    // get back to exactly the limit, and its expected 32 ties the test to the value of
    // MAX_FTUE_TARGETS.
    for (size_t i = 0; i <= TrackData::MAX_FTUE_TARGETS; ++i)
        many += (i ? ",[0,0," : "[0,0,") + std::to_string(i) + "]";
    many += "]";
    const struct {
        std::string list;
        size_t want;
    } cases[] = {
        {"[[1,0,100],[-2,0,300],[0,0,500]]", 3},
        {"[]", 0},
        {"[[1,0,100],[0,1],[0,0,500]]", 0},  // one bad point drops them all
        {R"([[1,0,100],[0,"1",0]])", 0},
        {R"({"pos": [0,0,0]})", 0},
        {many, 0},                                     // one more than the tutorial aims at
        {many.substr(0, many.rfind(",[")) + "]", 32},  // as many as it does
    };
    for (const auto& c : cases) {
        std::string text = Track();
        text.insert(text.rfind('}'), R"(, "ftueTargets": )" + c.list);
        auto track = TrackData::FromJson(text, "tracks/t01.json");
        ASSERT_TRUE(track) << "the track races either way: " << c.list;
        EXPECT_EQ(track->ftueTargets.size(), c.want) << c.list;
        EXPECT_TRUE(track->ftue);
    }
}

// An invalid pattern is dropped as a whole and leaves its obstacle in place, so has_value() tells
// whether the obstacle moves. One bad movement is enough to lose the pattern.
TEST(TrackData, AnObstaclesPatternIsReadAndABadOneLeavesItStandingStill) {
    const std::string slide = R"({"type": 3, "initial": [-4,0,0], "end": [4,0,0], "duration": 2})";
    // A spline of n curves has 3n + 1 points and n + 1 modes, as neighbouring curves share an end
    // point. Here 7 points make 2 curves with 3 modes. The up value of 5 is accepted, while a case
    // below shows 6 refused.
    const std::string loop4 =
        R"({"type": 4, "duration": 3, "orientate": true, "up": 5, "curve": [[0,0],[1,1]],
        "spline": {"points": [[0,0,0],[1,0,0],[2,0,1],[3,0,3],[4,0,5],[5,0,6],[0,0,0]], "modes": [0,1,0],
        "loop": true, "distributed": true}})";
    // Nine valid slides, so only their number can be the reason for refusal.
    std::string many = "[";
    for (int i = 0; i < 9; ++i) many += (i ? "," : "") + slide;
    many += "]";
    // 100 points are 3 * 33 + 1 and 34 modes are 33 + 1, so the path is well formed and fails only
    // for having too many curves.
    std::string longPath = R"({"type": 4, "duration": 3, "spline": {"points": [)";
    for (int i = 0; i < 100; ++i) longPath += (i ? ",[0,0," : "[0,0,") + std::to_string(i) + "]";
    longPath += R"(], "modes": [)";
    for (int i = 0; i < 34; ++i) longPath += i ? ",0" : "0";
    longPath += "]}}";
    // The refused durations are 0, -1, 61 and a string. Among the splines, 5 points do not fit 3n
    // + 1, and 4 points with one mode lack the second mode that a single curve needs. A pingpong
    // of 1 is refused because a number is not taken for a boolean.
    const struct {
        std::string pattern;
        bool moves;
    } cases[] = {
        {R"({"movements": [)" + slide +
             R"(, {"type": 0, "duration": 0.5}], "pingpong": true, "timeOffset": 1.5})",
         true},
        {R"({"movements": [)" + loop4 + "]}", true},
        {R"({"movements": []})", false},
        {R"({"movements": )" + many + "}", false},  // more than 8
        {R"({"movements": [{"type": 3, "duration": 0}]})", false},
        {R"({"movements": [{"type": 3, "duration": -1}]})", false},
        {R"({"movements": [{"type": 3, "duration": 61}]})", false},
        {R"({"movements": [{"type": 5, "duration": 1}]})", false},
        {R"({"movements": [{"type": 3, "duration": "1"}]})", false},
        {R"({"movements": [{"type": 4, "duration": 1, "orientate": true, "up": 6, "spline": {"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], "modes": [0,0]}}]})",
         false},
        {R"({"movements": [{"type": 4, "duration": 1, "spline": {"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0],[4,0,0]], "modes": [0,0]}}]})",
         false},
        {R"({"movements": [{"type": 4, "duration": 1, "spline": {"points": [[0,0,0],[1,0,0],[2,0,0],[3,0,0]], "modes": [0]}}]})",
         false},
        {R"({"movements": [{"type": 4, "duration": 1}]})", false},
        {R"({"movements": [)" + longPath + "]}", false},  // 33 curves
        {R"({"movements": [)" + slide + R"(], "pingpong": 1})", false},
    };
    for (const auto& c : cases) {
        auto track =
            TrackData::FromJson(Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50],[10,0,100]]",
                                      R"([{"pos": [1,0,20], "type": 0, "pattern": )" + c.pattern + "}]"),
                                "t");
        ASSERT_TRUE(track) << c.pattern;
        ASSERT_EQ(track->obstacles.size(), 1u) << "the obstacle stays either way";
        EXPECT_EQ(track->obstacles[0].pattern.has_value(), c.moves) << c.pattern;
    }
    // The loop above checks only whether a pattern is kept; this reads one back to check that its
    // values land in the right fields.
    auto read =
        TrackData::FromJson(Track(R"("startTF": 0.1, "finishTF": 0.9)", "[[0,0,0],[0,0,50],[10,0,100]]",
                                  R"([{"pos": [1,0,20], "type": 1, "pattern": {"movements": [)" + loop4 +
                                      R"(], "timeOffset": 2}}])"),
                            "t");
    ASSERT_TRUE(read && read->obstacles[0].pattern);
    const TrackData::PatternData& pattern = *read->obstacles[0].pattern;
    EXPECT_FLOAT_EQ(pattern.timeOffset, 2.0f);
    const TrackData::PatternMovementData& movement = pattern.movements.at(0);
    EXPECT_EQ(movement.type, 4);
    EXPECT_TRUE(movement.orientate);
    EXPECT_EQ(movement.up, 5);
    ASSERT_TRUE(movement.spline);
    EXPECT_EQ(movement.spline->points.size(), 7u);
    EXPECT_EQ(movement.spline->modes, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(movement.spline->loop);
    EXPECT_TRUE(movement.spline->distributed);
}

// b.json is written before a.json, so the order in which the files were made cannot pass for name
// order. c.json starts after it finishes and is refused by the parser, while notes.txt holds a
// valid track and is left out for its extension alone.
TEST(TrackCatalogue, LoadsTheValidJsonFilesInNameOrderAndLeavesOutTheRest) {
    skid::testing::TempDir assets;
    // Needed before any write, because std::ofstream does not create folders and would fail
    // silently.
    std::filesystem::create_directories(assets.Path() / "tracks");
    auto write = [&](const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the catalogue is loaded.
        std::ofstream(assets.Path() / "tracks" / name) << text;
    };
    auto named = [](const char* id) {
        std::string text = Track();
        text.replace(text.find("T01"), 3, id);
        return text;
    };
    write("b.json", named("B"));
    write("a.json", named("A"));
    write("c.json", Track(R"("startTF": 0.9, "finishTF": 0.1)"));
    write("notes.txt", named("X"));
    skid::Files files(assets.Path(), assets.Path() / "data");

    auto catalogue = TrackCatalogue::Load(files);
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0].clientID, "A");
    EXPECT_EQ(catalogue[1].clientID, "B");
}

// The "tracks" folder is deliberately not created here; loading must then return an empty list and
// not throw.
TEST(TrackCatalogue, AMissingFolderGivesAnEmptyCatalogue) {
    skid::testing::TempDir assets;
    skid::Files files(assets.Path(), assets.Path() / "data");
    EXPECT_TRUE(TrackCatalogue::Load(files).empty());
}

}  // namespace
}  // namespace QNGameplay
