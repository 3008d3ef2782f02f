#pragma once

#include "platform/render/Mesh.h"

#include <glm/vec3.hpp>

#include <memory>

namespace QNScenes {

// The simple solids the track's furniture is drawn with, in the owning object's space, each face
// with its own vertices so the edges stay hard.
class TrackMeshes {
public:
    static std::shared_ptr<const skid::Mesh> Box(const glm::vec3& size, const glm::vec3& centre);
    // Upright, standing on y = 0, with its sides split into `sides` flat faces.
    static std::shared_ptr<const skid::Mesh> Cylinder(float radius, float height, int sides);
    static std::shared_ptr<const skid::Mesh> Cone(float radius, float height, int sides);
    // A ramp rising along +z from height 0 at z = 0 to `height` at z = `length`, centred on x.
    static std::shared_ptr<const skid::Mesh> Wedge(float width, float height, float length);

    // A kicker ramp of the same footprint, drawn in `segments` flat bands along +z whose slope
    // grows from level at z = 0 to twice the mean at the lip, so the light shades each band apart,
    // with sides that lean in by RAMP_SIDE_LEAN metres per metre of height. The top comes in two
    // meshes, the even bands and the odd ones, for a two-colour stripe.
    static constexpr float RAMP_SIDE_LEAN = 0.6f;
    struct RampShape {
        std::shared_ptr<const skid::Mesh> evenBands;
        std::shared_ptr<const skid::Mesh> oddBands;
        std::shared_ptr<const skid::Mesh> frame;  // the two sides and the lip's face
    };
    static RampShape Ramp(float width, float height, float length, int segments);
    // The ramp's height at `z` along it (0 at the foot, `height` at `length`).
    static float RampHeight(float height, float length, float z);
};

}  // namespace QNScenes
