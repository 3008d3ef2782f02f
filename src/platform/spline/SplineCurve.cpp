#include "platform/spline/SplineCurve.h"

#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skid {

namespace {

// Below this many world units per unit of local t a derivative gives no usable direction.
constexpr float MIN_DERIVATIVE = 1e-5f;
// Neighbouring points closer than this (world units) are the same point: the segment between them
// has no length, rather than the small loop Catmull-Rom would draw there.
constexpr float SAME_POINT = 1e-6f;
constexpr int NEWTON_STEPS = 8;

float CleanTf(float tf) {
    return std::isnan(tf) ? 0.0f : Mathf::Clamp01(tf);
}

}  // namespace

SplineCurve::SplineCurve(std::vector<glm::vec3> points, SplineInterpolation interpolation)
    : m_points(std::move(points)), m_interpolation(interpolation) {
    BuildSegments();
    BuildFallbackDirections();
    BuildArcLengthTable();
    BuildChunks();
}

void SplineCurve::BuildSegments() {
    const size_t n = m_points.size();
    if (n < 2) return;
    m_segments.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const glm::vec3& p1 = m_points[i];
        const glm::vec3& p2 = m_points[i + 1];
        Segment& s = m_segments[i];
        s.a = p1;
        if (m_interpolation == SplineInterpolation::LINEAR || glm::length(p2 - p1) < SAME_POINT) {
            s.b = p2 - p1;
            continue;
        }
        // The ends continue in a straight line: the missing neighbour is the mirror image of the
        // point beyond the end.
        glm::vec3 p0 = i > 0 ? m_points[i - 1] : 2.0f * p1 - p2;
        glm::vec3 p3 = i + 2 < n ? m_points[i + 2] : 2.0f * p2 - p1;
        s.b = 0.5f * (p2 - p0);
        s.c = 0.5f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3);
        s.d = 0.5f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3);
    }
}

void SplineCurve::BuildFallbackDirections() {
    // A segment without a direction of its own borrows the next one's, else the previous one's.
    std::vector<glm::vec3> chord(m_segments.size());
    for (size_t i = 0; i < m_segments.size(); ++i)
        chord[i] = Mathf::SafeNormalize(m_points[i + 1] - m_points[i]);
    glm::vec3 carry(0.0f);
    for (size_t i = m_segments.size(); i-- > 0;) {
        if (glm::length(chord[i]) > 0.0f) carry = chord[i];
        m_segments[i].fallbackDirection = carry;
    }
    carry = Rotation::FORWARD;
    for (Segment& s : m_segments) {
        if (glm::length(s.fallbackDirection) > 0.0f)
            carry = s.fallbackDirection;
        else
            s.fallbackDirection = carry;
    }
}

void SplineCurve::BuildArcLengthTable() {
    if (m_segments.empty()) return;
    const float segmentCount = static_cast<float>(m_segments.size());
    for (size_t index = 0; index < m_segments.size(); ++index) {
        Segment& s = m_segments[index];
        // A rough length from a few chords decides how finely to sample.
        float rough = 0.0f;
        glm::vec3 previous = Evaluate(s, 0.0f);
        for (int k = 1; k <= 8; ++k) {
            glm::vec3 next = Evaluate(s, static_cast<float>(k) / 8.0f);
            rough += glm::length(next - previous);
            previous = next;
        }
        const float wanted = std::ceil(rough / SAMPLE_SPACING);
        // NaN passes a clamp untouched and casts to INT_MIN: a length that is not finite gives the
        // fewest samples, and the curve is dropped below.
        s.sampleCount = std::isfinite(wanted)
                            ? static_cast<int>(std::clamp(wanted, static_cast<float>(MIN_SAMPLES_PER_SEGMENT),
                                                          static_cast<float>(MAX_SAMPLES_PER_SEGMENT)))
                            : MIN_SAMPLES_PER_SEGMENT;
        s.firstSample = m_samples.size();
        for (int k = 0; k < s.sampleCount; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(s.sampleCount);
            m_samples.push_back(Evaluate(s, t));
            m_sampleTf.push_back((static_cast<float>(index) + t) / segmentCount);
        }
    }
    m_samples.push_back(m_points.back());
    m_sampleTf.push_back(1.0f);

    m_cumulative.resize(m_samples.size());
    m_cumulative[0] = 0.0f;
    for (size_t i = 1; i < m_samples.size(); ++i)
        m_cumulative[i] = m_cumulative[i - 1] + glm::length(m_samples[i] - m_samples[i - 1]);
    if (!std::isfinite(m_cumulative.back())) {
        // Points so far apart that their distances overflow a float: no length, no count, no
        // nearest point can be trusted. The curve keeps its first point and has no length.
        Log::Error("spline: {} points span more than a float can measure; the curve has no length",
                   m_points.size());
        m_segments.clear();
        m_samples.clear();
        m_sampleTf.clear();
        m_cumulative.clear();
    }
}

namespace {
// The centre of the box around the points and the radius of the sphere there that holds them.
void Enclose(const glm::vec3* points, size_t count, glm::vec3& centre, float& radius) {
    glm::vec3 low = points[0], high = points[0];
    for (size_t i = 1; i < count; ++i) {
        low = glm::min(low, points[i]);
        high = glm::max(high, points[i]);
    }
    centre = 0.5f * (low + high);
    radius = 0.0f;
    for (size_t i = 0; i < count; ++i) radius = std::max(radius, glm::length(points[i] - centre));
}
}  // namespace

void SplineCurve::BuildChunks() {
    for (size_t index = 0; index < m_segments.size(); ++index) {
        Segment& s = m_segments[index];
        Enclose(&m_samples[s.firstSample], static_cast<size_t>(s.sampleCount) + 1, s.boundsCentre,
                s.boundsRadius);
        s.firstChunk = m_chunks.size();
        for (int first = 0; first < s.sampleCount; first += CHUNK_INTERVALS) {
            Chunk chunk;
            chunk.segment = index;
            chunk.firstInterval = first;
            chunk.intervals = std::min(CHUNK_INTERVALS, s.sampleCount - first);
            const size_t begin = s.firstSample + static_cast<size_t>(first);
            Enclose(&m_samples[begin], static_cast<size_t>(chunk.intervals) + 1, chunk.centre, chunk.radius);
            m_chunks.push_back(chunk);
        }
        s.chunkCount = m_chunks.size() - s.firstChunk;
    }
}

void SplineCurve::Locate(float tf, size_t& segment, float& t) const {
    const float scaled = tf * static_cast<float>(m_segments.size());
    segment = std::min(static_cast<size_t>(scaled), m_segments.size() - 1);
    t = Mathf::Clamp01(scaled - static_cast<float>(segment));
}

glm::vec3 SplineCurve::Evaluate(const Segment& s, float t) const {
    return s.a + t * (s.b + t * (s.c + t * s.d));
}

glm::vec3 SplineCurve::Derivative(const Segment& s, float t) const {
    return s.b + t * (2.0f * s.c + t * 3.0f * s.d);
}

glm::vec3 SplineCurve::SecondDerivative(const Segment& s, float t) const {
    return 2.0f * s.c + 6.0f * t * s.d;
}

glm::vec3 SplineCurve::GetPoint(float tf) const {
    if (m_points.empty()) return glm::vec3(0.0f);
    if (m_segments.empty()) return m_points.front();
    size_t segment;
    float t;
    Locate(CleanTf(tf), segment, t);
    return Evaluate(m_segments[segment], t);
}

glm::vec3 SplineCurve::GetTangent(float tf) const {
    if (m_segments.empty()) return Rotation::FORWARD;
    size_t segment;
    float t;
    Locate(CleanTf(tf), segment, t);
    const Segment& s = m_segments[segment];
    glm::vec3 derivative = Derivative(s, t);
    float length = glm::length(derivative);
    return length > MIN_DERIVATIVE ? derivative / length : s.fallbackDirection;
}

glm::quat SplineCurve::GetOrientation(float tf) const {
    return Rotation::LookRotation(GetTangent(tf), Rotation::UP);
}

float SplineCurve::TfToDistance(float tf) const {
    if (m_segments.empty()) return 0.0f;
    size_t segment;
    float t;
    Locate(CleanTf(tf), segment, t);
    const Segment& s = m_segments[segment];
    const float scaled = t * static_cast<float>(s.sampleCount);
    const int step = std::min(static_cast<int>(scaled), s.sampleCount - 1);
    const float u = scaled - static_cast<float>(step);
    const size_t i = s.firstSample + static_cast<size_t>(step);
    return m_cumulative[i] + (m_cumulative[i + 1] - m_cumulative[i]) * u;
}

float SplineCurve::DistanceToTf(float distance) const {
    const float length = GetLength();
    if (m_segments.empty() || !(length > 0.0f)) return 0.0f;
    if (std::isnan(distance)) distance = 0.0f;
    distance = std::clamp(distance, 0.0f, length);
    auto above = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), distance);
    size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(above - m_cumulative.begin() - 1, 0));
    i = std::min(i, m_cumulative.size() - 2);
    const float span = m_cumulative[i + 1] - m_cumulative[i];
    const float u = span > 0.0f ? (distance - m_cumulative[i]) / span : 0.0f;
    return Mathf::Clamp01(m_sampleTf[i] + (m_sampleTf[i + 1] - m_sampleTf[i]) * u);
}

float SplineCurve::ControlPointTf(size_t index) const {
    if (m_points.size() < 2) return 0.0f;
    const size_t last = m_points.size() - 1;
    return static_cast<float>(std::min(index, last)) / static_cast<float>(last);
}

void SplineCurve::SearchChunk(const Chunk& chunk, const glm::vec3& point, float& bestDistance2,
                              size_t& bestSegment, float& bestT) const {
    const Segment& s = m_segments[chunk.segment];
    const float intervals = static_cast<float>(s.sampleCount);
    for (int k = chunk.firstInterval; k < chunk.firstInterval + chunk.intervals; ++k) {
        const size_t i = s.firstSample + static_cast<size_t>(k);
        const glm::vec3& a = m_samples[i];
        const glm::vec3 ab = m_samples[i + 1] - a;
        const float length2 = glm::dot(ab, ab);
        const float u = length2 > 0.0f ? Mathf::Clamp01(glm::dot(point - a, ab) / length2) : 0.0f;
        const glm::vec3 offset = point - (a + ab * u);
        const float distance2 = glm::dot(offset, offset);
        if (distance2 < bestDistance2) {
            bestDistance2 = distance2;
            bestSegment = chunk.segment;
            bestT = (static_cast<float>(k) + u) / intervals;
        }
    }
}

float SplineCurve::RefineNearest(size_t segment, float t, float low, float high,
                                 const glm::vec3& point) const {
    // Newton's method on f(t) = (C(t) - p) . C'(t), whose zero is where the curve is nearest; a step
    // is kept only when it brings the curve closer, so the answer never gets worse than the start.
    const Segment& s = m_segments[segment];
    glm::vec3 offset = Evaluate(s, t) - point;
    float best = glm::dot(offset, offset);
    for (int step = 0; step < NEWTON_STEPS; ++step) {
        const glm::vec3 d1 = Derivative(s, t);
        const float slope = glm::dot(offset, d1);
        const float curvature = glm::dot(d1, d1) + glm::dot(offset, SecondDerivative(s, t));
        if (!(curvature > 0.0f)) break;
        const float next = std::clamp(t - slope / curvature, low, high);
        const glm::vec3 nextOffset = Evaluate(s, next) - point;
        const float distance2 = glm::dot(nextOffset, nextOffset);
        if (!(distance2 < best)) break;
        const bool settled = std::fabs(next - t) < 1e-7f;
        best = distance2;
        t = next;
        offset = nextOffset;
        if (settled) break;
    }
    return t;
}

namespace {
// How near anything inside the sphere can be to the point (world units).
float LowerBound(const glm::vec3& point, const glm::vec3& centre, float radius) {
    return std::max(0.0f, glm::length(point - centre) - radius);
}
}  // namespace

void SplineCurve::SearchSegment(size_t segment, const glm::vec3& point, float& bestDistance2,
                                size_t& bestSegment, float& bestT) const {
    const Segment& s = m_segments[segment];
    for (size_t i = s.firstChunk; i < s.firstChunk + s.chunkCount; ++i) {
        const Chunk& chunk = m_chunks[i];
        const float bound = LowerBound(point, chunk.centre, chunk.radius);
        if (bound * bound < bestDistance2) SearchChunk(chunk, point, bestDistance2, bestSegment, bestT);
    }
}

float SplineCurve::GetNearestTf(const glm::vec3& point) const {
    if (m_chunks.empty()) return 0.0f;
    // Coarse: the nearest point of the sample polyline. The segment whose sphere is nearest goes
    // first, so that most others, and most chunks within them, are skipped by their spheres.
    size_t first = 0;
    float firstBound = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const float bound = LowerBound(point, m_segments[i].boundsCentre, m_segments[i].boundsRadius);
        if (bound < firstBound) {
            firstBound = bound;
            first = i;
        }
    }
    float best = std::numeric_limits<float>::max();
    size_t segment = 0;
    float t = 0.0f;
    SearchSegment(first, point, best, segment, t);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (i == first) continue;
        const float bound = LowerBound(point, m_segments[i].boundsCentre, m_segments[i].boundsRadius);
        if (bound * bound < best) SearchSegment(i, point, best, segment, t);
    }

    const float segmentCount = static_cast<float>(m_segments.size());
    if (m_interpolation == SplineInterpolation::LINEAR)
        return (static_cast<float>(segment) + t) / segmentCount;

    // Fine: on the curve itself, within a sample interval of the coarse answer, and across into the
    // neighbouring segment when that answer lies on a segment's end.
    const float window = 1.0f / static_cast<float>(m_segments[segment].sampleCount);
    float refined = RefineNearest(segment, t, std::max(0.0f, t - window), std::min(1.0f, t + window), point);
    float bestTf = (static_cast<float>(segment) + refined) / segmentCount;
    auto distanceAt = [&](float tf) { return glm::length(GetPoint(tf) - point); };
    if (refined <= 0.0f && segment > 0) {
        const size_t before = segment - 1;
        const float w = 1.0f / static_cast<float>(m_segments[before].sampleCount);
        float other =
            (static_cast<float>(before) + RefineNearest(before, 1.0f, 1.0f - w, 1.0f, point)) / segmentCount;
        if (distanceAt(other) < distanceAt(bestTf)) bestTf = other;
    } else if (refined >= 1.0f && segment + 1 < m_segments.size()) {
        const size_t after = segment + 1;
        const float w = 1.0f / static_cast<float>(m_segments[after].sampleCount);
        float other = (static_cast<float>(after) + RefineNearest(after, 0.0f, 0.0f, w, point)) / segmentCount;
        if (distanceAt(other) < distanceAt(bestTf)) bestTf = other;
    }
    return Mathf::Clamp01(bestTf);
}

}  // namespace skid
