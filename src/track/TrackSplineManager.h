#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/vec2.hpp>

#include <vector>

namespace skid {
class GameObject;
class Spline;
class SplineExtruder;
class Transform;
}  // namespace skid

namespace QNGameplay {

// A track laid out from the player's level alone: the same level always gives the same layout.
// It works on its own spline, generator and back barrier.
class TrackSplineManager : public skid::Component {
public:
    static constexpr int SEED_PER_LEVEL = 12345;
    static constexpr float SIDEWAYS_SHIFT_METRES = 120.0f;
    // Seconds the generator stays off while the nodes change.
    static constexpr float GENERATOR_OFF_SECONDS = 0.0005f;

    void SetTrackSpline(skid::Spline* spline) { m_trackSpline = spline; }
    // The generator's modules' current scales are taken as those of the default width.
    void SetSplineGenerator(skid::SplineExtruder* generator);
    void SetBackBarrier(skid::Transform* barrier);
    void SetNumberOfNodesAfterFinishLine(int count) { m_numberOfNodesAfterFinishLine = count; }

    // Lays out the current level's track; the generator is back on and has built the surface when
    // the returned sequence ends.
    skid::CoroutineHandle GenerateTrack();

private:
    skid::Coroutine GenerateTrackSequence();
    void ApplyWidth(float width);
    void LayOutNodes(float length);

    skid::ObjectRef<skid::Spline> m_trackSpline;
    skid::ObjectRef<skid::SplineExtruder> m_splineGenerator;
    std::vector<glm::vec2> m_extrusionDefaultScale;
    skid::ObjectRef<skid::GameObject> m_backBarrier;
    int m_numberOfNodesAfterFinishLine = 3;
};

}  // namespace QNGameplay
