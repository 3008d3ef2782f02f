#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <vector>

namespace skid {

enum class SplineInterpolation {
    CATMULL_ROM,  // a smooth curve through every point
    LINEAR,       // straight segments between the points
};

// The curve through a list of control points, and the questions a race asks of it.
//
// A relative position TF runs from 0 at the first point to 1 at the last and is spread evenly over
// the segments: control point i sits at TF i / (count - 1), whatever the segments' lengths. A TF
// outside [0, 1] (or NaN) is taken as the nearest end. Distances are world units along the curve,
// read from an arc-length table sampled about every SAMPLE_SPACING units.
//
// Degenerate inputs have defined answers: no point gives the origin, one point gives that point,
// both with length 0 and tangent +z; two equal neighbouring points give a segment of length 0
// whose tangent is that of the nearest segment with a direction.
class SplineCurve {
public:
    // World units between arc-length samples; each segment takes between MIN_SAMPLES_PER_SEGMENT
    // and MAX_SAMPLES_PER_SEGMENT of them.
    static constexpr float SAMPLE_SPACING = 1.0f;
    static constexpr int MIN_SAMPLES_PER_SEGMENT = 4;
    static constexpr int MAX_SAMPLES_PER_SEGMENT = 1024;

    SplineCurve() = default;
    SplineCurve(std::vector<glm::vec3> points, SplineInterpolation interpolation);

    const std::vector<glm::vec3>& Points() const { return m_points; }
    size_t PointCount() const { return m_points.size(); }
    size_t SegmentCount() const { return m_segments.size(); }
    SplineInterpolation GetInterpolation() const { return m_interpolation; }

    glm::vec3 GetPoint(float tf) const;
    // Unit direction of travel.
    glm::vec3 GetTangent(float tf) const;
    // Forward along the tangent, up as close to world up as the tangent allows, so that the right
    // vector lies on the ground plane.
    glm::quat GetOrientation(float tf) const;

    // World units from the first point to the last.
    float GetLength() const { return m_cumulative.empty() ? 0.0f : m_cumulative.back(); }
    float TfToDistance(float tf) const;
    // The distance is clamped to [0, length].
    float DistanceToTf(float distance) const;
    // The TF of the point of the curve nearest to `point`.
    float GetNearestTf(const glm::vec3& point) const;
    // TF of control point `index` (clamped to the points there are).
    float ControlPointTf(size_t index) const;

private:
    // One segment as a cubic a + b t + c t^2 + d t^3 over its local t in [0, 1].
    struct Segment {
        glm::vec3 a{0.0f}, b{0.0f}, c{0.0f}, d{0.0f};
        glm::vec3 fallbackDirection{0.0f, 0.0f, 1.0f};  // where the derivative vanishes
        size_t firstSample = 0;                         // index into m_samples of t = 0
        int sampleCount = 0;                            // sample intervals over the segment
        size_t firstChunk = 0;                          // its chunks in m_chunks
        size_t chunkCount = 0;
        glm::vec3 boundsCentre{0.0f};  // a sphere around all its samples
        float boundsRadius = 0.0f;
    };
    // A run of up to CHUNK_INTERVALS sample intervals inside one segment, with a sphere around
    // them. With the segments' own spheres they let the nearest-point search skip, two levels
    // deep, the parts of the curve that are far away.
    struct Chunk {
        size_t segment = 0;
        int firstInterval = 0;  // within the segment
        int intervals = 0;
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    static constexpr int CHUNK_INTERVALS = 16;

    void BuildSegments();
    void BuildFallbackDirections();
    void BuildArcLengthTable();
    void BuildChunks();
    // Segment index and local t of a TF already clamped to [0, 1].
    void Locate(float tf, size_t& segment, float& t) const;
    glm::vec3 Evaluate(const Segment& s, float t) const;
    glm::vec3 Derivative(const Segment& s, float t) const;
    glm::vec3 SecondDerivative(const Segment& s, float t) const;
    // Nearest point of one chunk's sample polyline; improves `bestDistance2` (squared world
    // units) and the segment and local t that go with it.
    void SearchChunk(const Chunk& chunk, const glm::vec3& point, float& bestDistance2, size_t& bestSegment,
                     float& bestT) const;
    void SearchSegment(size_t segment, const glm::vec3& point, float& bestDistance2, size_t& bestSegment,
                       float& bestT) const;
    // Newton steps on the curve itself from t, kept within [low, high]; the local t it reaches.
    float RefineNearest(size_t segment, float t, float low, float high, const glm::vec3& point) const;

    std::vector<glm::vec3> m_points;
    SplineInterpolation m_interpolation = SplineInterpolation::CATMULL_ROM;
    std::vector<Segment> m_segments;
    std::vector<glm::vec3> m_samples;  // curve points of the arc-length table
    std::vector<float> m_sampleTf;     // their TFs
    std::vector<float> m_cumulative;   // world units from the start to each sample
    std::vector<Chunk> m_chunks;
};

}  // namespace skid
