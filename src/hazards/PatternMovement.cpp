/*
 * Turns a timer into a pose. Play and PlayBackwards go through Start, which sets the timer,
 * direction and remaining loops; OnUpdate then adds scaled frame time and hands the fraction of
 * the pass to Apply, which writes the transform. At the end of a pass it begins another or goes
 * inactive and gives the overshoot to the callback, which is how a Pattern moves on to its next
 * movement.
 */
#include "hazards/PatternMovement.h"

#include "hazards/Pattern.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "track/Spline.h"

#include <algorithm>
#include <cmath>

namespace QNGameplay {

bool PatternMovement::SetDuration(float seconds) {
    // The finite test also catches NaN, which would slip past the comparison with 0.
    if (!std::isfinite(seconds) || seconds <= 0.0f) return false;
    m_duration = seconds;
    return true;
}

void PatternMovement::OnCreate() {
    if (GetComponent<Pattern>()) GiveControlToPattern();
}

void PatternMovement::OnStart() {
    // A Pattern added after this movement still takes control before anything plays.
    if (GetComponent<Pattern>()) {
        GiveControlToPattern();
        return;
    }
    if (m_playAtStart) Play({}, m_timeOffset, 1.0f);
}

void PatternMovement::GiveControlToPattern() {
    m_playAtStart = false;
    // The callback comes after the last loop, so a movement repeating without end would keep the
    // Pattern from moving on.
    m_loops = 0;
    m_timeOffset = 0.0f;
    m_pingpong = false;
}

void PatternMovement::Play(Callback callback, float timeOffset, float speedMultiplier) {
    Start(std::move(callback), timeOffset, speedMultiplier, m_reversed);
}

void PatternMovement::PlayBackwards(Callback callback, float timeOffset, float speedMultiplier) {
    // Flips the movement's own direction, so one with m_reversed set runs from initial to end
    // here.
    Start(std::move(callback), timeOffset, speedMultiplier, !m_reversed);
}

void PatternMovement::Start(Callback callback, float timeOffset, float speedMultiplier, bool reversed) {
    m_callback = std::move(callback);
    m_active = true;
    m_internalReversed = reversed;
    m_currentLoops = m_loops;
    m_timer = m_initialTime + (std::isfinite(timeOffset) ? timeOffset : 0.0f);
    m_speedMultiplier = std::isfinite(speedMultiplier) ? speedMultiplier : 1.0f;
}

// The callback is not called, so stopping does not advance a Pattern. Without reset the transform
// stays where it is.
void PatternMovement::Stop(bool reset) {
    m_active = false;
    m_timer = m_initialTime;
    m_internalReversed = m_reversed;
    m_currentLoops = m_loops;
    if (!reset) return;
    skid::Transform& moved = MovementTransform();
    switch (m_type) {
        case TYPE::ROTATION:
            moved.SetLocalEulerAngles(m_initial);
            break;
        case TYPE::SCALE:
            moved.SetLocalScale(m_initial);
            break;
        case TYPE::POSITION:
            moved.SetLocalPosition(m_initial);
            break;
        case TYPE::SPLINE:
            if (m_spline) {
                moved.SetLocalPosition(SplinePointInParent(0.0f));
                moved.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            }
            break;
        case TYPE::DELAY:
            break;
    }
}

void PatternMovement::HoldThisFrame() {
    // OnUpdate compares this with the current frame and skips the movement if its turn comes later
    // in the same one.
    m_heldFrame = skid::Time::frameCount();
    if (m_active && m_type != TYPE::DELAY) Apply(std::min(PassTime() / m_duration, 1.0f));
}

// With a duration of 2 and an initial time of 0.5 the timer runs from 0.5 to 2.5; at 2.2 this
// gives 0.2, so the pass ends at the quarter where it began.
float PatternMovement::PassTime() const {
    // A pass that starts part-way wraps round, so it still covers one whole cycle.
    return m_timer > m_duration && m_initialTime > 0.0f ? m_timer - m_duration : m_timer;
}

void PatternMovement::OnUpdate() {
    if (!m_active || m_heldFrame == skid::Time::frameCount()) return;
    const float end = m_duration + m_initialTime;
    if (m_timer < end) {
        m_timer += skid::Time::deltaTime() * m_speedMultiplier;
        if (m_type != TYPE::DELAY) Apply(std::min(PassTime() / m_duration, 1.0f));
    }
    if (m_timer < end) return;
    // The count is of extra passes, so 2 gives three in all; a negative count moves away from 0
    // and keeps repeating.
    if (m_currentLoops != 0) {
        --m_currentLoops;
        // Taking off one duration keeps the initial time and the overshoot: with duration 2 and
        // initial time 0.5, a timer of 2.6 goes on from 0.6.
        m_timer -= m_duration;
        if (m_pingpong) m_internalReversed = !m_internalReversed;
        return;
    }
    m_active = false;
    if (m_callback) {
        // Taken out first: the callback may play this movement again and set a new one.
        Callback callback = std::move(m_callback);
        m_callback = nullptr;
        callback(m_timer - end);
    }
}

glm::vec3 PatternMovement::Value(float fraction) const {
    // The clamp holds a curve that overshoots between the two ends. Reversed, the curve is applied
    // from m_end: for -6 to 6 and r = 0.25 the value is -3 forwards and 3 backwards.
    const float r = std::clamp(m_curve.Evaluate(fraction), 0.0f, 1.0f);
    return m_internalReversed ? m_end + (m_initial - m_end) * r : m_initial + (m_end - m_initial) * r;
}

void PatternMovement::Apply(float fraction) {
    skid::Transform& moved = MovementTransform();
    switch (m_type) {
        case TYPE::ROTATION:
            moved.SetLocalRotation(skid::Rotation::Euler(Value(fraction)));
            break;
        case TYPE::SCALE:
            moved.SetLocalScale(Value(fraction));
            break;
        case TYPE::POSITION:
            moved.SetLocalPosition(Value(fraction));
            break;
        case TYPE::SPLINE: {
            if (!m_spline) break;
            // Reversing mirrors the time before the curve is read, so the same places are retraced
            // in opposite order, whereas Value runs the curve afresh from the end.
            const float s = m_curve.Evaluate(m_internalReversed ? 1.0f - fraction : fraction);
            moved.SetLocalPosition(SplinePointInParent(s));
            if (m_orientateToSplineDirection) OrientAlongSpline(s);
            break;
        }
        case TYPE::DELAY:
            break;
    }
}

// Needs a live m_spline, which Stop and Apply check before calling.
glm::vec3 PatternMovement::SplinePointInParent(float s) const {
    const Spline* spline = m_spline.Get();
    const skid::Transform& moved = MovementTransform();
    const glm::vec3 point = spline->GetPoint(s);
    const glm::vec3 world = spline->IsInWorldSpace() ? point : spline->GetTransform().TransformPoint(point);
    const skid::Transform* parent = moved.GetParent();
    return parent ? parent->InverseTransformPoint(world) : world;
}

void PatternMovement::OrientAlongSpline(float s) {
    const Spline* spline = m_spline.Get();
    skid::Transform& moved = MovementTransform();
    glm::vec3 direction = spline->GetVelocity(s);
    // A direction takes the matrix without its translation; scale can still change its length, so
    // it is normalised below.
    if (!spline->IsInWorldSpace())
        direction = glm::mat3(spline->GetTransform().LocalToWorldMatrix()) * direction;
    const float length = glm::length(direction);
    // Written as a negation so that a NaN length returns too. At a standstill there is no
    // direction and the last rotation stays.
    if (!(length > 1e-6f)) return;
    // Turned in one space (the world), so a turned pivot above the moved object cannot skew it.
    moved.SetRotation(
        skid::Rotation::LookRotation(direction / length, ReferenceVector(moved, m_rotationDirectionVector)));
}

glm::vec3 PatternMovement::ReferenceVector(const skid::Transform& transform, DirectionVector direction) {
    switch (direction) {
        case DirectionVector::UP:
            return transform.Up();
        case DirectionVector::DOWN:
            return -transform.Up();
        case DirectionVector::FORWARD:
            return transform.Forward();
        case DirectionVector::BACKWARD:
            return -transform.Forward();
        case DirectionVector::LEFT:
            return -transform.Right();
        case DirectionVector::RIGHT:
            return transform.Right();
    }
    return glm::vec3(0.0f);
}

void PatternMovement::SetMovementTarget(skid::Transform* transform) {
    m_movementTransform = transform ? &transform->GetGameObject() : nullptr;
}

skid::Transform& PatternMovement::MovementTransform() const {
    // Once the target has been destroyed the reference yields null, and the component's own
    // transform is moved instead.
    if (skid::GameObject* target = m_movementTransform.Get()) return target->GetTransform();
    return GetTransform();
}

void PatternMovement::GrabRotationInitial() {
    m_initial = MovementTransform().GetLocalEulerAngles();
}
void PatternMovement::GrabRotationEnd() {
    m_end = MovementTransform().GetLocalEulerAngles();
}
void PatternMovement::GrabScaleInitial() {
    m_initial = MovementTransform().GetLocalScale();
}
void PatternMovement::GrabScaleEnd() {
    m_end = MovementTransform().GetLocalScale();
}
// Shifting both ends alike keeps the path's length and direction.
void PatternMovement::ApplyOffset(const glm::vec3& offset) {
    m_initial += offset;
    m_end += offset;
}

// The point is returned as the spline gives it, without the conversion to parent space that
// SplinePointInParent makes.
glm::vec3 PatternMovement::GetSplinePoint(float t) const {
    const Spline* spline = m_spline.Get();
    return spline ? spline->GetPoint(t) : glm::vec3(0.0f);
}

int PatternMovement::GetSplineCount() const {
    const Spline* spline = m_spline.Get();
    return spline ? spline->CurveCount() : 0;
}

}  // namespace QNGameplay
