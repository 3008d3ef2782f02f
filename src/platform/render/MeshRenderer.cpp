/*
 * Looks up the mesh through the neighbouring MeshFilter on each call, so a replaced mesh is seen
 * without any notice.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/MeshFilter.h"

namespace skid {

std::shared_ptr<const Mesh> MeshRenderer::GetSharedMesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->GetSharedMesh() : nullptr;
}

bool MeshRenderer::IsVisible() const {
    if (!IsActiveAndEnabled() || IsDestroyRequested()) return false;
    auto mesh = GetSharedMesh();
    // A missing filter, a null mesh and one without triangles all mean nothing to draw.
    return mesh && mesh->TriangleCount() > 0;
}

}  // namespace skid
