/*
 * Builds the JSON text of a track by hand, piece by piece, to control its layout and the digits of
 * its numbers. ToJson writes the keys in a fixed order and passes each list to List, which calls a
 * formatter per item; obstacles go on through Pattern and Movement. Positions, width and length
 * pass through Millimetres, while times, curve values and the relative start and finish keep full
 * float precision. Optional parts are left out when they hold nothing, so the reader's defaults
 * must match what is omitted.
 */
#include "track/TrackDataWriter.h"

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"

#include <fmt/format.h>

#include <cmath>

namespace QNGameplay {
namespace {

// 123.4564 becomes 123456.4, rounds to 123456 and returns as 123.456. A tiny negative such as
// -0.0001 rounds to -0.0, which compares equal to 0 and is swapped for plain zero.
float Millimetres(float metres) {
    const float rounded = std::round(metres * 1000.0f) / 1000.0f;
    return rounded == 0.0f ? 0.0f : rounded;  // no "-0"
}

std::string Point(const glm::vec3& p) {
    return fmt::format("[{}, {}, {}]", Millimetres(p.x), Millimetres(p.y), Millimetres(p.z));
}

// Goes through the JSON encoder so that quotes and backslashes in the text are escaped. If
// encoding fails, an empty JSON string is written and the document stays well formed.
std::string Quoted(const std::string& text) {
    return QNCore::JsonSerializer::JsonEncode(QNCore::JsonValue(text)).value_or("\"\"");
}

// Each item gets its own line, with a comma after all but the last, as JSON allows no trailing
// comma. The indentation assumes a list directly under the root object.
template <typename T, typename Format>
std::string List(const std::vector<T>& items, Format format) {
    if (items.empty()) return "[]";
    std::string text = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        text += "    " + format(items[i]) + (i + 1 < items.size() ? ",\n" : "\n");
    return text + "  ]";
}

// Not rounded: fmt prints the shortest text that reads back as the same float. Negative zero is
// written as 0.
std::string Number(float value) {
    return fmt::format("{}", value == 0.0f ? 0.0f : value);
}

// Type, initial, end and duration are written even when zero; the rest only when it differs from
// false, 0 or empty. A new optional field needs the same default in the reader, or it will not
// survive a round trip.
std::string Movement(const TrackData::PatternMovementData& m) {
    std::string text = fmt::format("{{\"type\": {}, \"initial\": {}, \"end\": {}, \"duration\": {}", m.type,
                                   Point(m.initial), Point(m.end), Number(m.duration));
    if (m.reversed) text += ", \"reversed\": true";
    if (m.initialTime != 0.0f) text += ", \"initialTime\": " + Number(m.initialTime);
    if (!m.curve.empty()) {
        text += ", \"curve\": [";
        for (size_t i = 0; i < m.curve.size(); ++i)
            text += (i ? ", [" : "[") + Number(m.curve[i].first) + ", " + Number(m.curve[i].second) + "]";
        text += "]";
    }
    if (m.orientate) text += ", \"orientate\": true";
    if (m.up != 0) text += fmt::format(", \"up\": {}", m.up);
    if (m.spline) {
        text += ", \"spline\": {\"points\": [";
        for (size_t i = 0; i < m.spline->points.size(); ++i)
            text += (i ? ", " : "") + Point(m.spline->points[i]);
        text += "], \"modes\": [";
        for (size_t i = 0; i < m.spline->modes.size(); ++i)
            text += (i ? ", " : "") + std::to_string(m.spline->modes[i]);
        // In a fmt format string }} stands for one literal brace, so the ending closes the spline
        // object. The movement's own brace follows in the return.
        text += fmt::format("], \"loop\": {}, \"distributed\": {}}}", m.spline->loop, m.spline->distributed);
    }
    return text + "}";
}

std::string Pattern(const TrackData::PatternData& pattern) {
    std::string text = "{\"movements\": [";
    for (size_t i = 0; i < pattern.movements.size(); ++i)
        text += (i ? ", " : "") + Movement(pattern.movements[i]);
    text += "]";
    if (pattern.pingpong) text += ", \"pingpong\": true";
    if (pattern.timeOffset != 0.0f) text += ", \"timeOffset\": " + Number(pattern.timeOffset);
    return text + "}";
}

}  // namespace

// Each key up to "obstacles", and the spawners if present, ends with a comma, so some key must
// follow them. "ftue" is written in both branches at the end and fills that role.
std::string TrackDataWriter::ToJson(const TrackData& track) {
    std::string text = "{\n";
    text += "  \"clientID\": " + Quoted(track.clientID) + ",\n";
    text += fmt::format("  \"startTF\": {},\n  \"finishTF\": {},\n", track.startTF, track.finishTF);
    text += fmt::format("  \"width\": {},\n  \"length\": {},\n", Millimetres(track.width),
                        Millimetres(track.length));
    text += "  \"controlPoints\": " + List(track.controlPoints, Point) + ",\n";
    text += "  \"jumps\": " +
            List(track.jumps,
                 [](const TrackData::JumpData& jump) {
                     return "{\"start\": " + Point(jump.start) + ", \"end\": " + Point(jump.end) + "}";
                 }) +
            ",\n";
    // The type is stored as the enum's number, so renumbering ObstacleType would change the
    // meaning of files already written.
    text +=
        "  \"obstacles\": " +
        List(track.obstacles,
             [](const TrackData::ObstacleData& obstacle) {
                 // A still obstacle is written as before moving ones existed.
                 return "{\"pos\": " + Point(obstacle.pos) +
                        ", \"type\": " + std::to_string(static_cast<int>(obstacle.type)) +
                        (obstacle.pattern ? ", \"pattern\": " + Pattern(*obstacle.pattern) : std::string()) +
                        "}";
             }) +
        ",\n";
    // Left out when empty, so a track without enemies reads as it did before they existed.
    if (!track.enemySpawners.empty())
        text += "  \"enemySpawners\": " +
                List(track.enemySpawners,
                     [](const TrackData::EnemySpawnerData& spawner) {
                         return "{\"pos\": " + Point(spawner.pos) + "}";
                     }) +
                ",\n";
    // Left out when empty too: only the tutorial track has targets.
    if (track.ftueTargets.empty()) {
        // Here "ftue" is the last key, so it takes no comma and the same call closes the root
        // object.
        text += fmt::format("  \"ftue\": {}\n}}\n", track.ftue);
        return text;
    }
    text += fmt::format("  \"ftue\": {},\n", track.ftue);
    text += "  \"ftueTargets\": " + List(track.ftueTargets, Point) + "\n}\n";
    return text;
}

}  // namespace QNGameplay
