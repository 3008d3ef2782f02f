#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace skid::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
inline constexpr float EPSILON = std::numeric_limits<float>::epsilon();

inline float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
inline int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
inline float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

// t is clamped to [0, 1].
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

// Where value lies between a and b, clamped to [0, 1]. With a == b the range has no length: the
// answer is the end (1) once value has reached it, else 0, so a zero-length ramp is never NaN.
inline float InverseLerp(float a, float b, float value) {
    if (a == b) return value < a ? 0.0f : 1.0f;
    return Clamp01((value - a) / (b - a));
}

// Equal within a few float steps of the larger magnitude.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), EPSILON * 8.0f);
}

// t wrapped into [0, length); a zero or negative length gives 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    float r = t - std::floor(t / length) * length;
    return r >= length ? 0.0f : r;
}

inline float PingPong(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// The shortest signed difference from current to target in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

inline float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

inline glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}

inline glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    glm::vec3 delta = target - current;
    float distance = glm::length(delta);
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

// Length-safe normalisation: a zero vector stays zero instead of becoming NaN.
inline glm::vec3 SafeNormalize(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 1e-12f ? v / length : glm::vec3(0.0f);
}

// Piecewise-linear through (keys[i], values[i]), keys ascending. Before the first key the first
// value holds and from the last key on the last value holds, so a tuning curve never drops to 0
// past its end. 0 for empty or mismatched lists.
inline float EvaluateLerpCurve(std::span<const float> keys, std::span<const float> values, float inKey) {
    if (keys.empty() || keys.size() != values.size()) return 0.0f;
    if (inKey < keys.front()) return values.front();
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i] <= inKey && inKey < keys[i + 1])
            return values[i] + (inKey - keys[i]) / (keys[i + 1] - keys[i]) * (values[i + 1] - values[i]);
    }
    return values.back();
}

}  // namespace skid::Mathf
