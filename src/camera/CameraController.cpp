/*
 * Keeps a camera rig behind the player by moving a focus point and placing the rig at that point
 * plus an offset made from angles and a distance. Init, SetRig and SetPlayer prepare it; without a
 * player OnLateUpdate does nothing. The state decides what moves: the start move blends angles and
 * distance and then hands over to RACE, the following states damp the focus towards the car, and
 * the halt lets it coast on its last speed. Two interpolators carry the field-of-view multiplier
 * and the yaw from frame to frame.
 */
#include "camera/CameraController.h"

#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/SceneInterface.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Animator.h"
#include "track/TrackManager.h"

#include <cmath>

namespace QNGameplay {

namespace {
glm::vec3 Degrees(const glm::vec3& radians) {
    return radians * skid::Mathf::RAD2DEG;
}
}  // namespace

void CameraController::OnCreate() {
    MonoSingleton::OnCreate();
    // An instance already marked for destruction must not be handed out as the scene's chase
    // camera.
    if (!IsDestroyRequested()) SceneInterface<IChaseCamera>::Provide(*this);
}

void CameraController::Init() {
    FindCamera();
    // A multiplier of 1 keeps the camera's own field of view; the interpolator's default of 0
    // would collapse it.
    m_fovInterpolator.Init(1.0f);
    m_rotationInterpolator.Init(0.0f);
    m_state = CameraState::FOLLOWING;
    // The blend starts from whatever angles and distance are current. Its progress is zeroed in
    // ResetCameraPosition, not here, so a repeated start needs that call in between to play the
    // move again.
    m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] {
        m_RotationOfCameraAtStart = m_defaultEulerAngles;
        m_distanceOfCameraAtStart = m_defaultDistance;
        m_state = CameraState::CAMERA_MOVE_FROM_START;
    });
}

void CameraController::OnStart() {
    m_animator = GetComponent<skid::ui::Animator>();
    if (!m_camera) FindCamera();
}

void CameraController::FindCamera() {
    m_camera = GetGameObject().GetComponentInChildren<skid::Camera>(true);
    // This is the base that each frame's multiplier scales, so it has to be read before any zoom
    // is applied to the camera.
    if (m_camera) m_initialFieldOfView = m_camera->GetFieldOfView();
}

void CameraController::SetRig(const Rig& rig) {
    m_rig = rig;
    m_defaultEulerAngles = rig.defaultEulerAngles;
    m_defaultDistance = rig.defaultDistance;
    m_RotationOfCameraAtStart = rig.defaultEulerAngles;
    m_distanceOfCameraAtStart = rig.defaultDistance;
}

void CameraController::SetPlayer(skid::GameObject* player) {
    m_player = player;
    m_playerCar = player ? player->GetComponent<Car>() : nullptr;
}

float CameraController::Yaw() const {
    return GetTransform().GetEulerAngles().y;
}

skid::Camera* CameraController::Camera() const {
    return m_camera.Get();
}

void CameraController::PlayAnimation(const char* state) {
    if (skid::ui::Animator* animator = m_animator.Get(); animator && animator->HasState(state))
        animator->Play(state);
}

void CameraController::SetUpForStartLine() {
    PlayAnimation(STATE_START_LINE);
}
void CameraController::ZoomInAtFinish() {
    PlayAnimation(STATE_FINISH);
}
void CameraController::PullOutAtStart() {
    PlayAnimation(STATE_PULL_OUT);
}

void CameraController::LagCameraBriefly(float duration) {
    m_boostLagTimer = duration;
    // A lag no longer than the cap fades over its whole length; a longer one holds the boost
    // damping first.
    m_recoveryTime = std::min(duration, MAX_BOOST_RECOVERY_TIME);
}

void CameraController::ClearBoostLag() {
    m_boostLagTimer = 0.0f;
    m_cameraDampingXZFactor = CAMERA_DAMPING_XZ_FACTOR;
}

void CameraController::SetFieldOfViewMultiplier(float multiplier) {
    m_fovInterpolator.MoveTo(multiplier, FOV_ACCELERATION);
}

void CameraController::StartSlowToHalt() {
    m_state = CameraState::SLOWING_TO_HALT;
    m_slowToHaltTimer = 0.0f;
}

void CameraController::FollowY(bool follow) {
    followingYCoord = follow;
    // Turning an axis on also leaves RACE or a halt, and outside RACE the yaw is no longer driven
    // by the road. Turning it off keeps the state.
    if (follow) m_state = CameraState::FOLLOWING;
}

void CameraController::FollowXZ(bool follow) {
    followingXZCoord = follow;
    if (follow) m_state = CameraState::FOLLOWING;
}

void CameraController::SetBackgroundColour(const glm::vec4& colour) {
    // A camera on this very object takes precedence over one found among the children, and stays
    // the one in use afterwards.
    if (skid::Camera* own = GetComponent<skid::Camera>()) m_camera = own;
    if (m_camera) m_camera->SetBackgroundColor(colour);
}

void CameraController::SnapToPlayer() {
    if (!m_player) return;
    // The car itself, not the road point beside it: the car's place along the track is only known
    // again after its next update. The follow closes the gap across the road within a few frames.
    m_focusPoint = m_player->GetTransform().GetPosition();
    // Otherwise a halt begun right after the jump would coast on the old speed.
    m_focusVelocity = glm::vec3(0.0f);
}

// Angles are in radians. The result points backwards along the rotated z axis: zero angles and a
// distance of 5 give (0, 0, -5).
glm::vec3 CameraController::Offset(const glm::vec3& angles, float distance) {
    return skid::Rotation::Euler(Degrees(angles)) * glm::vec3(0.0f, 0.0f, -distance);
}

void CameraController::PlaceRig(const glm::vec3& position, const glm::vec3& angles, float extraPitch) {
    const glm::vec3 degrees = Degrees(angles);
    // The two extra pitches, in degrees, are added here and not in Offset, so they tilt the view
    // without moving the rig.
    GetTransform().SetPositionAndRotation(
        position, skid::Rotation::Euler(extraPitch + m_rig.defaultDXRot + degrees.x, degrees.y, degrees.z));
}

void CameraController::ResetCameraPosition() {
    m_cameraRotDelta = 0.0f;
    m_defaultDistance = m_distanceOfCameraAtStart;
    m_defaultEulerAngles = m_RotationOfCameraAtStart;
    // Places the rig around the world origin; the next late update with a player puts it back
    // around the focus point.
    PlaceRig(Offset(m_defaultEulerAngles, m_defaultDistance), m_defaultEulerAngles, 0.0f);
    m_state = CameraState::FOLLOWING;
}

void CameraController::OnLateUpdate() {
    if (!m_player) return;
    const float dt = skid::Time::deltaTime();
    // Runs before the angles and distance are read below, so the blend shows in the same frame. If
    // it ends here, the state is already RACE and the car is followed from this frame on.
    if (m_state == CameraState::CAMERA_MOVE_FROM_START) StartMove(dt);

    const glm::vec3 angles = m_rig.rotation + m_defaultEulerAngles;
    const glm::vec3 offset = Offset(angles, m_rig.distance + m_defaultDistance);

    // Has to precede FollowCar, which uses the damping factor set here.
    UpdateBoostLag(dt);
    if (m_state == CameraState::FOLLOWING || m_state == CameraState::RACE)
        FollowCar(dt);
    else if (m_state == CameraState::SLOWING_TO_HALT)
        SlowToHalt(dt);

    const float multiplier = m_fovInterpolator.Update(dt, INTERPOLATOR_ITERATIONS);
    if (skid::Camera* camera = m_camera.Get()) camera->SetFieldOfView(multiplier * m_initialFieldOfView);
    // `angles` was taken earlier, so the new yaw shows next frame, and the offset and rotation of
    // this frame still agree.
    if (m_state == CameraState::RACE)
        m_defaultEulerAngles.y = m_rotationInterpolator.Update(dt, INTERPOLATOR_ITERATIONS);

    PlaceRig(m_focusPoint + offset, angles, m_rig.dXRot);
}

void CameraController::StartMove(float dt) {
    // Progress runs from 0 to 1, so a speed of 0.5 makes the move last 2 seconds. The curves shape
    // the blend, but progress alone decides when it ends.
    m_cameraRotDelta += dt * m_rig.startRotationSpeed;
    m_defaultDistance = skid::Mathf::Lerp(m_distanceOfCameraAtStart, m_rig.startDistance,
                                          m_rig.distanceLerpAnim.Evaluate(m_cameraRotDelta));
    m_defaultEulerAngles = skid::Mathf::Lerp(m_RotationOfCameraAtStart, m_rig.defaultEulerAnglesStart,
                                             m_rig.rotationLerpAnim.Evaluate(m_cameraRotDelta));
    if (m_cameraRotDelta >= 1.0f) {
        m_state = CameraState::RACE;
        m_cameraRotateFinished = true;
        GameplayEvents::SendCameraReady();
    }
}

void CameraController::UpdateBoostLag(float dt) {
    m_boostLagTimer -= dt;
    if (m_boostLagTimer > 0.0f && m_recoveryTime > 0.0f) {
        // While the timer exceeds the recovery time the ratio is held at 1, giving full boost
        // damping; below that it falls evenly back to normal. With a recovery of 0.5 s, 0.25 s
        // left gives the midpoint.
        m_cameraDampingXZFactor =
            skid::Mathf::Lerp(CAMERA_DAMPING_XZ_FACTOR, CAMERA_DAMPING_XZ_FACTOR_WHEN_BOOSTING,
                              std::min(1.0f, m_boostLagTimer / m_recoveryTime));
    } else {
        m_boostLagTimer = 0.0f;
        m_cameraDampingXZFactor = CAMERA_DAMPING_XZ_FACTOR;
    }
}

glm::vec3 CameraController::FocusTarget() const {
    const Car* car = m_playerCar.Get();
    if (!car) return m_player ? m_player->GetTransform().GetPosition() : m_focusPoint;
    float blend = m_rig.carToCentreOfRoadCameraPos;
    // On a wide track the focus stays nearer the car: a blend of 0.4 towards the road point
    // becomes 0.2.
    if (TrackManager::GetTrackWidth() > WIDE_TRACK) blend *= 0.5f;
    return blend * car->SplinePointOffsetFromCar(0.0f) + (1.0f - blend) * car->GetTransform().GetPosition();
}

void CameraController::FollowCar(float dt) {
    const glm::vec3 target = FocusTarget();
    if (const Car* car = m_playerCar.Get()) {
        const glm::vec3 ahead = car->SplineTangentOffsetFromCar(LOOK_AHEAD_DISTANCE);
        // atan2 measures from the x axis, while yaw is measured from z, hence the quarter turn: a
        // tangent along z gives 0, one along x gives half of pi.
        const float heading = skid::Mathf::PI * 0.5f - std::atan2(ahead.z, ahead.x);
        const float current = m_rotationInterpolator.Value();
        float difference = heading - current;
        // Always the short way round.
        while (difference > skid::Mathf::PI) difference -= 2.0f * skid::Mathf::PI;
        while (difference < -skid::Mathf::PI) difference += 2.0f * skid::Mathf::PI;
        // The target may go beyond pi so that the yaw never jumps: from 3.0 to a heading of -3.0
        // the difference -6.0 becomes 0.283, and the target 3.283.
        m_rotationInterpolator.MoveTo(current + difference, TURN_ACCELERATION);
    }
    const glm::vec3 before = m_focusPoint;
    if (followingXZCoord) {
        // Each call closes a fixed share of the gap, whatever dt is: with a factor of 0.1, a gap
        // of 10 becomes 9, then 8.1.
        m_focusPoint.x += (target.x - m_focusPoint.x) * m_cameraDampingXZFactor;
        m_focusPoint.z += (target.z - m_focusPoint.z) * m_cameraDampingXZFactor;
    }
    if (followingYCoord) m_focusPoint.y += (target.y - m_focusPoint.y) * CAMERA_DAMPING_Y_FACTOR;
    // A frame of no length (a frozen game) says nothing about the focus's speed.
    m_focusVelocity = dt > 0.0f ? (m_focusPoint - before) / dt : glm::vec3(0.0f);
}

void CameraController::SlowToHalt(float dt) {
    // Capping the timer keeps the factor below from going negative, which would move the focus
    // backwards. Speed falls evenly to zero, so a focus moving at 10 units per second with a 2 s
    // halt would coast about 10 units.
    m_slowToHaltTimer = std::min(SLOW_TO_HALT_DURATION, m_slowToHaltTimer + dt);
    m_focusPoint +=
        m_focusVelocity * ((SLOW_TO_HALT_DURATION - m_slowToHaltTimer) / SLOW_TO_HALT_DURATION) * dt;
}

}  // namespace QNGameplay
