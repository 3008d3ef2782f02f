#include "track/TrackData.h"

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"
#include "platform/log/Log.h"

#include <cmath>

namespace QNGameplay {
namespace {

using QNCore::JsonValue;

constexpr int MAX_OBSTACLE_TYPE = static_cast<int>(ObstacleType::CRATE);

std::optional<float> FiniteNumber(const JsonValue* value) {
    if (!value || !value->IsNumber()) return std::nullopt;
    const double number = value->AsDouble();
    if (!std::isfinite(number) || !std::isfinite(static_cast<float>(number))) return std::nullopt;
    return static_cast<float>(number);
}

std::optional<glm::vec3> Point(const JsonValue* value) {
    if (!value || !value->IsList() || value->Size() != 3) return std::nullopt;
    glm::vec3 point;
    for (size_t i = 0; i < 3; ++i) {
        auto coordinate = FiniteNumber(&(*value)[i]);
        if (!coordinate || std::fabs(*coordinate) > TrackData::MAX_COORDINATE) return std::nullopt;
        point[static_cast<int>(i)] = *coordinate;
    }
    return point;
}

// Reads the fields into `track`; on a fault returns what was wrong.
std::optional<std::string> ReadFields(const JsonValue& root, TrackData& track) {
    if (!root.IsTable()) return "the file is not a JSON object";
    if (const JsonValue* id = root.Find("clientID")) {
        if (!id->IsString()) return "\"clientID\" is not a string";
        track.clientID = id->AsString();
    }
    struct NumberField {
        const char* key;
        float* target;
    };
    for (auto field : {NumberField{"startTF", &track.startTF}, NumberField{"finishTF", &track.finishTF},
                       NumberField{"width", &track.width}, NumberField{"length", &track.length}}) {
        auto number = FiniteNumber(root.Find(field.key));
        if (!number) return std::string("\"") + field.key + "\" is missing or not a finite number";
        *field.target = *number;
    }
    if (!(0.0f <= track.startTF && track.startTF < track.finishTF && track.finishTF <= 1.0f))
        return "startTF and finishTF must satisfy 0 <= startTF < finishTF <= 1";

    const JsonValue* points = root.Find("controlPoints");
    if (!points || !points->IsList()) return "\"controlPoints\" is missing or not a list";
    for (size_t i = 0; i < points->Size(); ++i) {
        auto point = Point(&(*points)[i]);
        if (!point)
            return "control point " + std::to_string(i) + " is not three numbers within " +
                   std::to_string(static_cast<int>(TrackData::MAX_COORDINATE)) + " m of the origin";
        track.controlPoints.push_back(*point);
    }
    if (track.controlPoints.size() < TrackData::MIN_CONTROL_POINTS)
        return "fewer than " + std::to_string(TrackData::MIN_CONTROL_POINTS) + " control points";

    if (const JsonValue* jumps = root.Find("jumps")) {
        if (!jumps->IsList()) return "\"jumps\" is not a list";
        for (size_t i = 0; i < jumps->Size(); ++i) {
            auto start = Point((*jumps)[i].Find("start"));
            auto end = Point((*jumps)[i].Find("end"));
            if (!start || !end)
                return "jump " + std::to_string(i) + " needs a \"start\" and an \"end\" point";
            track.jumps.push_back({*start, *end});
        }
    }
    if (const JsonValue* ftue = root.Find("ftue")) {
        if (!ftue->IsBool()) return "\"ftue\" is not true or false";
        track.ftue = ftue->AsBool();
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
        const bool typeValid =
            type && type->IsInteger() && type->AsInt64() >= 0 && type->AsInt64() <= MAX_OBSTACLE_TYPE;
        if (!pos || !typeValid) {
            skid::Log::Error("track {}: obstacle {} needs a \"pos\" point and a \"type\" of 0 to {}; dropped",
                             source, i, MAX_OBSTACLE_TYPE);
            continue;
        }
        track.obstacles.push_back({*pos, static_cast<ObstacleType>(type->AsInt())});
    }
}

// Enemies are furniture too: a bad spawner record costs only itself.
void ReadEnemySpawners(const JsonValue& root, TrackData& track, std::string_view source) {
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
    if (!targets->IsList() || targets->Size() > TrackData::MAX_FTUE_TARGETS) {
        skid::Log::Error("track {}: \"ftueTargets\" is not a list of at most {} points; the track has none",
                         source, TrackData::MAX_FTUE_TARGETS);
        return;
    }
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

std::optional<TrackData> TrackData::FromJson(std::string_view text, std::string_view source) {
    std::string decodeError;
    auto root = QNCore::JsonSerializer::JsonDecode(text, &decodeError);
    if (!root) {
        skid::Log::Error("track {}: not readable JSON ({}); left out of the catalogue", source, decodeError);
        return std::nullopt;
    }
    TrackData track;
    if (auto fault = ReadFields(*root, track)) {
        skid::Log::Error("track {}: {}; left out of the catalogue", source, *fault);
        return std::nullopt;
    }
    ReadObstacles(*root, track, source);
    ReadEnemySpawners(*root, track, source);
    ReadFtueTargets(*root, track, source);
    return track;
}

}  // namespace QNGameplay
