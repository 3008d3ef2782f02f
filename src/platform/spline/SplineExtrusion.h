#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/render/Mesh.h"
#include "platform/spline/SplineCurve.h"

#include <glm/glm.hpp>

#include <span>
#include <vector>

namespace skid {

// One part of an extruded surface (the road, a kerb, a barrier): a cross-section swept along the
// spline.
//
// The cross-section is a list of points (x across to the right, y up) in units of width: a flat
// road one unit wide is {-0.5, 0}, {0.5, 0}. Walking from one point to the next, the front side
// of the surface lies to the left (counter-clockwise), so a flat road listed left to right faces
// up and a closed outline listed clockwise faces outwards. A point listed twice in a row makes a
// hard edge.
struct ExtrusionModule {
    std::vector<glm::vec2> crossSection;
    bool closed = false;  // joins the last point back to the first
    // World units per cross-section unit, across (x) and up (y).
    glm::vec2 scale{1.0f, 1.0f};
    // Multiplies the width (x only) along the spline, keyed by the share of the spline's length
    // covered (0 at the start, 1 at the end, not TF); an empty curve is 1 everywhere.
    AnimationCurve scaleMultiplier;

    // World units across at a share of the length, from the leftmost to the rightmost point.
    float WidthAt(float share) const;
};

struct ExtrusionSettings {
    // World units along the spline between rings of vertices.
    float ringSpacing = 2.0f;
};

// Sweeps every module along the curve into one mesh: rings evenly spaced by distance from the
// first point to the last, each ring the module's cross-section placed on the curve's
// orientation there (its right and up). Positions and normals are in the curve's space. A curve
// without length, or a module with fewer than two points, adds nothing.
Mesh ExtrudeAlongSpline(const SplineCurve& curve, std::span<const ExtrusionModule> modules,
                        const ExtrusionSettings& settings = {});

}  // namespace skid
