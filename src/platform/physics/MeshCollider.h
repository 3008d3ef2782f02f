#pragma once

#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

#include <cstddef>
#include <memory>

namespace skid {

// A static triangle mesh: the track surface and its walls. It collides with the mesh set here or,
// without one, with the mesh of the MeshFilter on its object, and rebuilds when either changes.
// It never moves with a body (Bullet simulates no moving triangle meshes); moving or scaling its
// object moves or scales it at the next step. Triangles collide from both sides.
//
// Bullet's tree over the triangles and its inner-edge table are built once per mesh content and
// shared: colliders on equal meshes (a wall and its stretched copy, a track built again) reuse
// them, and a disabled collider builds nothing.
class MeshCollider final : public Collider {
public:
    // The mesh collided with: the one set here, else the MeshFilter's.
    std::shared_ptr<const Mesh> GetSharedMesh() const;
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);

    // How many triangle trees this process has built so far; for tests and diagnostics.
    static size_t TriangleTreesBuilt();

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;
    bool CanJoinBody() const override { return false; }
    uint64_t MeshRevision() const override;

    std::shared_ptr<const Mesh> m_mesh;
    uint64_t m_ownRevision = 0;
};

}  // namespace skid
