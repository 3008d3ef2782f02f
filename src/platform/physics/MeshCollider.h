#pragma once

#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

#include <memory>

namespace skid {

// A static triangle mesh: the track surface and its walls. It collides with the mesh set here or,
// without one, with the mesh of the MeshFilter on its object, and rebuilds when either changes.
// It never moves with a body (Bullet simulates no moving triangle meshes); moving or scaling its
// object moves or scales it at the next step. Triangles collide from both sides.
class MeshCollider final : public Collider {
public:
    // The mesh collided with: the one set here, else the MeshFilter's.
    std::shared_ptr<const Mesh> GetSharedMesh() const;
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;
    bool CanJoinBody() const override { return false; }
    uint64_t MeshRevision() const override;

    std::shared_ptr<const Mesh> m_mesh;
    uint64_t m_ownRevision = 0;
};

}  // namespace skid
