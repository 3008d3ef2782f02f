#pragma once

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <memory>

namespace skid {

// Holds the mesh of its object, shared: the renderer draws it and a mesh collider without a mesh of
// its own collides with it. Copies of a template share one mesh rather than each holding its own.
class MeshFilter final : public Component {
public:
    const std::shared_ptr<const Mesh>& GetSharedMesh() const { return m_mesh; }
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);

    // Counts the meshes set so far, so a reader can tell a new mesh from the one it already used
    // even when the new one reuses the old one's address.
    uint64_t GetRevision() const { return m_revision; }

private:
    std::shared_ptr<const Mesh> m_mesh;
    uint64_t m_revision = 0;
};

}  // namespace skid
