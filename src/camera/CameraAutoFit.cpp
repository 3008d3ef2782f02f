/*
 * Computes a centred viewport of the reference shape and applies it to the object's camera once,
 * at start.
 */
#include "camera/CameraAutoFit.h"

namespace QNGameplay {

skid::Camera::Rect CameraAutoFit::FitViewport(float screenWidth, float screenHeight) {
    skid::Camera::Rect rect;
    // Written as a negation so that NaN is caught along with zero and negative sizes.
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f)) return rect;
    const float ratio = (screenWidth / screenHeight) / REFERENCE_ASPECT;
    // 1080x2340 gives 0.4615 / 0.56097 = 0.8227: full width, that share of the height, and bars of
    // 0.0886 above and below.
    if (ratio < 1.0f) {
        rect.x = 0.0f;
        rect.width = 1.0f;
        rect.height = ratio;
        rect.y = (1.0f - ratio) / 2.0f;
    } else {
        rect.x = (1.0f - 1.0f / ratio) / 2.0f;
        rect.width = 1.0f / ratio;
        rect.y = 0.0f;
        rect.height = 1.0f;
    }
    return rect;
}

void CameraAutoFit::OnStart() {
    skid::Camera* camera = GetComponent<skid::Camera>();
    if (!camera) return;
    const glm::vec2 screen = camera->GetScreenSize();
    camera->SetViewportRect(FitViewport(screen.x, screen.y));
}

}  // namespace QNGameplay
