#pragma once

#include <vector>

namespace skid {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per unit of time) leaving the key to the left and to the right. An infinite
    // tangent holds the value constant over that side of the segment (a step).
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// A keyed curve evaluated with cubic Hermite segments. Before the first key it holds the first
// key's value and after the last key the last key's value.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A piecewise-linear curve through the points (time, value): each key's tangents are the
    // slopes of its neighbouring segments, so every segment is a straight line.
    static AnimationCurve Linear(const std::vector<std::pair<float, float>>& points);
    static AnimationCurve Constant(float value);

    float Evaluate(float time) const;

    void AddKey(const Keyframe& key);  // kept in time order
    const std::vector<Keyframe>& Keys() const { return m_keys; }
    bool Empty() const { return m_keys.empty(); }

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace skid
