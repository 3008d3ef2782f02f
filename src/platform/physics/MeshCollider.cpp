#include "platform/physics/MeshCollider.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/GameObject.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstring>
#include <limits>

namespace skid {

namespace {

// The triangles, Bullet's tree over them and the inner-edge table, built once for each mesh
// content and shared by every collider on an equal mesh (a track's wall and its stretched copy, the
// same track raced again). It keeps the mesh it was built from alive because Bullet reads the
// mesh's own arrays rather than copies.
struct TriangleTree {
    std::shared_ptr<const Mesh> mesh;
    uint64_t contentHash = 0;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    std::unique_ptr<btTriangleInfoMap> edges;
};

// One collider's view of a shared tree, at its own scale.
struct TriangleMeshShape final : detail::ColliderShape {
    std::shared_ptr<const TriangleTree> tree;
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaled;
};

uint64_t ContentHash(const Mesh& mesh) {
    // FNV-1a over the positions' and indices' bytes, eight bytes at a time.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        for (; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    mix(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    mix(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
    return hash ^ (mesh.positions.size() << 32) ^ mesh.indices.size();
}

bool SameTriangles(const Mesh& a, const Mesh& b) {
    return a.positions.size() == b.positions.size() && a.indices.size() == b.indices.size() &&
           std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(glm::vec3)) == 0 &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(uint32_t)) == 0;
}

std::shared_ptr<const TriangleTree> BuildTree(std::shared_ptr<const Mesh> mesh, uint64_t contentHash) {
    auto built = std::make_shared<TriangleTree>();
    built->mesh = std::move(mesh);
    built->contentHash = contentHash;
    const Mesh& source = *built->mesh;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(source.TriangleCount());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(source.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(source.VertexCount());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(source.positions.data());
    part.m_vertexStride = sizeof(glm::vec3);
    part.m_vertexType = PHY_FLOAT;
    built->triangles = std::make_unique<btTriangleIndexVertexArray>();
    built->triangles->addIndexedMesh(part, PHY_INTEGER);
    built->tree = std::make_unique<btBvhTriangleMeshShape>(built->triangles.get(), true, true);
    built->edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(built->tree.get(), built->edges.get());
    return built;
}

// Trees stay while a collider uses them; the most recently asked-for few stay on after that, so a
// race start that rebuilds the same track's meshes finds its trees built.
class TriangleTreeCache {
public:
    std::shared_ptr<const TriangleTree> Get(const std::shared_ptr<const Mesh>& mesh) {
        const uint64_t hash = ContentHash(*mesh);
        std::shared_ptr<const TriangleTree> found;
        std::erase_if(m_known, [](const std::weak_ptr<const TriangleTree>& tree) { return tree.expired(); });
        for (const auto& known : m_known)
            if (auto tree = known.lock();
                tree && tree->contentHash == hash && SameTriangles(*tree->mesh, *mesh)) {
                found = std::move(tree);
                break;
            }
        if (!found) {
            found = BuildTree(mesh, hash);
            m_known.push_back(found);
            ++m_builds;
        }
        std::erase(m_recent, found);
        m_recent.insert(m_recent.begin(), found);
        if (m_recent.size() > KEPT) m_recent.resize(KEPT);
        return found;
    }

    size_t Builds() const { return m_builds; }

private:
    static constexpr size_t KEPT = 4;  // a track's road and two walls, and a jump's ramp
    std::vector<std::weak_ptr<const TriangleTree>> m_known;
    std::vector<std::shared_ptr<const TriangleTree>> m_recent;  // newest first
    size_t m_builds = 0;
};

TriangleTreeCache& Trees() {
    static TriangleTreeCache cache;
    return cache;
}

}  // namespace

size_t MeshCollider::TriangleTreesBuilt() {
    return Trees().Builds();
}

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
    holder->tree = Trees().Get(mesh);
    holder->scaled =
        std::make_unique<btScaledBvhTriangleMeshShape>(holder->tree->tree.get(), detail::ToBt(scale));
    holder->shape = holder->scaled.get();
    return holder;
}

}  // namespace skid
