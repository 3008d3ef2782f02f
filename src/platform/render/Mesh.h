#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace skid {

// A triangle mesh as plain data, shared by the renderer and the physics colliders. Positions are in
// the owning object's local space (metres). Each triangle is three indices (a, b, c); its front
// side is the one that cross(b - a, c - a) points to. Normals, when present, are one per vertex.
struct Mesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<uint32_t> indices;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }

    // Whole triangles only, every index names a vertex, every position is finite, and normals are
    // either absent or one per vertex.
    bool IsValid() const;

    // Vertex normals from the faces around each vertex, weighted by their area. A vertex that only
    // degenerate triangles use gets +y. Vertices that share a position but not an index keep apart
    // normals, which is how a cross-section gets a hard edge.
    void RecalculateNormals();

    // Smallest axis-aligned box holding every position; both corners are zero for an empty mesh.
    glm::vec3 BoundsMin() const;
    glm::vec3 BoundsMax() const;
};

}  // namespace skid
