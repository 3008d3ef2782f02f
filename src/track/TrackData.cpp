/*
 * Turns the JSON text of a track into a checked TrackData, or into nothing. FromJson decodes the
 * text and passes the root to ReadFields, where the first fault refuses the whole track. Only then
 * do the obstacle, spawner and tutorial readers run; they log a fault themselves and drop just the
 * bad part. The small readers underneath return an empty optional for a missing or unfit value,
 * and the callers turn that into a message. Faults travel upwards as text, each level adding its
 * position, and are logged once at the top.
 */
#include "track/TrackData.h"

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"
#include "platform/log/Log.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstdio>
#include <utility>

namespace QNGameplay {
namespace {

using QNCore::JsonValue;

// The highest stored number that is accepted. A kind added after CRATE has to move this along, or
// its obstacles would be dropped.
constexpr int MAX_OBSTACLE_TYPE = static_cast<int>(ObstacleType::CRATE);

// Takes a pointer so that the result of a lookup can be passed straight in: a missing key is null
// and gives none, the same as a wrong type.
std::optional<float> FiniteNumber(const JsonValue* value) {
    if (!value || !value->IsNumber()) return std::nullopt;
    const double number = value->AsDouble();
    // Checked both as a double and as a float: 1e39 is a finite double but too large for a float,
    // and would slip through the first test alone.
    if (!std::isfinite(number) || !std::isfinite(static_cast<float>(number))) return std::nullopt;
    return static_cast<float>(number);
}

std::optional<glm::vec3> Point(const JsonValue* value) {
    if (!value || !value->IsList() || value->Size() != 3) return std::nullopt;
    glm::vec3 point;
    for (size_t i = 0; i < 3; ++i) {
        auto coordinate = FiniteNumber(&(*value)[i]);
        // The limit holds on each axis and includes the limit itself. The absolute value makes it
        // apply to both signs.
        if (!coordinate || std::fabs(*coordinate) > TrackData::MAX_COORDINATE) return std::nullopt;
        point[static_cast<int>(i)] = *coordinate;
    }
    return point;
}

// Reads the fields into `track`; on a fault returns what was wrong.
std::string Metres(float value) {
    // %g prints at most six significant digits, so even the longest float with its sign, exponent
    // and unit fits well within 32 characters. 0.5 becomes "0.5 m".
    char text[32];
    std::snprintf(text, sizeof text, "%g m", static_cast<double>(value));
    return text;
}

// The race spline's path: no two neighbouring points on top of each other (a segment of no
// direction), and no turn that folds the road back over itself.
std::optional<std::string> CheckPath(const std::vector<glm::vec3>& points) {
    // Cosine falls as the angle grows, so the largest allowed turn gives the smallest allowed
    // cosine, about -0.866 for 150 degrees.
    const float minCosine = std::cos(glm::radians(TrackData::MAX_TURN_DEGREES));
    for (size_t i = 1; i < points.size(); ++i) {
        // This comes before the normalize below, which would divide by zero for two equal points.
        if (glm::distance(points[i - 1], points[i]) < TrackData::MIN_POINT_SPACING)
            return "control points " + std::to_string(i - 1) + " and " + std::to_string(i) +
                   " are closer than " + Metres(TrackData::MIN_POINT_SPACING);
        // The last point has no segment leaving it, so there is no turn to measure, and points[i +
        // 1] would be out of range.
        if (i + 1 == points.size()) break;
        const glm::vec3 in = glm::normalize(points[i] - points[i - 1]);
        const glm::vec3 out = points[i + 1] - points[i];
        if (glm::length(out) < TrackData::MIN_POINT_SPACING) continue;  // reported at the next step
        // The dot product of two unit vectors is the cosine of the turn: 1 straight on, 0 for a
        // right angle, -1 for a full reversal. A right angle passes, while a reversal lies below
        // -0.866 and is refused.
        if (glm::dot(in, glm::normalize(out)) < minCosine)
            return "the path turns back by more than " +
                   std::to_string(static_cast<int>(TrackData::MAX_TURN_DEGREES)) +
                   " degrees at control point " + std::to_string(i);
    }
    return std::nullopt;
}

// Returns the first fault found, or none when the track is usable. Values are written into `track`
// as they are read, so after a fault it is half filled and must be thrown away, as FromJson does.
std::optional<std::string> ReadFields(const JsonValue& root, TrackData& track) {
    if (!root.IsTable()) return "the file is not a JSON object";
    // May be left out, in which case the default ID stays. If it is there, it has to be a string.
    if (const JsonValue* id = root.Find("clientID")) {
        if (!id->IsString()) return "\"clientID\" is not a string";
        track.clientID = id->AsString();
    }
    struct NumberField {
        const char* key;
        float* target;
    };
    // Each key is paired with the member it fills, so all four share one check and one message.
    // None of them may be left out, whatever defaults the struct gives them.
    for (auto field : {NumberField{"startTF", &track.startTF}, NumberField{"finishTF", &track.finishTF},
                       NumberField{"width", &track.width}, NumberField{"length", &track.length}}) {
        auto number = FiniteNumber(root.Find(field.key));
        if (!number) return std::string("\"") + field.key + "\" is missing or not a finite number";
        *field.target = *number;
    }
    // The middle comparison is strict, so a track whose start and finish are both 0.5 is refused.
    // The outer bounds 0 and 1 themselves are allowed.
    if (!(0.0f <= track.startTF && track.startTF < track.finishTF && track.finishTF <= 1.0f))
        return "startTF and finishTF must satisfy 0 <= startTF < finishTF <= 1";
    if (!(track.width >= TrackData::MIN_WIDTH && track.width <= TrackData::MAX_WIDTH))
        return "\"width\" " + Metres(track.width) + " is outside " + Metres(TrackData::MIN_WIDTH) + " to " +
               Metres(TrackData::MAX_WIDTH);
    if (!(track.length >= TrackData::MIN_LENGTH))
        return "\"length\" " + Metres(track.length) + " is below " + Metres(TrackData::MIN_LENGTH);

    const JsonValue* points = root.Find("controlPoints");
    if (!points || !points->IsList()) return "\"controlPoints\" is missing or not a list";
    // Compared before the points are read, so an oversized list is refused without being copied.
    if (points->Size() > TrackData::MAX_CONTROL_POINTS)
        return std::to_string(points->Size()) + " control points, more than " +
               std::to_string(TrackData::MAX_CONTROL_POINTS);
    for (size_t i = 0; i < points->Size(); ++i) {
        auto point = Point(&(*points)[i]);
        if (!point)
            return "control point " + std::to_string(i) + " is not three numbers within " +
                   std::to_string(static_cast<int>(TrackData::MAX_COORDINATE)) + " m of the origin";
        track.controlPoints.push_back(*point);
    }
    if (track.controlPoints.size() < TrackData::MIN_CONTROL_POINTS)
        return "fewer than " + std::to_string(TrackData::MIN_CONTROL_POINTS) + " control points";
    if (auto fault = CheckPath(track.controlPoints)) return fault;

    // Unlike a bad obstacle or spawner, a bad jump refuses the whole track.
    if (const JsonValue* jumps = root.Find("jumps")) {
        if (!jumps->IsList()) return "\"jumps\" is not a list";
        if (jumps->Size() > TrackData::MAX_JUMPS)
            return std::to_string(jumps->Size()) + " jumps, more than " +
                   std::to_string(TrackData::MAX_JUMPS);
        for (size_t i = 0; i < jumps->Size(); ++i) {
            auto start = Point((*jumps)[i].Find("start"));
            auto end = Point((*jumps)[i].Find("end"));
            if (!start || !end)
                return "jump " + std::to_string(i) + " needs a \"start\" and an \"end\" point";
            track.jumps.push_back({*start, *end});
        }
    }
    // Only the size is judged here, and 1001 obstacles refuse the track. A value that is not a
    // list passes on purpose: the readers that run later log it and leave the track without any.
    for (auto [key, limit] : {std::pair{"obstacles", TrackData::MAX_OBSTACLES},
                              std::pair{"enemySpawners", TrackData::MAX_ENEMY_SPAWNERS}})
        if (const JsonValue* list = root.Find(key); list && list->IsList() && list->Size() > limit)
            return std::to_string(list->Size()) + " " + key + ", more than " + std::to_string(limit);
    if (const JsonValue* ftue = root.Find("ftue")) {
        if (!ftue->IsBool()) return "\"ftue\" is not true or false";
        track.ftue = ftue->AsBool();
    }
    return std::nullopt;
}

// Three outcomes: a missing key gives the fallback, a value of another type gives none, and a
// boolean gives itself. Callers have to test the optional before reading it, since one that holds
// false still counts as present.
std::optional<bool> OptionalBool(const JsonValue& record, const char* key, bool fallback) {
    const JsonValue* value = record.Find(key);
    if (!value) return fallback;
    if (!value->IsBool()) return std::nullopt;
    return value->AsBool();
}

// Both bounds are included. The range is checked on the 64-bit value before narrowing, so a number
// such as 4294967296 is refused instead of wrapping round to 0.
std::optional<int> IntIn(const JsonValue* value, int low, int high) {
    if (!value || !value->IsInteger() || value->AsInt64() < low || value->AsInt64() > high)
        return std::nullopt;
    return static_cast<int>(value->AsInt64());
}

// A Bezier path: 3k + 1 points (1 <= k <= the limit) and k + 1 modes.
std::optional<TrackData::SplinePathData> ReadSplinePath(const JsonValue* value) {
    if (!value || !value->IsTable()) return std::nullopt;
    const JsonValue* points = value->Find("points");
    const JsonValue* modes = value->Find("modes");
    if (!points || !points->IsList() || !modes || !modes->IsList()) return std::nullopt;
    const size_t count = points->Size();
    // The test for fewer than 4 comes first because the count is unsigned, and count - 1 would
    // wrap round for an empty list. Seven points pass as two curves; eight fail, since 7 is not a
    // multiple of 3.
    if (count < 4 || (count - 1) % 3 != 0 || (count - 1) / 3 > TrackData::MAX_PATTERN_CURVES)
        return std::nullopt;
    // One mode for each anchor, and there is one anchor more than there are curves: seven points
    // need three modes.
    if (modes->Size() != (count - 1) / 3 + 1) return std::nullopt;
    TrackData::SplinePathData path;
    for (size_t i = 0; i < count; ++i) {
        auto point = Point(&(*points)[i]);
        if (!point) return std::nullopt;
        path.points.push_back(*point);
    }
    for (size_t i = 0; i < modes->Size(); ++i) {
        auto mode = IntIn(&(*modes)[i], 0, 2);
        if (!mode) return std::nullopt;
        path.modes.push_back(*mode);
    }
    auto loop = OptionalBool(*value, "loop", false);
    auto distributed = OptionalBool(*value, "distributed", false);
    // Tests whether the values were readable, not whether they are true.
    if (!loop || !distributed) return std::nullopt;
    path.loop = *loop;
    path.distributed = *distributed;
    return path;
}

// One movement, or what was wrong with it.
std::optional<std::string> ReadMovement(const JsonValue& record, TrackData::PatternMovementData& movement) {
    if (!record.IsTable()) return "a movement is not an object";
    auto type = IntIn(record.Find("type"), 0, 4);
    if (!type) return "\"type\" is not 0 to 4";
    movement.type = *type;
    // A duration of no length would divide by zero and spin a sequence for ever.
    auto duration = FiniteNumber(record.Find("duration"));
    if (!duration || !(*duration > 0.0f) || *duration > TrackData::MAX_PATTERN_DURATION)
        return "\"duration\" is not above 0 and at most 60 s";
    movement.duration = *duration;
    // A key left out keeps the struct's default. Point also applies its coordinate limit here,
    // even where the three numbers are degrees or scale factors.
    for (auto [key, target] : {std::pair{"initial", &movement.initial}, std::pair{"end", &movement.end}}) {
        if (const JsonValue* value = record.Find(key)) {
            auto point = Point(value);
            if (!point) return std::string("\"") + key + "\" is not three numbers";
            *target = *point;
        }
    }
    // Zero is allowed here, unlike for the duration.
    if (const JsonValue* value = record.Find("initialTime")) {
        auto number = FiniteNumber(value);
        if (!number || *number < 0.0f || *number > TrackData::MAX_PATTERN_DURATION)
            return "\"initialTime\" is not 0 to 60 s";
        movement.initialTime = *number;
    }
    auto reversed = OptionalBool(record, "reversed", false);
    auto orientate = OptionalBool(record, "orientate", false);
    if (!reversed || !orientate) return "\"reversed\" or \"orientate\" is not true or false";
    movement.reversed = *reversed;
    movement.orientate = *orientate;
    if (const JsonValue* value = record.Find("up")) {
        auto up = IntIn(value, 0, 5);
        if (!up) return "\"up\" is not 0 to 5";
        movement.up = *up;
    }
    // Without the key the curve stays empty, which stands for the plain linear one. An empty list
    // is refused instead, as are more than 64 keys.
    if (const JsonValue* curve = record.Find("curve")) {
        if (!curve->IsList() || curve->Size() < 2 || curve->Size() > 64)
            return "\"curve\" is not 2 to 64 keys";
        for (size_t i = 0; i < curve->Size(); ++i) {
            const JsonValue& key = (*curve)[i];
            if (!key.IsList() || key.Size() != 2) return "a curve key is not two numbers";
            const auto time = FiniteNumber(&key[0]);
            const auto value = FiniteNumber(&key[1]);
            if (!time || !value) return "a curve key is not two numbers";
            movement.curve.emplace_back(*time, *value);
        }
    }
    // "spline" is read for type 4 only and ignored on the others. A missing key reaches
    // ReadSplinePath as null, so it gives the same message as a malformed path.
    if (movement.type == 4) {
        movement.spline = ReadSplinePath(record.Find("spline"));
        if (!movement.spline)
            return "a spline movement needs a \"spline\" of 3k + 1 points (k <= 32) and k + 1 modes";
    }
    return std::nullopt;
}

// Fills `pattern` step by step and may leave it partly filled after a fault, so the caller should
// pass one it can throw away.
std::optional<std::string> ReadPattern(const JsonValue& value, TrackData::PatternData& pattern) {
    if (!value.IsTable()) return "not an object";
    const JsonValue* movements = value.Find("movements");
    if (!movements || !movements->IsList() || movements->Size() < 1 ||
        movements->Size() > TrackData::MAX_PATTERN_MOVEMENTS)
        return "\"movements\" is not a list of 1 to 8";
    for (size_t i = 0; i < movements->Size(); ++i) {
        TrackData::PatternMovementData movement;
        // Puts the position in front of the inner fault. With the obstacle's number added by
        // ReadObstacles, the log line leads to the exact record.
        if (auto fault = ReadMovement((*movements)[i], movement))
            return "movement " + std::to_string(i) + ": " + *fault;
        pattern.movements.push_back(std::move(movement));
    }
    auto pingpong = OptionalBool(value, "pingpong", false);
    if (!pingpong) return "\"pingpong\" is not true or false";
    pattern.pingpong = *pingpong;
    if (const JsonValue* offset = value.Find("timeOffset")) {
        auto number = FiniteNumber(offset);
        // The offset may be negative, down to a million seconds either way.
        if (!number || std::fabs(*number) > 1.0e6f) return "\"timeOffset\" is not a number of seconds";
        pattern.timeOffset = *number;
    }
    return std::nullopt;
}

// Obstacles are decoration the race survives without, so one bad record costs only itself.
void ReadObstacles(const JsonValue& root, TrackData& track, std::string_view source) {
    const JsonValue* obstacles = root.Find("obstacles");
    if (!obstacles) return;
    if (!obstacles->IsList()) {
        skid::Log::Error("track {}: \"obstacles\" is not a list; the track has none", source);
        return;
    }
    for (size_t i = 0; i < obstacles->Size(); ++i) {
        const JsonValue& record = (*obstacles)[i];
        auto pos = Point(record.Find("pos"));
        const JsonValue* type = record.Find("type");
        // The range is checked as a 64-bit number before the cast below, so the enum can hold none
        // but its named values.
        const bool typeValid =
            type && type->IsInteger() && type->AsInt64() >= 0 && type->AsInt64() <= MAX_OBSTACLE_TYPE;
        if (!pos || !typeValid) {
            // `i` is the position in the file, not in track.obstacles. Once record 1 is dropped,
            // record 2 of the file becomes obstacles[1].
            skid::Log::Error("track {}: obstacle {} needs a \"pos\" point and a \"type\" of 0 to {}; dropped",
                             source, i, MAX_OBSTACLE_TYPE);
            continue;
        }
        TrackData::ObstacleData obstacle(*pos, static_cast<ObstacleType>(type->AsInt()));
        if (const JsonValue* pattern = record.Find("pattern")) {
            // Read into a local first, so an obstacle gets either a whole pattern or none. After a
            // fault it is still added, just without movement.
            TrackData::PatternData read;
            if (auto fault = ReadPattern(*pattern, read))
                skid::Log::Error("track {}: obstacle {} has a bad \"pattern\" ({}); it stands still", source,
                                 i, *fault);
            else
                obstacle.pattern = std::move(read);
        }
        track.obstacles.push_back(std::move(obstacle));
    }
}

// Enemies are furniture too: a bad spawner record costs only itself.
void ReadEnemySpawners(const JsonValue& root, TrackData& track, std::string_view source) {
    // A missing list is normal and not logged. The number of spawners needs no check here, as
    // ReadFields has already refused a track with too many.
    const JsonValue* spawners = root.Find("enemySpawners");
    if (!spawners) return;
    if (!spawners->IsList()) {
        skid::Log::Error("track {}: \"enemySpawners\" is not a list; the track has none", source);
        return;
    }
    for (size_t i = 0; i < spawners->Size(); ++i) {
        auto pos = Point((*spawners)[i].Find("pos"));
        if (!pos) {
            skid::Log::Error("track {}: enemy spawner {} needs a \"pos\" point; dropped", source, i);
            continue;
        }
        track.enemySpawners.push_back({*pos});
    }
}

// The tutorial without its targets is no tutorial, but the track still races.
void ReadFtueTargets(const JsonValue& root, TrackData& track, std::string_view source) {
    const JsonValue* targets = root.Find("ftueTargets");
    if (!targets) return;
    // The limit is tested here and not in ReadFields, so a list that is too long costs the track
    // its targets but not its place in the catalogue.
    if (!targets->IsList() || targets->Size() > TrackData::MAX_FTUE_TARGETS) {
        skid::Log::Error("track {}: \"ftueTargets\" is not a list of at most {} points; the track has none",
                         source, TrackData::MAX_FTUE_TARGETS);
        return;
    }
    // Gathered apart and moved into the track only after the last point has proved good. A bad
    // third target therefore leaves no trace of the first two.
    std::vector<glm::vec3> points;
    for (size_t i = 0; i < targets->Size(); ++i) {
        auto point = Point(&(*targets)[i]);
        if (!point) {
            skid::Log::Error("track {}: tutorial target {} is not a point; the track has none", source, i);
            return;
        }
        points.push_back(*point);
    }
    track.ftueTargets = std::move(points);
}

}  // namespace

// `source` is used only to name the track in log lines.
std::optional<TrackData> TrackData::FromJson(std::string_view text, std::string_view source) {
    std::string decodeError;
    auto root = QNCore::JsonSerializer::JsonDecode(text, &decodeError);
    if (!root) {
        skid::Log::Error("track {}: not readable JSON ({}); left out of the catalogue", source, decodeError);
        return std::nullopt;
    }
    TrackData track;
    // Has to run before the readers below: it refuses oversized obstacle and spawner lists, so
    // they never walk one. The half-filled track is discarded on return.
    if (auto fault = ReadFields(*root, track)) {
        skid::Log::Error("track {}: {}; left out of the catalogue", source, *fault);
        return std::nullopt;
    }
    // From here on nothing can refuse the track: these three return no result and log their own
    // faults.
    ReadObstacles(*root, track, source);
    ReadEnemySpawners(*root, track, source);
    ReadFtueTargets(*root, track, source);
    return track;
}

}  // namespace QNGameplay
