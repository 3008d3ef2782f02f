/*
 * Re-aims the emitter on each update, as the world position behind a viewport point shifts with
 * the camera.
 */
#include "platform/particles/ParticleViewportTarget.h"

#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Camera.h"

namespace skid {

void ParticleViewportTarget::OnUpdate() {
    auto* emitter = GetComponent<ParticleEmitter>();
    if (!emitter) return;
    const Camera* camera = Camera::Main();
    // A camera showing another scene counts as none.
    if (camera && &camera->GetScene() == &GetScene())
        emitter->SetTarget(camera->ViewportToWorldPoint(m_viewportPoint));
    else
        emitter->ClearTarget();
}

}  // namespace skid
