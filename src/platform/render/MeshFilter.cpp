/*
 * Replaces the held mesh and raises the revision, even when given the same mesh again.
 */
#include "platform/render/MeshFilter.h"

namespace skid {

void MeshFilter::SetSharedMesh(std::shared_ptr<const Mesh> mesh) {
    m_mesh = std::move(mesh);
    ++m_revision;
}

}  // namespace skid
