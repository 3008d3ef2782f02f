/*
 * Checks triangle meshes, derives their vertex normals and measures their bounds. The methods work
 * directly on the public arrays and cache nothing, so normals have to be recalculated after
 * positions or indices change.
 */
#include "platform/render/Mesh.h"

#include <cmath>

namespace skid {

bool Mesh::IsValid() const {
    if (indices.size() % 3 != 0) return false;
    if (!normals.empty() && normals.size() != positions.size()) return false;
    for (uint32_t index : indices)
        if (index >= positions.size()) return false;
    for (const glm::vec3& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), glm::vec3(0.0f));
    // The bound drops an incomplete last triangle, and triangles with an index out of range are
    // skipped below, so a mesh that fails IsValid can still be processed.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Unnormalised: its length is twice the triangle's area, which is the weight we want.
        glm::vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (glm::vec3& n : normals) {
        float length = glm::length(n);
        // The sum can also be near zero when opposite faces cancel; dividing by it would give NaN
        // or noise.
        n = length > 1e-12f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

glm::vec3 Mesh::BoundsMin() const {
    if (positions.empty()) return glm::vec3(0.0f);
    // Starting from zero instead would stretch the box to the origin: x values 2..5 must give 2.
    glm::vec3 low = positions.front();
    for (const glm::vec3& p : positions) low = glm::min(low, p);
    return low;
}

glm::vec3 Mesh::BoundsMax() const {
    if (positions.empty()) return glm::vec3(0.0f);
    glm::vec3 high = positions.front();
    for (const glm::vec3& p : positions) high = glm::max(high, p);
    return high;
}

}  // namespace skid
