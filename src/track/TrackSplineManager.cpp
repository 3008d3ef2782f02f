/*
 * Rebuilds the level's track on an existing spline and lets the extruder make the surface from it.
 * GenerateTrack starts a coroutine that turns the generator off, scales the road and barrier to
 * the track's width, seeds the engine's random numbers from the level and replaces the spline's
 * nodes. After a short wait it turns the generator on and waits until that reports itself
 * initialized.
 */
#include "track/TrackSplineManager.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "track/TrackManager.h"
#include "track/TrackSplineCreator.h"

#include <algorithm>

namespace QNGameplay {

// The scales are recorded once here, so ApplyWidth starts from the same base on each run and
// repeated widths don't multiply up.
void TrackSplineManager::SetSplineGenerator(skid::SplineExtruder* generator) {
    m_splineGenerator = generator;
    m_extrusionDefaultScale.clear();
    if (generator)
        for (const skid::ExtrusionModule& module : generator->Modules())
            m_extrusionDefaultScale.push_back(module.scale);
}

void TrackSplineManager::SetBackBarrier(skid::Transform* barrier) {
    m_backBarrier = barrier ? &barrier->GetGameObject() : nullptr;
}

skid::CoroutineHandle TrackSplineManager::GenerateTrack() {
    return StartCoroutine(GenerateTrackSequence());
}

void TrackSplineManager::ApplyWidth(float width) {
    const float factor = width / TrackSplineCreator::DEFAULT_TRACK_WIDTH_METRES;
    if (skid::SplineExtruder* generator = m_splineGenerator.Get()) {
        // The generator may hold a different number of modules by now, so the loop stays within
        // both lists.
        const size_t count = std::min(m_extrusionDefaultScale.size(), generator->Modules().size());
        for (size_t i = 0; i < count; ++i) generator->SetModuleScale(i, factor * m_extrusionDefaultScale[i]);
    }
    if (skid::GameObject* barrier = m_backBarrier.Get()) {
        glm::vec3 scale = barrier->GetTransform().GetLocalScale();
        scale.x = width * TrackSplineCreator::BACK_BARRIER_SCALE_PER_METRE;
        barrier->GetTransform().SetLocalScale(scale);
    }
}

// Needs a live spline, which GenerateTrackSequence checks first. Example: 500 m in 4 segments
// gives a step of 125 m and nodes for i = -2 to 3, at z = -250 to 375.
void TrackSplineManager::LayOutNodes(float length) {
    skid::Spline* spline = m_trackSpline.Get();
    for (skid::Transform* node : spline->FindControlPoints()) spline->DeleteControlPoint(*node);
    // One segment at least, so a short track divides nothing by zero.
    const int n = std::max(1, static_cast<int>(length / TrackSplineCreator::METRES_PER_SEGMENT));
    const float step = length / static_cast<float>(n);
    skid::Random& random = GetEngine().GetRandom();
    float x = 0.0f;
    for (int i = -TrackSplineCreator::NUMBER_OF_NODES_BEFORE_START_LINE; i < n; ++i) {
        spline->AddPoint({x, 0.0f, step * static_cast<float>(i)});
        // The shift comes after the node is placed, so it moves the nodes that follow. With n = 4
        // just i = 2 shifts, and node 3 is the first off the centre line.
        if (2 <= i && i <= n - 2) x += random.Range(-SIDEWAYS_SHIFT_METRES, SIDEWAYS_SHIFT_METRES);
    }
    // Goes on from the last node above: 375 here, so three more nodes land at 500, 625 and 750,
    // all at the last x.
    float z = step * static_cast<float>(n - 1);
    for (int after = 0; after < m_numberOfNodesAfterFinishLine; ++after) {
        z += step;
        spline->AddPoint({x, 0.0f, z});
    }
    spline->Refresh();
}

skid::Coroutine TrackSplineManager::GenerateTrackSequence() {
    skid::SplineExtruder* generator = m_splineGenerator.Get();
    if (!m_trackSpline.Get() || !generator) co_return;
    generator->GetGameObject().SetActive(false);
    ApplyWidth(TrackManager::GetTrackWidth());
    const int level = TrackManager::GetIndex();
    // Widened to 64 bits before the product, which would overflow an int at high levels.
    GetEngine().GetRandom().SetSeed(static_cast<uint64_t>(static_cast<int64_t>(level) * SEED_PER_LEVEL));
    LayOutNodes(TrackSplineCreator::TrackLengthForLevel(level));

    co_await skid::WaitSeconds{GENERATOR_OFF_SECONDS};
    // Looked up again because the generator may have been destroyed during the wait.
    generator = m_splineGenerator.Get();
    if (!generator) co_return;
    generator->GetGameObject().SetActive(true);
    co_await skid::WaitUntil{[this] {
        // A generator destroyed while building ends the wait, which would otherwise never finish.
        const skid::SplineExtruder* built = m_splineGenerator.Get();
        return !built || built->IsInitialized();
    }};
}

}  // namespace QNGameplay
