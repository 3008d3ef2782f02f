#pragma once

#include "camera/AGInterpolator.h"
#include "cars/IChaseCamera.h"
#include "platform/events/Event.h"
#include "platform/math/AnimationCurve.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

namespace skid {
namespace ui {
class Animator;
}
class Camera;
class GameObject;
}  // namespace skid

namespace QNGameplay {

class Car;

// The race camera: a rig that orbits a focus point at a set distance and set angles, with the
// viewing camera among its children. It follows the player's car (damped separately across the
// ground and in height), turns to face where the track goes 50 metres ahead, swings from its
// start-line pose into its race pose when a game starts (then raises CameraReady), lags behind
// the car for a moment after a boost, and eases its field of view.
//
// Angles are radians as (pitch x, yaw y, roll z), yaw from +z towards +x; the rig gets degrees.
class CameraController final : public skid::MonoSingleton<CameraController>, public IChaseCamera {
public:
    enum class CameraState { FOLLOWING = 0, SLOWING_TO_HALT = 1, CAMERA_MOVE_FROM_START = 2, RACE = 3 };

    // The rig animator's states: the start-line rest pose, the finish's swoop towards the car, and
    // the pull back out of it.
    static constexpr const char* STATE_START_LINE = "null";
    static constexpr const char* STATE_FINISH = "swoop in";
    static constexpr const char* STATE_PULL_OUT = "StartLinePullOut";

    static constexpr float CAMERA_DAMPING_Y_FACTOR = 0.01f;
    static constexpr float CAMERA_DAMPING_XZ_FACTOR = 0.5f;
    static constexpr float CAMERA_DAMPING_XZ_FACTOR_WHEN_BOOSTING = 0.1f;
    static constexpr float SLOW_TO_HALT_DURATION = 0.75f;
    static constexpr float MAX_BOOST_RECOVERY_TIME = 0.4f;  // seconds
    static constexpr float LOOK_AHEAD_DISTANCE = 50.0f;     // metres along the track
    static constexpr float TURN_ACCELERATION = 3.0f;        // radians per second squared
    static constexpr float FOV_ACCELERATION = 100.0f;
    static constexpr int INTERPOLATOR_ITERATIONS = 10;
    static constexpr float WIDE_TRACK = 45.0f;  // metres: wider tracks keep the focus nearer the car

    // The designer's rig.
    struct Rig {
        glm::vec3 defaultEulerAngles{0.0f};  // the start-line pose, radians
        float defaultDistance = 10.0f;
        float defaultDXRot = 0.0f;  // degrees of pitch added to the rig
        glm::vec3 rotation{0.0f};   // radians added to the base angles
        float distance = 0.0f;      // added to the base distance
        float dXRot = 0.0f;         // degrees
        float carToCentreOfRoadCameraPos = 1.0f;
        float startDistance = 10.0f;
        glm::vec3 defaultEulerAnglesStart{0.0f};  // the race pose, radians
        skid::AnimationCurve distanceLerpAnim = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
        skid::AnimationCurve rotationLerpAnim = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
        float startRotationSpeed = 1.0f;  // start-move progress per second
    };

    void SetRig(const Rig& rig);
    void SetPlayer(skid::GameObject* player);

    void SetUpForStartLine();
    void ResetCameraPosition();
    void ZoomInAtFinish() override;
    void LagCameraBriefly(float duration) override;
    void ClearBoostLag() override;
    void SetFieldOfViewMultiplier(float multiplier) override;
    float Yaw() const override;
    skid::Camera* Camera() const override;
    void PullOutAtStart();
    void StartSlowToHalt();
    void FollowY(bool follow);
    void FollowXZ(bool follow);
    void SetBackgroundColour(const glm::vec4& colour);
    // Puts the focus on the player's car at once, at rest: for when the car is put back on the start
    // line, so the camera never looks on from wherever the car was before (below the track after a
    // fall, where the height follow would take seconds to climb back).
    void SnapToPlayer();

    CameraState GetState() const { return m_state; }
    const glm::vec3& GetFocusPoint() const { return m_focusPoint; }
    void SetFocusPoint(const glm::vec3& point) { m_focusPoint = point; }
    const glm::vec3& GetFocusVelocity() const { return m_focusVelocity; }
    float GetDampingXZFactor() const { return m_cameraDampingXZFactor; }
    const glm::vec3& GetDefaultEulerAngles() const { return m_defaultEulerAngles; }
    float GetDefaultDistance() const { return m_defaultDistance; }
    const AGInterpolator& GetRotationInterpolator() const { return m_rotationInterpolator; }
    bool HasCameraRotateFinished() const { return m_cameraRotateFinished; }
    // Where the focus heads for this frame: between the car and the road centre at the car.
    glm::vec3 FocusTarget() const;

    void OnCreate() override;
    void Init() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    void FindCamera();
    void PlayAnimation(const char* state);
    void StartMove(float dt);
    void UpdateBoostLag(float dt);
    void FollowCar(float dt);
    void SlowToHalt(float dt);
    // The rig's offset from its focus for the given angles (radians) and distance.
    static glm::vec3 Offset(const glm::vec3& angles, float distance);
    void PlaceRig(const glm::vec3& position, const glm::vec3& angles, float extraPitch);

    Rig m_rig;
    skid::ObjectRef<skid::GameObject> m_player;
    skid::ObjectRef<Car> m_playerCar;
    glm::vec3 m_defaultEulerAngles{0.0f};
    float m_defaultDistance = 10.0f;
    glm::vec3 m_focusPoint{0.0f};
    glm::vec3 m_focusVelocity{0.0f};
    float m_slowToHaltTimer = 0.0f;
    bool followingYCoord = true;
    bool followingXZCoord = true;
    skid::ObjectRef<skid::Camera> m_camera;
    float m_initialFieldOfView = 60.0f;
    skid::ObjectRef<skid::ui::Animator> m_animator;
    float m_cameraDampingXZFactor = CAMERA_DAMPING_XZ_FACTOR;
    AGInterpolator m_fovInterpolator;
    AGInterpolator m_rotationInterpolator;
    float m_cameraRotDelta = 0.0f;
    float m_distanceOfCameraAtStart = 10.0f;
    glm::vec3 m_RotationOfCameraAtStart{0.0f};
    bool m_cameraRotateFinished = false;
    CameraState m_state = CameraState::FOLLOWING;
    float m_boostLagTimer = 0.0f;
    float m_recoveryTime = 0.0f;
    skid::Connection m_onGameStarted;
};

}  // namespace QNGameplay
