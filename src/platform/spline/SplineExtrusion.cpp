/*
 * Sweeps cross-sections along a curve into one triangle mesh. ExtrudeAlongSpline places a single
 * list of rings that all modules reuse, so their surfaces line up along the curve. AppendModule
 * adds one vertex per section point at each ring and joins neighbouring rings with quads; normals
 * are computed once, after the last module.
 */
#include "platform/spline/SplineExtrusion.h"

#include "platform/math/Rotation.h"

#include <algorithm>
#include <cmath>

namespace skid {

namespace {

// A long track must not ask for more rings than a phone can hold.
constexpr int MAX_RINGS = 100000;

struct Ring {
    float tf;
    float share;  // of the curve's length covered, 0..1
    glm::vec3 position;
    glm::vec3 right;
    glm::vec3 up;
};

std::vector<Ring> PlaceRings(const SplineCurve& curve, const ExtrusionSettings& settings) {
    const float length = curve.GetLength();
    const float spacing =
        settings.ringSpacing > 0.0f && std::isfinite(settings.ringSpacing) ? settings.ringSpacing : 2.0f;
    // Rounding up keeps the gap within the wanted spacing until the cap is reached: length 45 at
    // spacing 2 gives 23 intervals, so 24 rings about 1.96 apart.
    const int intervals =
        static_cast<int>(std::clamp(std::ceil(length / spacing), 1.0f, float(MAX_RINGS - 1)));
    std::vector<Ring> rings(static_cast<size_t>(intervals) + 1);
    for (int i = 0; i <= intervals; ++i) {
        Ring& ring = rings[static_cast<size_t>(i)];
        // Shares are even in distance, not in TF. The last is exactly 1, so rounding cannot leave
        // the mesh short of the curve's end.
        ring.share = i == intervals ? 1.0f : static_cast<float>(i) / float(intervals);
        ring.tf = i == intervals ? 1.0f : curve.DistanceToTf(length * ring.share);
        ring.position = curve.GetPoint(ring.tf);
        glm::quat orientation = curve.GetOrientation(ring.tf);
        ring.right = orientation * Rotation::RIGHT;
        ring.up = orientation * Rotation::UP;
    }
    return rings;
}

void AppendModule(const ExtrusionModule& module, const std::vector<Ring>& rings, Mesh& mesh) {
    const std::vector<glm::vec2>& section = module.crossSection;
    const size_t width = section.size();
    // Earlier modules' vertices are already in the mesh, so this module's indices start after
    // them.
    const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
    for (const Ring& ring : rings) {
        const float across =
            module.scale.x *
            (module.scaleMultiplier.Empty() ? 1.0f : module.scaleMultiplier.Evaluate(ring.share));
        for (const glm::vec2& point : section)
            mesh.positions.push_back(ring.position + ring.right * (point.x * across) +
                                     ring.up * (point.y * module.scale.y));
    }
    // An open section has no edge from its last point back to its first. The subtraction would
    // wrap at width 0, which the caller's size check rules out.
    const size_t edges = module.closed ? width : width - 1;
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (size_t e = 0; e < edges; ++e) {
            // Quad corners: this ring and the next one, this point and the next one.
            const uint32_t here = base + static_cast<uint32_t>(r * width + e);
            const uint32_t side = base + static_cast<uint32_t>(r * width + (e + 1) % width);
            const uint32_t ahead = here + static_cast<uint32_t>(width);
            const uint32_t aheadSide = side + static_cast<uint32_t>(width);
            // With four section points and base 0, the first quad is 0, 4, 1 and 1, 4, 5, both
            // wound the same way.
            mesh.indices.insert(mesh.indices.end(), {here, ahead, side, side, ahead, aheadSide});
        }
    }
}

}  // namespace

float ExtrusionModule::WidthAt(float share) const {
    if (crossSection.empty()) return 0.0f;
    auto [low, high] = std::minmax_element(crossSection.begin(), crossSection.end(),
                                           [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x; });
    const float multiplier = scaleMultiplier.Empty() ? 1.0f : scaleMultiplier.Evaluate(share);
    // Points from x -4 to 4 with scale 1.5 and multiplier 0.5 give 8 * 0.75 = 6; a negative scale
    // mirrors the section but keeps its width.
    return (high->x - low->x) * std::fabs(scale.x * multiplier);
}

Mesh ExtrudeAlongSpline(const SplineCurve& curve, std::span<const ExtrusionModule> modules,
                        const ExtrusionSettings& settings) {
    Mesh mesh;
    // A length that is not finite would become the ring count.
    if (!(curve.GetLength() > 0.0f) || !std::isfinite(curve.GetLength())) return mesh;
    const std::vector<Ring> rings = PlaceRings(curve, settings);
    for (const ExtrusionModule& module : modules)
        if (module.crossSection.size() >= 2) AppendModule(module, rings, mesh);
    mesh.RecalculateNormals();
    return mesh;
}

}  // namespace skid
