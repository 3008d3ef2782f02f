#include "race/GameController.h"

#include "platform/math/Mathf.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "track/TrackManager.h"

namespace QNGameplay {

void GameController::SetTrackSpline(skid::Spline* spline) {
    m_trackSpline = spline;
}
void GameController::SetTrackExtruder(skid::SplineExtruder* extruder) {
    m_trackExtruder = extruder;
}
skid::Spline* GameController::GetTrackSpline() const {
    return m_trackSpline.Get();
}
skid::SplineExtruder* GameController::GetTrackExtruder() const {
    return m_trackExtruder.Get();
}

float GameController::GetTrackWidth() {
    TrackManager* tracks = TrackManager::HasInstance() ? TrackManager::Instance() : nullptr;
    const TrackData* track = tracks != nullptr ? tracks->GetCurrent() : nullptr;
    return track != nullptr ? track->width : 0.0f;
}

float GameController::TrackScaleAtTF(float tf) const {
    const skid::Spline* spline = GetTrackSpline();
    const skid::SplineExtruder* extruder = GetTrackExtruder();
    if (spline == nullptr || extruder == nullptr || extruder->Modules().empty()) return 1.0f;
    const float length = spline->GetLength();
    const auto& curve = extruder->Modules().front().scaleMultiplier;
    if (!(length > 0.0f) || curve.Empty()) return 1.0f;
    // The curve is keyed by the share of the track's length covered, not by TF.
    const float distance = spline->TfToDistance(skid::Mathf::Clamp01(tf));
    return curve.Evaluate(distance / length);
}

}  // namespace QNGameplay
