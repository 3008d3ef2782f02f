// Writes the track catalogue: one file per level, laid out by the track builder's authoring half and
// furnished with obstacles and jumps, the same files for the same seed.
//
//   trackgen [--out DIR] [--seed N] [--count N]
#include "TrackAuthoring.h"
#include "hazards/TrackHazardBuilder.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "platform/spline/Spline.h"
#include "scenes/TrackObjects.h"
#include "scenes/TrackTemplates.h"
#include "track/TrackData.h"
#include "track/TrackDataWriter.h"
#include "track/TrackSplineCreator.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using QNGameplay::ObstacleType;
using QNGameplay::TrackData;
using QNGameplay::TrackHazardBuilder;
using QNGameplay::TrackSplineCreator;
using QNTrackgen::TrackAuthoring;

// Designer values of the catalogue, metres unless marked.
namespace Design {
constexpr float WIDTH = 25.0f;
// How far each node may shift across: gentle on the first tracks, twistier later.
constexpr float FIRST_SIDEWAYS_SHIFT = 50.0f;
constexpr float LAST_SIDEWAYS_SHIFT = 170.0f;
constexpr int LEVEL_OF_LAST_SHIFT = 11;
// Within this of the centre line a car passes an obstacle on either side of a 25 m track.
constexpr float MAX_OBSTACLE_OFFSET = 4.0f;
// Clear road after the start line and before the finish line.
constexpr float CLEAR_AFTER_START = 70.0f;
constexpr float CLEAR_BEFORE_FINISH = 40.0f;
// Gaps between obstacles along the track; the first track has fewer.
constexpr float FIRST_TRACK_MIN_GAP = 90.0f;
constexpr float FIRST_TRACK_MAX_GAP = 130.0f;
constexpr float MIN_GAP = 45.0f;
constexpr float MAX_GAP = 85.0f;
// A jump's landing lies this far along the track from its take-off; road around it stays clear.
constexpr float JUMP_SPAN = 40.0f;
constexpr float CLEAR_BEFORE_JUMP = 25.0f;
constexpr float CLEAR_AFTER_LANDING = 30.0f;
constexpr float JUMP_JITTER = 30.0f;
// From this level on a track has an enemy spawner: at this share of the race, beside the racing
// line, with clear road around it so its enemies do not start inside an obstacle or a ramp.
constexpr int FIRST_ENEMY_LEVEL = 9;
constexpr float ENEMY_SPAWNER_SHARE = 0.6f;
constexpr float ENEMY_SPAWNER_ACROSS = 7.0f;
constexpr float CLEAR_AROUND_SPAWNER = 20.0f;
// The first track is the tutorial's: it bends at every body node, to alternate sides, so the
// tutorial has a few corners to freeze at. Its targets go where a straight run from the last one
// would stray this far from the centre line; the last lies just past the finish.
constexpr float TUTORIAL_BEND = 14.0f;
constexpr float TUTORIAL_MAX_CHORD_STRAY = 3.0f;
constexpr float TUTORIAL_LAST_PAST_FINISH = 5.0f;
constexpr float TUTORIAL_WALK_STEP = 1.0f;  // metres along the spline
// Moving obstacles, each keeping at least 8 m of road open on one side at every moment: a barrel
// sliding across and back from track 5, a barrel shuttling across with a pause from track 7, and a
// cone circling a loop from track 10. They take the place of every fourth still obstacle.
constexpr int FIRST_SLIDER_LEVEL = 4;
constexpr int FIRST_SHUTTLE_LEVEL = 6;
constexpr int FIRST_CIRCLER_LEVEL = 9;
constexpr int MOVER_EVERY = 4;
constexpr float SLIDE_ACROSS = 2.5f;  // metres each side of the centre line
constexpr float SLIDE_TIME = 3.0f;    // seconds a crossing
constexpr float SHUTTLE_TIME = 2.5f;
constexpr float SHUTTLE_PAUSE = 1.0f;
constexpr float CIRCLE_RADIUS = 3.0f;
constexpr float CIRCLE_TIME = 4.0f;
}  // namespace Design

// The movers a level has, in the order they replace still obstacles.
enum class Mover { SLIDER, SHUTTLE, CIRCLER };
std::vector<Mover> MoversForLevel(int level) {
    std::vector<Mover> movers;
    if (level >= Design::FIRST_SLIDER_LEVEL) movers.push_back(Mover::SLIDER);
    if (level >= Design::FIRST_SHUTTLE_LEVEL) movers.push_back(Mover::SHUTTLE);
    if (level >= Design::FIRST_CIRCLER_LEVEL) movers.push_back(Mover::CIRCLER);
    return movers;
}

TrackData::PatternMovementData Slide(float from, float to, float seconds) {
    TrackData::PatternMovementData slide;
    slide.type = 3;  // position
    slide.initial = {from, 0.0f, 0.0f};
    slide.end = {to, 0.0f, 0.0f};
    slide.duration = seconds;
    return slide;
}

TrackData::PatternData MoverPattern(Mover mover) {
    TrackData::PatternData pattern;
    switch (mover) {
        case Mover::SLIDER:
            pattern.movements = {Slide(-Design::SLIDE_ACROSS, Design::SLIDE_ACROSS, Design::SLIDE_TIME)};
            pattern.pingpong = true;
            break;
        case Mover::SHUTTLE: {
            TrackData::PatternMovementData pause;
            pause.type = 0;  // delay
            pause.duration = Design::SHUTTLE_PAUSE;
            pattern.movements = {
                Slide(-Design::SLIDE_ACROSS, Design::SLIDE_ACROSS, Design::SHUTTLE_TIME), pause,
                Slide(Design::SLIDE_ACROSS, -Design::SLIDE_ACROSS, Design::SHUTTLE_TIME), pause};
            break;
        }
        case Mover::CIRCLER: {
            // A closed loop of four quarter curves round the pivot; handles at 0.55 r make a circle.
            const float r = Design::CIRCLE_RADIUS;
            const float h = 0.55f * r;
            TrackData::PatternMovementData circle;
            circle.type = 4;  // along the spline
            circle.duration = Design::CIRCLE_TIME;
            circle.orientate = true;
            circle.spline = TrackData::SplinePathData{{{r, 0, 0},
                                                       {r, 0, h},
                                                       {h, 0, r},
                                                       {0, 0, r},
                                                       {-h, 0, r},
                                                       {-r, 0, h},
                                                       {-r, 0, 0},
                                                       {-r, 0, -h},
                                                       {-h, 0, -r},
                                                       {0, 0, -r},
                                                       {h, 0, -r},
                                                       {r, 0, -h},
                                                       {r, 0, 0}},
                                                      {2, 2, 2, 2, 2},
                                                      true,
                                                      true};
            pattern.movements = {circle};
            break;
        }
    }
    return pattern;
}

// The first race teaches the flick.
constexpr int TUTORIAL_LEVEL = 0;

struct Options {
    std::filesystem::path out = std::filesystem::path(SKIDLINE_ASSETS_DIR) / "tracks";
    uint64_t seed = 2024;
    int count = 12;
};

// No jump on the first track; one more every four levels, at most three.
int JumpsForLevel(int level) {
    return level == 0 ? 0 : std::min(3, 1 + level / 4);
}

float SidewaysShiftForLevel(int level) {
    const float share = std::min(1.0f, static_cast<float>(level) / Design::LEVEL_OF_LAST_SHIFT);
    return Design::FIRST_SIDEWAYS_SHIFT +
           share * (Design::LAST_SIDEWAYS_SHIFT - Design::FIRST_SIDEWAYS_SHIFT);
}

struct Span {
    float from, to;  // metres along the spline
};

class Furnisher {
public:
    Furnisher(const TrackAuthoring& layout, TrackHazardBuilder& hazards, const skid::Spline& spline,
              skid::Random& random)
        : m_layout(layout), m_hazards(hazards), m_spline(spline), m_random(random) {}

    // Walks the centre line from the start line and drops a target wherever the straight run from
    // the last one (from the start line for the first) would stray too far from it.
    std::vector<glm::vec3> TutorialTargets() const {
        const skid::Spline& spline = m_spline;
        const float start = spline.TfToDistance(m_layout.StartLineTF());
        const float finish = spline.TfToDistance(m_layout.FinishLineTF());
        std::vector<glm::vec3> targets;
        float from = start;
        float lastGood = start;
        for (float d = start + Design::TUTORIAL_WALK_STEP; d < finish; d += Design::TUTORIAL_WALK_STEP) {
            if (ChordStray(spline, from, d) > Design::TUTORIAL_MAX_CHORD_STRAY && lastGood > from) {
                targets.push_back(At(spline, lastGood, 0.0f));
                from = lastGood;
            }
            lastGood = d;
        }
        targets.push_back(At(spline, finish + Design::TUTORIAL_LAST_PAST_FINISH, 0.0f));
        return targets;
    }

    void Furnish(int level) {
        const skid::Spline& spline = m_spline;
        const float start = spline.TfToDistance(m_layout.StartLineTF()) + Design::CLEAR_AFTER_START;
        const float finish = spline.TfToDistance(m_layout.FinishLineTF()) - Design::CLEAR_BEFORE_FINISH;
        PlaceJumps(spline, level, start, finish);
        if (level >= Design::FIRST_ENEMY_LEVEL) PlaceEnemySpawner(spline, start, finish);
        PlaceObstacles(spline, level, start, finish);
    }

private:
    void PlaceJumps(const skid::Spline& spline, int level, float start, float finish) {
        const int jumps = JumpsForLevel(level);
        for (int j = 0; j < jumps; ++j) {
            const float share = static_cast<float>(j + 1) / static_cast<float>(jumps + 1);
            float takeOff =
                start + share * (finish - start) + m_random.Range(-Design::JUMP_JITTER, Design::JUMP_JITTER);
            takeOff = std::clamp(takeOff, start, finish - Design::JUMP_SPAN);
            const float landing = takeOff + Design::JUMP_SPAN;
            m_hazards.PlaceJump({At(spline, takeOff, 0.0f), At(spline, landing, 0.0f)});
            m_clear.push_back({takeOff - Design::CLEAR_BEFORE_JUMP, landing + Design::CLEAR_AFTER_LANDING});
        }
    }

    void PlaceEnemySpawner(const skid::Spline& spline, float start, float finish) {
        float at = start + Design::ENEMY_SPAWNER_SHARE * (finish - start);
        // Past any jump's clear road rather than on a ramp or under a flight.
        for (const Span& span : m_clear)
            if (span.from - Design::CLEAR_AROUND_SPAWNER <= at &&
                at <= span.to + Design::CLEAR_AROUND_SPAWNER)
                at = span.to + Design::CLEAR_AROUND_SPAWNER;
        if (at > finish) return;
        const float side = m_random.Range(0, 2) == 0 ? -1.0f : 1.0f;
        m_hazards.PlaceEnemySpawner({At(spline, at, side * Design::ENEMY_SPAWNER_ACROSS)});
        m_clear.push_back({at - Design::CLEAR_AROUND_SPAWNER, at + Design::CLEAR_AROUND_SPAWNER});
    }

    void PlaceObstacles(const skid::Spline& spline, int level, float start, float finish) {
        const std::vector<Mover> movers = MoversForLevel(level);
        const float minGap = level == 0 ? Design::FIRST_TRACK_MIN_GAP : Design::MIN_GAP;
        const float maxGap = level == 0 ? Design::FIRST_TRACK_MAX_GAP : Design::MAX_GAP;
        // The first three are one of each kind, so every track shows all three.
        std::array<ObstacleType, 3> kinds{ObstacleType::BARREL, ObstacleType::CONE, ObstacleType::CRATE};
        for (size_t i = kinds.size() - 1; i > 0; --i)
            std::swap(kinds[i], kinds[static_cast<size_t>(m_random.Range(0, static_cast<int>(i) + 1))]);
        int placed = 0;
        for (float d = start + m_random.Range(0.0f, minGap); d < finish;
             d += m_random.Range(minGap, maxGap)) {
            if (InClearSpan(d)) continue;
            const ObstacleType type = placed < 3 ? kinds[static_cast<size_t>(placed)]
                                                 : static_cast<ObstacleType>(m_random.Range(0, 3));
            const float offset = m_random.Range(-Design::MAX_OBSTACLE_OFFSET, Design::MAX_OBSTACLE_OFFSET);
            ++placed;
            // Movers stand on the centre line and take the place of a still obstacle, so the
            // random draws (and every other obstacle) stay as they were.
            if (placed % Design::MOVER_EVERY == 0 && m_movers.size() < movers.size()) {
                const Mover mover = movers[m_movers.size()];
                const ObstacleType kind = mover == Mover::CIRCLER ? ObstacleType::CONE : ObstacleType::BARREL;
                TrackData::ObstacleData record(At(spline, d, 0.0f), kind, MoverPattern(mover));
                m_hazards.PlaceObstacle(record);
                m_movers.push_back(std::move(record));
                continue;
            }
            m_hazards.PlaceObstacle({At(spline, d, offset), type});
        }
    }

    // How far the centre line between two distances strays from the straight line joining them.
    static float ChordStray(const skid::Spline& spline, float from, float to) {
        const glm::vec3 a = At(spline, from, 0.0f);
        const glm::vec3 b = At(spline, to, 0.0f);
        const glm::vec3 ab = b - a;
        const float lengthSquared = glm::dot(ab, ab);
        float stray = 0.0f;
        for (float d = from; d <= to; d += Design::TUTORIAL_WALK_STEP) {
            const glm::vec3 p = At(spline, d, 0.0f);
            const float t =
                lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
            stray = std::max(stray, glm::distance(p, a + ab * t));
        }
        return stray;
    }

    bool InClearSpan(float distance) const {
        return std::any_of(m_clear.begin(), m_clear.end(),
                           [&](const Span& span) { return span.from <= distance && distance <= span.to; });
    }

    // The point `distance` along the spline, `across` metres to its right.
    static glm::vec3 At(const skid::Spline& spline, float distance, float across) {
        const float tf = spline.DistanceToTf(distance);
        return spline.GetPoint(tf) + spline.GetOrientation(tf) * glm::vec3(across, 0.0f, 0.0f);
    }

    const TrackAuthoring& m_layout;
    TrackHazardBuilder& m_hazards;
    const skid::Spline& m_spline;
    skid::Random& m_random;
    std::vector<Span> m_clear;

public:
    // The moving obstacles placed, as records (they stand under pivots the layout does not read).
    const std::vector<TrackData::ObstacleData>& Movers() const { return m_movers; }

private:
    std::vector<TrackData::ObstacleData> m_movers;
};

TrackData GenerateTrack(const Options& options, int level) {
    // A fresh scene per track, so one track's layout never depends on another's.
    skid::Engine engine(options.seed);
    QNScenes::TrackObjects track = QNScenes::BuildTrackObjects(engine.GetScene());
    const uint64_t trackSeed = options.seed * 1000003u + static_cast<uint64_t>(level);
    engine.GetRandom().SetSeed(trackSeed);
    skid::Random furnishing(trackSeed ^ 0x9e3779b97f4a7c15u);

    const bool tutorial = level == TUTORIAL_LEVEL;
    TrackAuthoring layout(*track.creator, *track.hazards, QNScenes::TrackTemplates::SPLINE_NODE);
    layout.SetSidewaysShift(SidewaysShiftForLevel(level));
    if (tutorial) layout.SetAlternatingBend(Design::TUTORIAL_BEND);
    track.creator->SetTrackWidth(Design::WIDTH);
    layout.GenerateTrack(TrackSplineCreator::TrackLengthForLevel(level));
    Furnisher furnisher(layout, *track.hazards, *track.spline, furnishing);
    // The tutorial sends the car straight from target to target: nothing may stand on the way.
    if (!tutorial) furnisher.Furnish(level);

    TrackData data;
    layout.PopulateTrackData(data);
    data.clientID = fmt::format("track_{:02}", level + 1);
    data.ftue = tutorial;
    for (const TrackData::ObstacleData& mover : furnisher.Movers()) data.obstacles.push_back(mover);
    if (tutorial) data.ftueTargets = furnisher.TutorialTargets();
    return data;
}

bool WriteAtomically(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"trackgen: writes the track catalogue"};
    Options options;
    app.add_option("--out", options.out, "folder the track files go to");
    app.add_option("--seed", options.seed, "seed of the layouts");
    app.add_option("--count", options.count, "tracks to write, one per level from 0")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    if (error) {
        skid::Log::Error("trackgen: cannot make {}: {}", options.out.string(), error.message());
        return 1;
    }
    for (int level = 0; level < options.count; ++level) {
        const TrackData track = GenerateTrack(options, level);
        const std::filesystem::path path = options.out / (track.clientID + ".json");
        if (!WriteAtomically(path, QNGameplay::TrackDataWriter::ToJson(track))) {
            skid::Log::Error("trackgen: cannot write {}", path.string());
            return 1;
        }
        const auto movers =
            std::count_if(track.obstacles.begin(), track.obstacles.end(),
                          [](const TrackData::ObstacleData& o) { return o.pattern.has_value(); });
        fmt::print(
            "{}: {:.0f} m, {} nodes, {} jumps, {} obstacles ({} moving), {} enemy spawners, {} tutorial "
            "targets\n",
            path.filename().string(), track.length, track.controlPoints.size(), track.jumps.size(),
            track.obstacles.size(), movers, track.enemySpawners.size(), track.ftueTargets.size());
    }
    return 0;
}
