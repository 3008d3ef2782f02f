#pragma once

#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/ui/Graphic.h"

namespace skid::ui {

// A rectangle of the interface that shows what a camera sees (a car on its stage in a popup). It is
// drawn in the interface's order, so what lies over it on the canvas covers it; the camera's
// background colour fills the rectangle and the camera's own viewport rectangle is not used. It
// takes no pointer presses.
class SceneView final : public Graphic {
public:
    SceneView() { SetRaycastTarget(false); }

    Camera* GetCamera() const { return m_camera.Get(); }
    void SetCamera(Camera* camera) { m_camera = camera; }

private:
    ObjectRef<Camera> m_camera;
};

}  // namespace skid::ui
