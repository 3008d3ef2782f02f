#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QNGameplay {

// The kinds of obstacle a track places; stored as these numbers, never renumber.
enum class ObstacleType : int { BARREL = 0, CONE = 1, CRATE = 2 };

// One designer-made track, read from a JSON file of assets/tracks/ with keys named as the fields:
//   {"clientID": "T01", "startTF": 0.02, "finishTF": 0.97, "width": 12, "length": 1000,
//    "controlPoints": [[0,0,0], [0,0,50], ...],
//    "jumps": [{"start": [0,0,100], "end": [0,2,110]}],
//    "obstacles": [{"pos": [1,0,200], "type": 1}],
//    "enemySpawners": [{"pos": [-6,0,600]}],
//    "ftue": false,
//    "ftueTargets": [[0,0,150], ...]}
// Every point is an array of three numbers [x, y, z], in metres. "jumps", "obstacles",
// "enemySpawners", "ftue" and "ftueTargets" may be left out.
struct TrackData {
    static constexpr const char* DEFAULT_CLIENT_ID = "CLIENT_ID";
    // The race spline needs two points to have a direction and a length.
    static constexpr size_t MIN_CONTROL_POINTS = 2;
    // metres from the origin, on each axis: far beyond any track, and small enough that the
    // spline's lengths and the physics stay exact floats (huge values made races that never end).
    static constexpr float MAX_COORDINATE = 100'000.0f;
    // The tutorial's corners on one track.
    static constexpr size_t MAX_FTUE_TARGETS = 32;
    // Limits of a track that can be built and raced, far beyond every shipped one (at most 20
    // control points 125 m or more apart, turns under 90 degrees, 27 obstacles, 25 m wide, 500 m to
    // 1875 m long): past them a file makes a road of nothing, a spike that folds back on itself,
    // or seconds of loading and frames.
    static constexpr size_t MAX_CONTROL_POINTS = 2000;
    static constexpr float MIN_POINT_SPACING = 0.5f;   // metres between neighbouring control points
    static constexpr float MAX_TURN_DEGREES = 150.0f;  // between one segment and the next
    static constexpr float MIN_WIDTH = 1.0f;           // metres
    static constexpr float MAX_WIDTH = 500.0f;         // metres
    static constexpr float MIN_LENGTH = 1.0f;          // metres
    static constexpr size_t MAX_OBSTACLES = 1000;
    static constexpr size_t MAX_JUMPS = 200;
    static constexpr size_t MAX_ENEMY_SPAWNERS = 200;

    struct JumpData {
        glm::vec3 start{0.0f};
        glm::vec3 end{0.0f};
    };
    // How a moving obstacle moves: a sequence of movements played in turn without end, in the
    // frame of a pivot at the obstacle's "pos" turned to the race spline (+x its right). The
    // numbers mirror the pattern components: "type" 0 delay, 1 rotation (Euler degrees), 2 scale,
    // 3 position (metres), 4 along a Bezier "spline"; "up" 0..5 is the up reference of an
    // orientated spline movement; a spline's "modes" are 0 free, 1 aligned, 2 mirrored.
    struct SplinePathData {
        std::vector<glm::vec3> points;  // 3k + 1, k curves
        std::vector<int> modes;         // k + 1
        bool loop = false;
        bool distributed = false;
    };
    struct PatternMovementData {
        int type = 0;
        glm::vec3 initial{0.0f};
        glm::vec3 end{1.0f};
        float duration = 1.0f;  // seconds, (0, MAX_PATTERN_DURATION]
        bool reversed = false;
        float initialTime = 0.0f;  // seconds
        std::vector<std::pair<float, float>>
            curve;  // (time, value) keys of a linear curve; none: linear 0..1
        bool orientate = false;
        int up = 0;
        std::optional<SplinePathData> spline;
    };
    struct PatternData {
        std::vector<PatternMovementData> movements;  // 1..MAX_PATTERN_MOVEMENTS
        bool pingpong = false;
        float timeOffset = 0.0f;  // seconds
    };
    struct ObstacleData {
        ObstacleData() = default;
        ObstacleData(const glm::vec3& at, ObstacleType kind, std::optional<PatternData> moves = std::nullopt)
            : pos(at), type(kind), pattern(std::move(moves)) {}
        glm::vec3 pos{0.0f};
        ObstacleType type = ObstacleType::BARREL;
        std::optional<PatternData> pattern;  // none: it stands still
    };
    static constexpr float MAX_PATTERN_DURATION = 60.0f;
    static constexpr size_t MAX_PATTERN_MOVEMENTS = 8;
    static constexpr size_t MAX_PATTERN_CURVES = 32;
    // Where a spawner stands that sends enemies at the player's car once the race is on.
    struct EnemySpawnerData {
        glm::vec3 pos{0.0f};
    };

    std::string clientID = DEFAULT_CLIENT_ID;
    float startTF = 0.0f;   // 0..1 along the race spline
    float finishTF = 1.0f;  // 0..1 along the race spline, after startTF
    float width = 0.0f;     // metres
    float length = 0.0f;    // metres, as generated
    std::vector<glm::vec3> controlPoints;
    std::vector<JumpData> jumps;
    std::vector<ObstacleData> obstacles;
    std::vector<EnemySpawnerData> enemySpawners;
    bool ftue = false;
    // Where the tutorial aims the car, in order, on a tutorial track.
    std::vector<glm::vec3> ftueTargets;

    // The track in `text`, or none (one logged line naming `source` and the fault) when the text is
    // not a valid track: too few or too many control points, neighbouring points closer than
    // MIN_POINT_SPACING or turning back by more than MAX_TURN_DEGREES, a width or length outside
    // the limits, more obstacles, jumps or spawners than the limits, a missing or non-finite
    // number, a TF outside 0 <= startTF < finishTF <= 1, or a malformed jump. A malformed obstacle or enemy
    // spawner is dropped with a log line and the rest of the track still loads; so is a target list that is
    // not a list of points or holds more than MAX_FTUE_TARGETS (the whole list: the tutorial aims
    // at all of its targets or at none). An obstacle with a malformed "pattern" stands still.
    static std::optional<TrackData> FromJson(std::string_view text, std::string_view source);
};

}  // namespace QNGameplay
