#pragma once

#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"

namespace skid {
class Spline;
class SplineExtruder;
}  // namespace skid

namespace QNGameplay {

// The race controller: one per race scene. It owns the race's fixed scene objects and answers the
// track-geometry questions other parts of the race ask.
class GameController : public skid::MonoSingleton<GameController> {
public:
    // Scene references, set by the race scene.
    void SetTrackSpline(skid::Spline* spline);
    void SetTrackExtruder(skid::SplineExtruder* extruder);
    skid::Spline* GetTrackSpline() const;
    skid::SplineExtruder* GetTrackExtruder() const;

    // The current track's width in metres; 0 when no track is known.
    static float GetTrackWidth();
    // The track surface's width multiplier at `tf`: the extruder's first module's scale-multiplier
    // curve at the distance along the spline divided by the spline's length. 1 without an extruder,
    // a curve or a spline with length.
    float TrackScaleAtTF(float tf) const;
    // Metres across the track at `tf`.
    float GetTrackWidthAtTF(float tf) const { return TrackScaleAtTF(tf) * GetTrackWidth(); }

private:
    skid::ObjectRef<skid::Spline> m_trackSpline;
    skid::ObjectRef<skid::SplineExtruder> m_trackExtruder;
};

}  // namespace QNGameplay
