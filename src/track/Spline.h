#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace QNGameplay {

// A chain of cubic Bezier curves sharing their end points, with a continuity mode per joint. It
// carries the paths that patterned hazards follow; the race track has a spline of its own.
//
// Points 0, 3, 6, ... are anchors; the two points between two anchors are that curve's handles. The
// points are stored in the object's local space; with world space set they are given and returned
// through the object's transform.
class Spline final : public skid::Component {
public:
    enum class BezierControlPointMode : int32_t { Free = 0, Aligned = 1, Mirrored = 2 };
    // Sampling accuracy (samples per unit of parameter) of the arc-length table.
    static constexpr float DISTRIBUTION_ACCURACY = 100.0f;

    void OnCreate() override;

    int ControlPointCount() const { return static_cast<int>(m_points.size()); }
    int CurveCount() const { return m_points.empty() ? 0 : (ControlPointCount() - 1) / 3; }

    // The point at t in [0, 1] (clamped): by curve parameter, or by fraction of the length with
    // distributed evaluation; in world space when the spline is.
    glm::vec3 GetPoint(float t) const;
    // The derivative of GetPoint by t, in the same mapping and space.
    glm::vec3 GetVelocity(float t) const;
    // Length between two curve parameters, in local units, from straight steps of 1/accuracy.
    float GetLengthApproximately(float startNormalizedT, float endNormalizedT, float accuracy) const;
    // The sampled point nearest `worldPos` (world space) and its parameter; -1 when there is none.
    glm::vec3 FindClosestPoint(const glm::vec3& worldPos, float& normalizedT, float accuracy) const;
    // Each curve's share of the whole length. Rebuilt whenever the points change.
    void CalculateDistribution();
    const std::vector<float>& GetSegmentDistribution() const;

    // Editing, by the rules that keep each joint's continuity.
    glm::vec3 GetControlPoint(int index) const;
    void SetControlPoint(int index, const glm::vec3& point);
    BezierControlPointMode GetControlPointMode(int index) const;
    void SetControlPointMode(int index, BezierControlPointMode mode);
    // Splits curve k - 1 at its middle with a new anchor (k >= 1).
    void AddPointAtIndex(int k);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop);
    void Reset();
    void InitSpline();
    // Authoring in bulk (a loaded path): false, and nothing changed, unless there are 3k + 1 points
    // (k >= 1) and k + 1 modes.
    bool SetPoints(std::vector<glm::vec3> points, std::vector<BezierControlPointMode> modes);
    const std::vector<glm::vec3>& GetPoints() const { return m_points; }

    bool IsDistributedEvaluation() const { return m_distributedEvaluation; }
    void SetDistributedEvaluation(bool distributed) { m_distributedEvaluation = distributed; }
    bool IsInWorldSpace() const { return m_isInWorldSpace; }
    void SetInWorldSpace(bool world) { m_isInWorldSpace = world; }

    // Drawing settings of the editor view.
    bool m_showDirection = false;
    glm::vec4 m_directionColour{0.0f, 1.0f, 0.0f, 1.0f};
    int m_stepsPerCurve = 10;
    float m_directionScale = 0.5f;
    bool m_renderWhenNotSelected = false;

private:
    struct CurveAt {
        int first = 0;      // index of the curve's first point
        float s = 0.0f;     // parameter within the curve
        float dsdt = 0.0f;  // how fast s runs with the evaluation parameter
    };
    CurveAt Locate(float t, bool distributed) const;
    glm::vec3 LocalPoint(float u) const;  // by curve parameter, local space
    void EnforceMode(int index);
    void MarkChanged() { m_distributionDirty = true; }
    void EnsureDistribution() const;
    bool IsValidIndex(int index) const { return index >= 0 && index < ControlPointCount(); }
    static float StepFor(float accuracy);

    std::vector<glm::vec3> m_points;
    std::vector<BezierControlPointMode> m_modes;
    bool m_loop = false;
    bool m_distributedEvaluation = false;
    bool m_isInWorldSpace = false;
    mutable std::vector<float> m_segmentDistribution;
    mutable bool m_distributionDirty = true;
};

}  // namespace QNGameplay
