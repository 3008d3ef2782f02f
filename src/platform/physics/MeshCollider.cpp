#include "platform/physics/MeshCollider.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/GameObject.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <limits>

namespace skid {

namespace {

// The triangles, Bullet's tree over them and the inner-edge table; it keeps the mesh alive because
// Bullet reads the mesh's own arrays rather than copies.
struct TriangleMeshShape final : detail::ColliderShape {
    std::shared_ptr<const Mesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    std::unique_ptr<btTriangleInfoMap> edges;
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaled;
};

}  // namespace

std::shared_ptr<const Mesh> MeshCollider::GetSharedMesh() const {
    if (m_mesh) return m_mesh;
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->GetSharedMesh() : nullptr;
}

void MeshCollider::SetSharedMesh(std::shared_ptr<const Mesh> mesh) {
    m_mesh = std::move(mesh);
    ++m_ownRevision;
    ShapeChanged();
}

uint64_t MeshCollider::MeshRevision() const {
    const MeshFilter* filter = m_mesh ? nullptr : GetComponent<MeshFilter>();
    // Own changes in the high half, the filter's in the low half: either one moves the sum.
    return (m_ownRevision << 32) + (filter ? filter->GetRevision() : 0);
}

std::unique_ptr<detail::ColliderShape> MeshCollider::BuildShape(const glm::vec3& scale) const {
    std::shared_ptr<const Mesh> mesh = GetSharedMesh();
    if (!mesh || mesh->TriangleCount() == 0) return nullptr;
    constexpr size_t LIMIT = static_cast<size_t>(std::numeric_limits<int>::max() / 3);
    if (!mesh->IsValid() || mesh->VertexCount() > LIMIT || mesh->TriangleCount() > LIMIT) {
        Log::Error("mesh collider on \"{}\": the mesh is malformed; it collides with nothing",
                   GetGameObject().GetName());
        return nullptr;
    }
    auto holder = std::make_unique<TriangleMeshShape>();
    holder->mesh = mesh;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(mesh->TriangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(mesh->VertexCount());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->positions.data());
    part.m_vertexStride = sizeof(glm::vec3);
    part.m_vertexType = PHY_FLOAT;
    holder->triangles = std::make_unique<btTriangleIndexVertexArray>();
    holder->triangles->addIndexedMesh(part, PHY_INTEGER);
    holder->tree = std::make_unique<btBvhTriangleMeshShape>(holder->triangles.get(), true, true);
    holder->edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(holder->tree.get(), holder->edges.get());
    holder->scaled = std::make_unique<btScaledBvhTriangleMeshShape>(holder->tree.get(), detail::ToBt(scale));
    holder->shape = holder->scaled.get();
    return holder;
}

}  // namespace skid
