#include "platform/math/Rotation.h"

#include "platform/math/Mathf.h"

#include <cmath>

namespace skid::Rotation {

namespace {
float Wrap360(float degrees) {
    float wrapped = Mathf::Repeat(degrees, 360.0f);
    // Rounding can leave a hair below 360 that prints as 360; read it as 0.
    return wrapped >= 360.0f - 1e-4f ? 0.0f : wrapped;
}
}  // namespace

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(degrees * Mathf::DEG2RAD, Mathf::SafeNormalize(axis));
}

glm::quat Euler(float x, float y, float z) {
    return AngleAxis(y, UP) * AngleAxis(x, RIGHT) * AngleAxis(z, FORWARD);
}

glm::vec3 ToEuler(const glm::quat& rotation) {
    // m(r, c) of R = Ry * Rx * Rz: m12 = -sin x, m02 = sin y cos x, m22 = cos y cos x,
    // m10 = cos x sin z, m11 = cos x cos z.
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto at = [&](int row, int col) { return m[col][row]; };
    float sinX = Mathf::Clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y;
    float z;
    if (std::fabs(sinX) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; give it all to yaw.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {Wrap360(x * Mathf::RAD2DEG), Wrap360(y * Mathf::RAD2DEG), Wrap360(z * Mathf::RAD2DEG)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 f = Mathf::SafeNormalize(forward);
    if (glm::length(f) == 0.0f) return glm::quat(1, 0, 0, 0);
    glm::vec3 right = glm::cross(up, f);
    if (glm::length(right) < 1e-6f) {
        // Up and forward are parallel: any right will do, pick one that is stable.
        right = glm::cross(std::fabs(f.x) < 0.9f ? RIGHT : FORWARD, f);
        right = glm::cross(glm::cross(f, right), f);
    }
    right = glm::normalize(right);
    glm::vec3 realUp = glm::cross(f, right);
    glm::mat3 basis(right, realUp, f);  // columns: the images of +x, +y and +z
    return glm::normalize(glm::quat_cast(basis));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 a = Mathf::SafeNormalize(from);
    glm::vec3 b = Mathf::SafeNormalize(to);
    if (glm::length(a) == 0.0f || glm::length(b) == 0.0f) return glm::quat(1, 0, 0, 0);
    float d = glm::dot(a, b);
    if (d > 0.999999f) return glm::quat(1, 0, 0, 0);
    if (d < -0.999999f) {
        glm::vec3 axis = glm::cross(RIGHT, a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(UP, a);
        return glm::angleAxis(Mathf::PI, glm::normalize(axis));
    }
    glm::vec3 axis = glm::cross(a, b);
    return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

float Angle(const glm::quat& a, const glm::quat& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * Mathf::RAD2DEG;
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t)));
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Yaw(const glm::vec3& direction) {
    if (direction.x == 0.0f && direction.z == 0.0f) return 0.0f;
    return Wrap360(std::atan2(direction.x, direction.z) * Mathf::RAD2DEG);
}

}  // namespace skid::Rotation
