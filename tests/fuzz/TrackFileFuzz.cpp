// A track file comes from the game's data, where an old build, a tool or a hand edit can leave
// anything. The reader must never crash on it and must refuse what the race cannot run on; a track
// it accepts must write out and read back as the same track, and the race spline built through its
// points must answer every question the race asks with finite numbers inside their ranges.
#include "platform/spline/SplineCurve.h"
#include "track/TrackData.h"
#include "track/TrackDataWriter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using QNGameplay::TrackData;

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Within(const glm::vec3& v, float limit) {
    return Finite(v) && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// The writer rounds coordinates to the millimetre.
bool SamePoints(const std::vector<glm::vec3>& written, const std::vector<glm::vec3>& readBack) {
    if (written.size() != readBack.size()) return false;
    for (size_t i = 0; i < written.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const float slack = 0.0006f + std::fabs(written[i][axis]) * 1e-6f;
            if (!(std::fabs(written[i][axis] - readBack[i][axis]) <= slack)) return false;
        }
    }
    return true;
}

bool InUnitRange(float tf) {
    return tf >= 0.0f && tf <= 1.0f;
}

// The spline through the track's points, asked what the race asks of it: where the start and
// finish are, which way the track runs there, how far apart they are, and where each hazard stands.
void CheckSpline(const TrackData& track, skid::SplineInterpolation interpolation) {
    const skid::SplineCurve curve(track.controlPoints, interpolation);
    const float length = curve.GetLength();
    if (!std::isfinite(length) || length < 0.0f) __builtin_trap();
    for (const float tf : {0.0f, track.startTF, 0.5f, track.finishTF, 1.0f}) {
        if (!Finite(curve.GetPoint(tf))) __builtin_trap();
        const glm::vec3 tangent = curve.GetTangent(tf);
        if (!Finite(tangent) || std::fabs(glm::length(tangent) - 1.0f) > 1e-3f) __builtin_trap();
        const glm::quat turn = curve.GetOrientation(tf);
        if (!std::isfinite(turn.w) || !std::isfinite(turn.x) || !std::isfinite(turn.y) ||
            !std::isfinite(turn.z))
            __builtin_trap();
        const float distance = curve.TfToDistance(tf);
        if (!std::isfinite(distance) || distance < 0.0f || distance > length * 1.0001f + 1e-3f)
            __builtin_trap();
        if (!InUnitRange(curve.DistanceToTf(distance))) __builtin_trap();
    }
    for (const auto& obstacle : track.obstacles)
        if (!InUnitRange(curve.GetNearestTf(obstacle.pos))) __builtin_trap();
    for (const auto& spawner : track.enemySpawners)
        if (!InUnitRange(curve.GetNearestTf(spawner.pos))) __builtin_trap();
    for (size_t i = 0; i < curve.PointCount(); i += 1 + curve.PointCount() / 8)
        if (!InUnitRange(curve.ControlPointTf(i))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto track = TrackData::FromJson(text, "fuzz");
    if (!track) return 0;

    // What the reader promises of a track it accepts.
    if (track->controlPoints.size() < TrackData::MIN_CONTROL_POINTS) __builtin_trap();
    for (const auto& point : track->controlPoints)
        if (!Within(point, TrackData::MAX_COORDINATE)) __builtin_trap();
    if (!(track->startTF >= 0.0f && track->startTF < track->finishTF && track->finishTF <= 1.0f))
        __builtin_trap();
    if (!std::isfinite(track->width) || !std::isfinite(track->length)) __builtin_trap();
    for (const auto& jump : track->jumps)
        if (!Finite(jump.start) || !Finite(jump.end)) __builtin_trap();
    for (const auto& obstacle : track->obstacles)
        if (!Finite(obstacle.pos)) __builtin_trap();
    if (track->ftueTargets.size() > TrackData::MAX_FTUE_TARGETS) __builtin_trap();

    // The writer's text is a track again, with the same points.
    const auto again = TrackData::FromJson(QNGameplay::TrackDataWriter::ToJson(*track), "fuzz (written)");
    if (!again || !SamePoints(track->controlPoints, again->controlPoints) ||
        again->obstacles.size() != track->obstacles.size() || again->jumps.size() != track->jumps.size() ||
        again->startTF != track->startTF || again->finishTF != track->finishTF)
        __builtin_trap();

    CheckSpline(*track, skid::SplineInterpolation::CATMULL_ROM);
    CheckSpline(*track, skid::SplineInterpolation::LINEAR);
    return 0;
}
