#pragma once

#include "platform/render/Camera.h"
#include "platform/scene/Component.h"

namespace QNGameplay {

// Letterboxes or pillarboxes the camera on its object to the game's reference aspect ratio, so the
// race frames the same on every screen shape.
class CameraAutoFit final : public skid::Component {
public:
    static constexpr float REFERENCE_ASPECT = 0.56097174f;  // width over height

    // The viewport rectangle for a screen of this many pixels: bars above and below a screen
    // narrower than the reference, left and right of a wider one.
    static skid::Camera::Rect FitViewport(float screenWidth, float screenHeight);

    void OnStart() override;
};

}  // namespace QNGameplay
