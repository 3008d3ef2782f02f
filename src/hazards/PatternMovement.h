#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>

namespace skid {
class Transform;
}

namespace QNGameplay {

class Spline;

// Drives one property of a transform (local rotation, scale or position, or a place on a spline)
// from an initial to an end value over a duration, on scaled frame time, shaped by a curve, with
// repeats and ping-pong. A Pattern on the same object takes control and plays several in turn.
class PatternMovement final : public skid::Component {
public:
    enum class TYPE : int32_t { DELAY = 0, ROTATION = 1, SCALE = 2, POSITION = 3, SPLINE = 4 };
    // The up reference of spline orientation, taken from the moved transform's own axes.
    enum class DirectionVector : int32_t { UP = 0, DOWN = 1, FORWARD = 2, BACKWARD = 3, LEFT = 4, RIGHT = 5 };
    // Receives the seconds the last pass ran past its end.
    using Callback = std::function<void(float)>;

    static constexpr float DEFAULT_DURATION = 1.0f;  // seconds

    // Editor values.
    TYPE m_type = TYPE::DELAY;
    glm::vec3 m_initial{0.0f};
    glm::vec3 m_end{1.0f};
    bool m_pingpong = false;
    bool m_reversed = false;
    int m_loops = 0;  // extra passes; negative repeats without end
    skid::AnimationCurve m_curve = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
    float m_initialTime = 0.0f;  // seconds into the pass at which it starts
    float m_timeOffset = 0.0f;   // seconds added when it starts itself
    bool m_playAtStart = false;
    skid::ObjectRef<Spline> m_spline;
    bool m_orientateToSplineDirection = false;
    glm::vec4 m_directionColour{0.0f, 1.0f, 0.0f, 1.0f};

    // Seconds for one pass. False, and the duration kept, for one that is not above 0: every
    // fraction divides by it, and a Pattern skipping movements of no length would never stop.
    bool SetDuration(float seconds);
    float Duration() const { return m_duration; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    void Play(Callback callback = {}, float timeOffset = 0.0f, float speedMultiplier = 1.0f);
    void PlayBackwards(Callback callback = {}, float timeOffset = 0.0f, float speedMultiplier = 1.0f);
    void Stop(bool reset);
    void Pause() { m_active = false; }
    // For a movement started with time this frame has already counted (the last one's overshoot):
    // posed at its timer now and not advanced again until the next frame.
    void HoldThisFrame();
    // A Pattern on the object plays this movement: no start of its own, no repeats, no ping-pong.
    void GiveControlToPattern();

    void SetMovementTarget(skid::Transform* transform);
    void SetLoops(int loops) { m_loops = loops; }
    int Loops() const { return m_loops; }
    TYPE PatternType() const { return m_type; }
    TYPE GetPatternType() const { return m_type; }
    bool PlayAtStart() const { return m_playAtStart; }
    const glm::vec3& Initial() const { return m_initial; }
    const glm::vec3& End() const { return m_end; }
    const glm::vec3& GetStart() const { return m_initial; }
    const glm::vec3& GetEnd() const { return m_end; }
    // The moved transform: the target when one is set, else the component's own.
    skid::Transform& MovementTransform() const;
    DirectionVector RotationDirectionVector() const { return m_rotationDirectionVector; }
    void SetRotationDirectionVector(DirectionVector direction) { m_rotationDirectionVector = direction; }
    bool Orientate() const { return m_orientateToSplineDirection; }
    void SetOrientate(bool orientate) { m_orientateToSplineDirection = orientate; }

    // Runtime state.
    bool IsActive() const { return m_active; }
    float Timer() const { return m_timer; }
    bool IsInternalReversed() const { return m_internalReversed; }
    int CurrentLoops() const { return m_currentLoops; }

    // Authoring.
    void GrabRotationInitial();
    void GrabRotationEnd();
    void GrabScaleInitial();
    void GrabScaleEnd();
    void SetPositionInitial(const glm::vec3& position) { m_initial = position; }
    void SetPositionEnd(const glm::vec3& position) { m_end = position; }
    void ApplyOffset(const glm::vec3& offset);
    void SetEditorValues(const glm::vec4& colour) { m_directionColour = colour; }
    glm::vec3 GetSplinePoint(float t) const;
    int GetSplineCount() const;
    const glm::vec4& GetSplineDirectionColour() const { return m_directionColour; }

    // The reference vector `direction` names, from `transform`'s world axes; zero for any other value.
    static glm::vec3 ReferenceVector(const skid::Transform& transform, DirectionVector direction);

private:
    void Start(Callback callback, float timeOffset, float speedMultiplier, bool reversed);
    void Apply(float fraction);
    float PassTime() const;
    glm::vec3 Value(float fraction) const;
    // The spline point at s in the moved transform's parent space.
    glm::vec3 SplinePointInParent(float s) const;
    void OrientAlongSpline(float s);

    float m_duration = DEFAULT_DURATION;
    DirectionVector m_rotationDirectionVector = DirectionVector::UP;
    skid::ObjectRef<skid::GameObject> m_movementTransform;
    float m_timer = 0.0f;
    bool m_active = false;
    bool m_internalReversed = false;
    int m_currentLoops = 0;
    Callback m_callback;
    float m_speedMultiplier = 1.0f;
    int64_t m_heldFrame = -1;
};

}  // namespace QNGameplay
