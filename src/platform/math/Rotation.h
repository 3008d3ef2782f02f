#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace skid {

// The world is left-handed: +y up, +z forward, +x right. A positive yaw turns +z towards +x
// (clockwise seen from above). Euler angles are in degrees and apply Z, then X, then Y.
namespace Rotation {

inline constexpr glm::vec3 FORWARD{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 RIGHT{1.0f, 0.0f, 0.0f};

glm::quat Euler(float x, float y, float z);
inline glm::quat Euler(const glm::vec3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

// The Euler angles of a rotation, each in [0, 360).
glm::vec3 ToEuler(const glm::quat& rotation);

glm::quat AngleAxis(float degrees, const glm::vec3& axis);

// The rotation whose forward is `forward` and whose up is as close to `up` as it can be. A zero
// forward gives the identity.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = UP);

// The rotation that turns `from` onto `to`.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);

// Angle in degrees between two rotations.
float Angle(const glm::quat& a, const glm::quat& b);

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

// Yaw in degrees of a direction on the ground plane, clockwise from +z; 0 for a vertical vector.
float Yaw(const glm::vec3& direction);

}  // namespace Rotation
}  // namespace skid
