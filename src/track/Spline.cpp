/*
 * Evaluates, measures and edits a chain of cubic Bezier curves. Evaluation goes through Locate,
 * which turns one parameter over the whole spline into a curve and a parameter within it, either
 * evenly by curve or by share of length. The shares sit in a table that edits only mark as stale;
 * the next reader that needs it rebuilds it. Edits work on local points, moving handles along with
 * their anchor and then restoring the joint's continuity through EnforceMode.
 */
#include "track/Spline.h"

#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QNGameplay {
namespace {

glm::vec3 BezierPoint(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                      float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * r * r * s * p1 + 3.0f * r * s * s * p2 + s * s * s * p3;
}

// The derivative by s, not by the spline's parameter; GetVelocity scales it by dsdt. At s = 0 it
// is 3 * (p1 - p0), so a handle lying on its anchor gives zero there.
glm::vec3 BezierDerivative(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3,
                           float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    const float r = 1.0f - s;
    return 3.0f * r * r * (p1 - p0) + 6.0f * r * s * (p2 - p1) + 3.0f * s * s * (p3 - p2);
}

}  // namespace

void Spline::OnCreate() {
    // Points come first, since the length table is measured from them.
    InitSpline();
    CalculateDistribution();
}

float Spline::StepFor(float accuracy) {
    // Written as a negation so that NaN also takes the coarsest step. Otherwise 100 gives 0.01,
    // while 2 would give 0.5 and is cut to 0.2.
    if (!(accuracy > 0.0f)) return 0.2f;
    return std::clamp(1.0f / accuracy, 0.001f, 0.2f);
}

Spline::CurveAt Spline::Locate(float t, bool distributed) const {
    const int n = CurveCount();
    CurveAt at;
    if (n <= 0) return at;
    // NaN would pass through the clamp and make the conversion to an integer below undefined.
    t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    if (!distributed) {
        at.dsdt = static_cast<float>(n);
        // At exactly 1 the floor below would name a curve past the last, so the end of the last
        // curve is returned directly: with 7 points, first = 3 and s = 1.
        if (t >= 1.0f) {
            at.first = ControlPointCount() - 4;
            at.s = 1.0f;
            return at;
        }
        // With 3 curves and t = 0.5, v is 1.5: curve 1, first point 3, s = 0.5. The minimum covers
        // a t just under 1 whose product rounds up to n.
        const float v = t * static_cast<float>(n);
        const int curve = std::min(static_cast<int>(std::floor(v)), n - 1);
        at.first = 3 * curve;
        at.s = v - static_cast<float>(curve);
        return at;
    }
    // By length: the curve whose share holds t, the parameter spread linearly within it. The walk
    // stops at the last curve, where rounding in the shares could otherwise carry it past the end.
    EnsureDistribution();
    float covered = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float share = m_segmentDistribution[static_cast<size_t>(i)];
        // With shares 0.25 and 0.75, t = 0.625 falls in the second curve: s = 0.375 / 0.75 = 0.5
        // and dsdt = 1 / 0.75. A curve with no share keeps s and dsdt at 0, which avoids the
        // division.
        if (t <= covered + share || i == n - 1) {
            at.first = 3 * i;
            if (share > 0.0f) {
                at.s = std::clamp((t - covered) / share, 0.0f, 1.0f);
                at.dsdt = 1.0f / share;
            }
            return at;
        }
        covered += share;
    }
    return at;
}

// Evaluates by curve parameter whatever the distributed setting says, because the length table is
// measured through this and must not depend on itself.
glm::vec3 Spline::LocalPoint(float u) const {
    if (CurveCount() <= 0) return m_points.empty() ? glm::vec3(0.0f) : m_points.front();
    const CurveAt at = Locate(u, false);
    const auto i = static_cast<size_t>(at.first);
    return BezierPoint(m_points[i], m_points[i + 1], m_points[i + 2], m_points[i + 3], at.s);
}

glm::vec3 Spline::GetPoint(float t) const {
    glm::vec3 point(0.0f);
    if (CurveCount() > 0) {
        const CurveAt at = Locate(t, m_distributedEvaluation);
        const auto i = static_cast<size_t>(at.first);
        point = BezierPoint(m_points[i], m_points[i + 1], m_points[i + 2], m_points[i + 3], at.s);
    } else if (!m_points.empty()) {
        point = m_points.front();
    }
    return m_isInWorldSpace ? GetTransform().TransformPoint(point) : point;
}

glm::vec3 Spline::GetVelocity(float t) const {
    if (CurveCount() <= 0) return glm::vec3(0.0f);
    const CurveAt at = Locate(t, m_distributedEvaluation);
    const auto i = static_cast<size_t>(at.first);
    // Chain rule: the derivative within the curve times the rate at which s runs with t. With even
    // evaluation over 3 curves that rate is 3.
    const glm::vec3 local =
        BezierDerivative(m_points[i], m_points[i + 1], m_points[i + 2], m_points[i + 3], at.s) * at.dsdt;
    // A direction: the transform's turn and scale, never its position.
    return m_isInWorldSpace ? glm::mat3(GetTransform().LocalToWorldMatrix()) * local : local;
}

float Spline::GetLengthApproximately(float startNormalizedT, float endNormalizedT, float accuracy) const {
    const float from = std::max(std::min(startNormalizedT, endNormalizedT), 0.0f);
    const float to = std::min(std::max(startNormalizedT, endNormalizedT), 1.0f);
    if (!(to > from) || CurveCount() <= 0) return 0.0f;
    // The step scales with the range, so a short range gets as many samples as the whole spline:
    // from 0.25 to 0.75 at accuracy 100 it is 0.005.
    const float step = StepFor(accuracy) * (to - from);
    float length = 0.0f;
    glm::vec3 last = LocalPoint(from);
    // Counted steps, not a running sum, so the samples do not drift.
    for (int k = 1;; ++k) {
        const float t = from + static_cast<float>(k) * step;
        if (!(t < to)) break;
        const glm::vec3 next = LocalPoint(t);
        length += glm::distance(last, next);
        last = next;
    }
    return length + glm::distance(last, LocalPoint(to));
}

void Spline::CalculateDistribution() {
    m_distributionDirty = true;
    EnsureDistribution();
}

// Runs from const readers too, hence the mutable table and flag. Any edit of the points must set
// the flag, or distributed evaluation keeps using the old lengths.
void Spline::EnsureDistribution() const {
    if (!m_distributionDirty) return;
    m_distributionDirty = false;
    const int n = CurveCount();
    m_segmentDistribution.assign(static_cast<size_t>(std::max(n, 0)), 0.0f);
    if (n <= 0) return;
    const float total = GetLengthApproximately(0.0f, 1.0f, DISTRIBUTION_ACCURACY);
    for (int i = 0; i < n; ++i) {
        // Every curve covers an equal 1/n of the curve parameter, so these bounds enclose exactly
        // curve i.
        const float a = static_cast<float>(i) / static_cast<float>(n);
        const float b = static_cast<float>(i + 1) / static_cast<float>(n);
        // A spline of no length at all is spread evenly over its curves.
        m_segmentDistribution[static_cast<size_t>(i)] =
            total > 0.0f ? GetLengthApproximately(a, b, DISTRIBUTION_ACCURACY) / total
                         : 1.0f / static_cast<float>(n);
    }
}

const std::vector<float>& Spline::GetSegmentDistribution() const {
    EnsureDistribution();
    return m_segmentDistribution;
}

// Samples from 0 up to, but not including, 1. The parameter returned follows the current
// evaluation mode, so it leads back to the same point only while that mode is unchanged. The point
// itself is in world space even when GetPoint returns local ones.
glm::vec3 Spline::FindClosestPoint(const glm::vec3& worldPos, float& normalizedT, float accuracy) const {
    normalizedT = -1.0f;
    glm::vec3 closest(0.0f);
    if (m_points.empty()) return closest;
    const float step = StepFor(accuracy);
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0;; ++i) {
        const float t = static_cast<float>(i) * step;
        if (!(t < 1.0f)) break;
        // Compared in world space whatever space the points are kept in.
        const glm::vec3 point = GetPoint(t);
        const glm::vec3 world = m_isInWorldSpace ? point : GetTransform().TransformPoint(point);
        const glm::vec3 d = world - worldPos;
        const float squared = glm::dot(d, d);
        // A strict comparison keeps the earliest of equally near samples.
        if (squared < best) {
            best = squared;
            closest = world;
            normalizedT = t;
        }
    }
    return closest;
}

glm::vec3 Spline::GetControlPoint(int index) const {
    if (!IsValidIndex(index)) return glm::vec3(0.0f);
    const glm::vec3& point = m_points[static_cast<size_t>(index)];
    return m_isInWorldSpace ? GetTransform().TransformPoint(point) : point;
}

void Spline::SetControlPoint(int index, const glm::vec3& given) {
    if (!IsValidIndex(index)) return;
    const glm::vec3 point = m_isInWorldSpace ? GetTransform().InverseTransformPoint(given) : given;
    const int count = ControlPointCount();
    auto at = [this](int i) -> glm::vec3& { return m_points[static_cast<size_t>(i)]; };
    if (index % 3 == 0) {
        // Taken before the anchor is overwritten: both neighbouring handles move by the same
        // amount, so the tangents at the joint keep their shape.
        const glm::vec3 delta = point - at(index);
        // In a loop the first and last anchors are one joint stored twice. With 7 points, moving
        // point 0 also shifts handles 1 and 5 and places point 6 on it.
        if (m_loop && count >= 4) {
            if (index == 0) {
                at(1) += delta;
                at(count - 2) += delta;
                at(count - 1) = point;
            } else if (index == count - 1) {
                at(0) = point;
                at(1) += delta;
                at(index - 1) += delta;
            } else {
                at(index - 1) += delta;
                at(index + 1) += delta;
            }
        } else {
            if (index > 0) at(index - 1) += delta;
            if (index + 1 < count) at(index + 1) += delta;
        }
    }
    at(index) = point;
    EnforceMode(index);
    MarkChanged();
}

Spline::BezierControlPointMode Spline::GetControlPointMode(int index) const {
    // Groups each anchor with the handles on both sides: indices 2, 3 and 4 all give joint 1.
    const auto anchor = static_cast<size_t>((index + 1) / 3);
    if (!IsValidIndex(index) || anchor >= m_modes.size()) return BezierControlPointMode::Free;
    return m_modes[anchor];
}

void Spline::SetControlPointMode(int index, BezierControlPointMode mode) {
    const int anchor = (index + 1) / 3;
    if (!IsValidIndex(index) || anchor >= static_cast<int>(m_modes.size())) return;
    m_modes[static_cast<size_t>(anchor)] = mode;
    if (m_loop) {
        const int last = static_cast<int>(m_modes.size()) - 1;
        if (anchor == 0)
            m_modes[static_cast<size_t>(last)] = mode;
        else if (anchor == last)
            m_modes.front() = mode;
    }
    EnforceMode(index);
    MarkChanged();
}

// Keeps one handle of the joint and recomputes the opposite one. The handle just edited is the one
// kept; for an anchor it is the handle before it. In a loop the neighbours wrap past the doubled
// end point, to count - 2 or to 1. The end joints of an open spline have a single handle, so there
// is nothing to match.
void Spline::EnforceMode(int index) {
    const int anchor = (index + 1) / 3;
    const int modeCount = static_cast<int>(m_modes.size());
    if (anchor >= modeCount) return;
    const BezierControlPointMode mode = m_modes[static_cast<size_t>(anchor)];
    if (mode == BezierControlPointMode::Free || (!m_loop && (anchor == 0 || anchor == modeCount - 1))) return;
    const int count = ControlPointCount();
    const int middle = anchor * 3;
    int fixed = 0;
    int enforced = 0;
    if (index <= middle) {
        fixed = middle - 1 < 0 ? count - 2 : middle - 1;
        enforced = middle + 1 >= count ? 1 : middle + 1;
    } else {
        fixed = middle + 1 >= count ? 1 : middle + 1;
        enforced = middle - 1 < 0 ? count - 2 : middle - 1;
    }
    const glm::vec3 centre = m_points[static_cast<size_t>(middle)];
    // With the centre at 0 and the kept handle at x = -2, mirroring puts the other at x = 2.
    // Aligned keeps the other's own distance, so one that was 5 away lands at x = 5.
    glm::vec3 tangent = centre - m_points[static_cast<size_t>(fixed)];
    if (mode == BezierControlPointMode::Aligned) {
        const float length = glm::length(tangent);
        // A handle on its anchor gives no direction to align with: the other stays where it is.
        if (!(length > 0.0f)) return;
        tangent *= glm::distance(centre, m_points[static_cast<size_t>(enforced)]) / length;
    }
    m_points[static_cast<size_t>(enforced)] = centre + tangent;
}

void Spline::AddPointAtIndex(int k) {
    // Anchor 3k must exist: k names the curve k - 1 that is split.
    if (k < 1 || 3 * k > ControlPointCount() - 1) return;
    const glm::vec3 anchor =
        (m_points[static_cast<size_t>(3 * k - 3)] + m_points[static_cast<size_t>(3 * k)]) * 0.5f;
    const glm::vec3 x(1.0f, 0.0f, 0.0f);
    const glm::vec3 inserted[] = {anchor - x, anchor, anchor + x};
    // Inserting before the split curve's second handle leaves each old handle beside its own
    // anchor. For 4 points and k = 1 the new points become 2, 3 and 4, and the old 2 and 3 become
    // 5 and 6.
    m_points.insert(m_points.begin() + (3 * k - 1), std::begin(inserted), std::end(inserted));
    // The new anchor's mode goes in its own place (k), so every later anchor keeps its own; it takes
    // the mode of the anchor before it.
    m_modes.insert(m_modes.begin() + k, m_modes[static_cast<size_t>(k - 1)]);
    EnforceMode(3 * k);
    if (m_loop) {
        m_points.back() = m_points.front();
        m_modes.back() = m_modes.front();
        EnforceMode(0);
    }
    MarkChanged();
}

void Spline::SetLoop(bool loop) {
    m_loop = loop;
    if (loop && !m_points.empty() && !m_modes.empty()) {
        m_modes.back() = m_modes.front();
        // Setting the first anchor to its own position looks idle, but with the loop flag already
        // set it pulls the last anchor onto it and enforces the joint's mode.
        SetControlPoint(0, GetControlPoint(0));
    }
    MarkChanged();
}

void Spline::Reset() {
    m_points = {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}};
    m_modes = {BezierControlPointMode::Free, BezierControlPointMode::Free};
    MarkChanged();
}

void Spline::InitSpline() {
    // Points supplied before creation are kept; only an empty spline gets the default curve.
    if (m_points.empty()) Reset();
}

bool Spline::SetPoints(std::vector<glm::vec3> points, std::vector<BezierControlPointMode> modes) {
    // Two curves need 7 points and 3 modes. Handles are stored as given, without enforcing the
    // modes on them.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0 || modes.size() != (points.size() - 1) / 3 + 1)
        return false;
    m_points = std::move(points);
    m_modes = std::move(modes);
    MarkChanged();
    return true;
}

}  // namespace QNGameplay
