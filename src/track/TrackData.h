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

    struct JumpData {
        glm::vec3 start{0.0f};
        glm::vec3 end{0.0f};
    };
    struct ObstacleData {
        glm::vec3 pos{0.0f};
        ObstacleType type = ObstacleType::BARREL;
    };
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
    // not a valid track: too few control points, a missing or non-finite number, a TF outside
    // 0 <= startTF < finishTF <= 1, or a malformed jump. A malformed obstacle or enemy spawner is
    // dropped with a log line and the rest of the track still loads; so is a target list that is
    // not a list of points or holds more than MAX_FTUE_TARGETS (the whole list: the tutorial aims
    // at all of its targets or at none).
    static std::optional<TrackData> FromJson(std::string_view text, std::string_view source);
};

}  // namespace QNGameplay
