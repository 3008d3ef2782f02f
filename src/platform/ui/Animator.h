#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skid::ui {

// What a track of an animation state drives.
enum class AnimatedProperty {
    POSITION_X,  // local position, canvas units
    POSITION_Y,
    POSITION_Z,
    SCALE_X,  // local scale
    SCALE_Y,
    SCALE_Z,
    GROUP_ALPHA,    // the CanvasGroup's alpha
    GRAPHIC_ALPHA,  // the alpha of the Image's or Text's colour
    IMAGE_FILL,     // the Image's fill amount
};

struct AnimationTrack {
    std::string path;  // empty: the animator's own object; else a child path ("Panel/Title")
    AnimatedProperty property = AnimatedProperty::POSITION_X;
    AnimationCurve curve;  // the value over seconds into the state
};

struct AnimationEvent {
    float time = 0.0f;  // seconds into the state
    std::function<void()> callback;
};

struct AnimatorState {
    std::string name;
    float length = 0.0f;  // seconds; 0 ends as soon as it starts
    bool loop = false;
    std::vector<AnimationTrack> tracks{};
    std::vector<AnimationEvent> events{};
};

enum class AnimatorUpdateMode {
    UNSCALED_TIME,  // real time: menus and popups keep moving in slow motion and while frozen
    SCALED_TIME,
};

// Plays named states on its object and the objects under it. One state plays at a time; a state
// that ends holds its last pose, a looping one starts over. The current state advances every frame
// (real time unless set otherwise), its events fire once each as their times are passed (each lap,
// for a looping state), and a state that reaches its end calls its completion callback once.
//
// The default state starts whenever the animator becomes active and enabled; being switched off
// forgets the current state without completing it.
class Animator final : public Component {
public:
    // A second state of the same name replaces the first. Negative or non-finite lengths count as 0.
    void AddState(AnimatorState state);
    bool HasState(const std::string& name) const { return FindState(name) != nullptr; }
    const AnimatorState* FindState(const std::string& name) const;
    // seconds; 0 for an unknown state
    float GetStateLength(const std::string& name) const;
    void SetDefaultState(std::string name) { m_defaultState = std::move(name); }

    // Starts the named state at `normalizedTime` (0 its start, 1 its end), from scratch even when it
    // is already playing, and shows its pose at once. False, and nothing changes, when the animator
    // is switched off, its object is inactive or no state has that name. The completion callback of
    // a state that is cut short is dropped.
    bool Play(const std::string& name, float normalizedTime = 0.0f, std::function<void()> onComplete = {});
    void Stop();

    bool IsPlaying() const { return Current() != nullptr; }
    bool IsPlaying(const std::string& name) const { return Current() && Current()->name == name; }
    // Empty when no state plays.
    std::string GetCurrentStateName() const { return Current() ? Current()->name : std::string(); }
    // seconds since the state's start; for a looping state the laps add up
    float GetCurrentStateTime() const { return m_time; }
    // State time over length: 1 once a state has ended; a looping state counts its laps (2.5 is
    // half-way through the third); 0 when none plays.
    float GetNormalizedTime() const;

    float GetSpeed() const { return m_speed; }
    // Negative or non-finite speeds count as 0 (held).
    void SetSpeed(float speed);
    AnimatorUpdateMode GetUpdateMode() const { return m_updateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { m_updateMode = mode; }

    // With an origin, position tracks move the object relative to it instead of to fixed places
    // (for animations that start wherever the object stands). None: absolute.
    void SetPositionOrigin(std::optional<glm::vec3> origin) { m_positionOrigin = origin; }
    std::optional<glm::vec3> GetPositionOrigin() const { return m_positionOrigin; }

    // Moves the current state on by `seconds` of its own clock (speed applies); the frame loop
    // calls it with the frame's time.
    void Advance(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    static constexpr size_t NONE = static_cast<size_t>(-1);

    const AnimatorState* Current() const { return m_current == NONE ? nullptr : &m_states[m_current]; }
    void Sample();
    void FireEventsUpTo(float time);
    void Apply(const AnimationTrack& track, float value);

    std::vector<AnimatorState> m_states;
    std::string m_defaultState;
    size_t m_current = NONE;  // index into m_states
    std::function<void()> m_onComplete;
    float m_time = 0.0f;  // seconds into the current state
    // The next event to fire: its index in the state's events (kept sorted by time) and its lap.
    size_t m_nextEvent = 0;
    int64_t m_eventLap = 0;
    bool m_completed = false;
    uint64_t m_playCount = 0;  // tells a callback's caller that the callback started something else
    float m_speed = 1.0f;
    AnimatorUpdateMode m_updateMode = AnimatorUpdateMode::UNSCALED_TIME;
    std::optional<glm::vec3> m_positionOrigin;
};

}  // namespace skid::ui
