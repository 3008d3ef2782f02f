/*
 * Generates the track's simple shapes as triangle meshes: boxes, cylinders, cones, wedges and
 * curved ramps. Each shape lists its flat faces to Face, which appends corners and triangles, and
 * then goes through Finished, which computes the normals and makes the mesh shared and immutable.
 * Corner order decides which side of a face is its front, so it must be kept when a face is
 * edited.
 */
#include "scenes/TrackMeshes.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace QNScenes {
namespace {

constexpr float TWO_PI = 6.28318531f;

// Adds a flat polygon (convex, corners listed counter-clockwise seen from its front) as a fan.
void Face(skid::Mesh& mesh, std::initializer_list<glm::vec3> corners) {
    // Each face adds its own corners and shares none with its neighbours, so normals aren't
    // blended across edges and the shapes stay sharply faceted.
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    for (const glm::vec3& corner : corners) mesh.positions.push_back(corner);
    const uint32_t count = static_cast<uint32_t>(corners.size());
    // The triangles all start at the first corner: four corners give (0, 1, 2) and (0, 2, 3).
    // Writing i + 1 < count avoids the unsigned wrap that count - 1 would give for an empty list.
    for (uint32_t i = 1; i + 1 < count; ++i)
        mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
}

std::shared_ptr<const skid::Mesh> Finished(skid::Mesh mesh) {
    mesh.RecalculateNormals();
    return std::make_shared<const skid::Mesh>(std::move(mesh));
}

// Step 0 lies on +z and the steps turn towards +x, which is counter-clockwise seen from above. The
// callers' corner orders rely on this direction.
glm::vec3 Around(float radius, float y, int step, int sides) {
    const float angle = TWO_PI * static_cast<float>(step) / static_cast<float>(sides);
    return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

}  // namespace

std::shared_ptr<const skid::Mesh> TrackMeshes::Box(const glm::vec3& size, const glm::vec3& centre) {
    const glm::vec3 h = size * 0.5f;
    // Turns corner signs into a point: -1 and 1 pick the two ends of each axis around the centre.
    auto p = [&](float x, float y, float z) { return centre + glm::vec3(x * h.x, y * h.y, z * h.z); };
    skid::Mesh mesh;
    Face(mesh, {p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1)});      // top
    Face(mesh, {p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1)});  // bottom
    Face(mesh, {p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1)});      // front (+z)
    Face(mesh, {p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1)});  // back
    Face(mesh, {p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1)});      // right (+x)
    Face(mesh, {p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1)});  // left
    return Finished(std::move(mesh));
}

// Stands on y = 0 and is not centred on its height. Each side adds a wall, a slice of the top and
// a slice of the bottom; the bottom lists its rim backwards so that it faces down.
std::shared_ptr<const skid::Mesh> TrackMeshes::Cylinder(float radius, float height, int sides) {
    skid::Mesh mesh;
    for (int i = 0; i < sides; ++i) {
        Face(mesh, {Around(radius, 0, i, sides), Around(radius, 0, i + 1, sides),
                    Around(radius, height, i + 1, sides), Around(radius, height, i, sides)});
        Face(mesh, {glm::vec3(0, height, 0), Around(radius, height, i, sides),
                    Around(radius, height, i + 1, sides)});
        Face(mesh, {glm::vec3(0, 0, 0), Around(radius, 0, i + 1, sides), Around(radius, 0, i, sides)});
    }
    return Finished(std::move(mesh));
}

std::shared_ptr<const skid::Mesh> TrackMeshes::Cone(float radius, float height, int sides) {
    skid::Mesh mesh;
    for (int i = 0; i < sides; ++i) {
        Face(mesh, {Around(radius, 0, i, sides), Around(radius, 0, i + 1, sides), glm::vec3(0, height, 0)});
        Face(mesh, {glm::vec3(0, 0, 0), Around(radius, 0, i + 1, sides), Around(radius, 0, i, sides)});
    }
    return Finished(std::move(mesh));
}

// Rises from the ground at z = 0 to full height at z = length, centred on x.
std::shared_ptr<const skid::Mesh> TrackMeshes::Wedge(float width, float height, float length) {
    const float x = width * 0.5f;
    skid::Mesh mesh;
    Face(mesh, {{-x, 0, 0}, {-x, height, length}, {x, height, length}, {x, 0, 0}});            // the slope
    Face(mesh, {{-x, 0, 0}, {x, 0, 0}, {x, 0, length}, {-x, 0, length}});                      // underside
    Face(mesh, {{-x, 0, length}, {x, 0, length}, {x, height, length}, {-x, height, length}});  // far end
    Face(mesh, {{x, 0, 0}, {x, height, length}, {x, 0, length}});                              // right side
    Face(mesh, {{-x, 0, 0}, {-x, 0, length}, {-x, height, length}});                           // left side
    return Finished(std::move(mesh));
}

// The height grows with the square of the distance, so the ramp starts level with the road and
// steepens. With height 2 and length 10, z = 5 gives 2 * 0.5 * 0.5 = 0.5. Beyond either end z is
// clamped, and a length that isn't positive gives the full height and avoids the division.
float TrackMeshes::RampHeight(float height, float length, float z) {
    if (!(length > 0.0f)) return height;
    const float along = std::clamp(z / length, 0.0f, 1.0f);
    return height * along * along;
}

TrackMeshes::RampShape TrackMeshes::Ramp(float width, float height, float length, int segments) {
    segments = std::max(segments, 1);
    const float x = width * 0.5f;
    auto z = [&](int i) { return length * static_cast<float>(i) / static_cast<float>(segments); };
    auto y = [&](int i) { return RampHeight(height, length, z(i)); };
    // The sides lean in as the ramp rises, so the camera behind it sees them and their shading.
    auto top = [&](int i) { return x - y(i) * RAMP_SIDE_LEAN; };
    // Surface strips alternate between two meshes so that they can be drawn in different colours.
    // With one segment the second mesh is empty.
    skid::Mesh bands[2];
    skid::Mesh frame;
    for (int i = 0; i < segments; ++i) {
        const int j = i + 1;
        Face(bands[i % 2],
             {{-top(i), y(i), z(i)}, {-top(j), y(j), z(j)}, {top(j), y(j), z(j)}, {top(i), y(i), z(i)}});
        // At height 0 the top edge has no lean, so top(i) equals x and a four-cornered side would
        // list the same point twice.
        if (y(i) > 0.0f) {
            Face(frame, {{x, 0, z(i)}, {top(i), y(i), z(i)}, {top(j), y(j), z(j)}, {x, 0, z(j)}});
            Face(frame, {{-x, 0, z(i)}, {-x, 0, z(j)}, {-top(j), y(j), z(j)}, {-top(i), y(i), z(i)}});
        } else {  // the foot, level with the road: a triangle, with no corner twice
            Face(frame, {{x, 0, z(i)}, {top(j), y(j), z(j)}, {x, 0, z(j)}});
            Face(frame, {{-x, 0, z(i)}, {-x, 0, z(j)}, {-top(j), y(j), z(j)}});
        }
    }
    // Closes the high end with an upright face, narrower at the top because of the lean.
    Face(
        frame,
        {{-x, 0, length}, {x, 0, length}, {top(segments), height, length}, {-top(segments), height, length}});
    return {Finished(std::move(bands[0])), Finished(std::move(bands[1])), Finished(std::move(frame))};
}

}  // namespace QNScenes
