/*
 * Plays one named state at a time by moving a clock forward and writing the state's curves to
 * objects, components and events. Each frame OnUpdate hands a time step to Advance, which samples
 * the pose, then fires the events passed, then reports completion, in that order. Callbacks may
 * call Play, Stop or AddState from inside this sequence. Play and Stop therefore raise
 * m_playCount, and the code around a callback compares it to learn whether its state is still the
 * one playing.
 */
#include "platform/ui/Animator.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace skid::ui {

namespace {
// A frame that spans many laps of a very short looping state catches up on one lap of events, not
// on every lap it skipped.
constexpr int64_t MAX_EVENT_LAPS_BEHIND = 1;
}  // namespace

void Animator::AddState(AnimatorState state) {
    if (!std::isfinite(state.length) || state.length < 0.0f) state.length = 0.0f;
    // FireEventsUpTo walks the events by index and stops at the first one still ahead, so they
    // must be in time order. The stable sort keeps events with equal times in the order they were
    // added.
    std::stable_sort(state.events.begin(), state.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (size_t i = 0; i < m_states.size(); ++i) {
        if (m_states[i].name != state.name) continue;
        // The playing state's events and length may change: it stops rather than run on half-replaced.
        if (i == m_current) Stop();
        m_states[i] = std::move(state);
        return;
    }
    m_states.push_back(std::move(state));
}

const AnimatorState* Animator::FindState(const std::string& name) const {
    for (const AnimatorState& state : m_states)
        if (state.name == name) return &state;
    return nullptr;
}

float Animator::GetStateLength(const std::string& name) const {
    const AnimatorState* state = FindState(name);
    return state ? state->length : 0.0f;
}

bool Animator::Play(const std::string& name, float normalizedTime, std::function<void()> onComplete) {
    if (!IsActiveAndEnabled()) return false;
    size_t index = NONE;
    for (size_t i = 0; i < m_states.size(); ++i)
        if (m_states[i].name == name) index = i;
    // All refusals come before the first change to a member, so a failed Play leaves the running
    // state and its callback alone.
    if (index == NONE) return false;

    const AnimatorState& state = m_states[index];
    ++m_playCount;
    m_current = index;
    m_onComplete = std::move(onComplete);
    m_completed = false;
    const float start = std::isfinite(normalizedTime) ? std::clamp(normalizedTime, 0.0f, 1.0f) : 0.0f;
    m_time = start * state.length;
    m_eventLap = 0;
    // Events strictly before the start are skipped, while one exactly at the start still fires.
    // Starting a 1 s state at 0.5 passes over an event at 0.25 and keeps one at 0.5, which fires
    // at the next Advance, not here.
    m_nextEvent = 0;
    while (m_nextEvent < state.events.size() && state.events[m_nextEvent].time < m_time) ++m_nextEvent;
    Sample();
    return true;
}

void Animator::Stop() {
    // Counted even when nothing plays. No pose is written, so the objects stay as last sampled.
    ++m_playCount;
    m_current = NONE;
    m_onComplete = nullptr;
    m_time = 0.0f;
}

float Animator::GetNormalizedTime() const {
    const AnimatorState* state = Current();
    if (!state) return 0.0f;
    // A state without length reads as ended, which also avoids dividing by zero.
    if (state->length <= 0.0f) return 1.0f;
    const float normalized = m_time / state->length;
    return state->loop ? normalized : std::min(normalized, 1.0f);
}

void Animator::SetSpeed(float speed) {
    m_speed = std::isfinite(speed) && speed > 0.0f ? speed : 0.0f;
}

void Animator::OnEnable() {
    if (!m_defaultState.empty()) Play(m_defaultState);
}

void Animator::OnDisable() {
    Stop();
}

void Animator::OnUpdate() {
    Advance(m_updateMode == AnimatorUpdateMode::UNSCALED_TIME ? Time::unscaledDeltaTime()
                                                              : Time::deltaTime());
}

void Animator::Advance(float seconds) {
    const AnimatorState* state = Current();
    if (!state) return;
    // A looping state of zero length is treated as a one-shot: it has no laps to count, so it
    // completes.
    const bool loops = state->loop && state->length > 0.0f;
    const float length = state->length;
    // A zero or invalid step does not return early, so a zero-length state still fires its events
    // and completes on a frame that takes no time.
    const float step = std::isfinite(seconds) && seconds > 0.0f ? seconds * m_speed : 0.0f;
    m_time += step;
    if (!loops) m_time = std::min(m_time, length);
    Sample();

    const uint64_t play = m_playCount;
    FireEventsUpTo(m_time);
    if (m_playCount != play) return;  // an event started another state or stopped this one

    if (!loops && m_time >= length && !m_completed) {
        // Marked done and moved out of the member before the call, because the callback may Play
        // another state and so assign m_onComplete while it is still running.
        m_completed = true;
        std::function<void()> onComplete = std::move(m_onComplete);
        m_onComplete = nullptr;
        if (onComplete) onComplete();
    }
}

void Animator::FireEventsUpTo(float time) {
    const uint64_t play = m_playCount;
    // The state is looked up again after every callback: one may add states, which moves them.
    for (const AnimatorState* state = Current(); state && m_playCount == play; state = Current()) {
        const std::vector<AnimationEvent>& events = state->events;
        if (events.empty()) return;
        const bool loops = state->loop && state->length > 0.0f;
        if (loops) {
            const auto lap = static_cast<int64_t>(std::floor(time / state->length));
            // With a length of 0.25 and the time jumping from 0 to 2.0, lap is 8 and m_eventLap 0.
            // The lap becomes 7, so the events of lap 7 fire, then those of lap 8 that are due,
            // and laps 0 to 6 are dropped.
            if (lap - m_eventLap > MAX_EVENT_LAPS_BEHIND) {
                m_eventLap = lap - MAX_EVENT_LAPS_BEHIND;
                m_nextEvent = 0;
            }
        }
        if (m_nextEvent >= events.size()) {
            if (!loops) return;
            m_nextEvent = 0;
            ++m_eventLap;
        }
        // Absolute time of the event across laps: lap 2 of a 1 s state with an event at 0.25 gives
        // 2.25.
        const double at = static_cast<double>(m_eventLap) * state->length + events[m_nextEvent].time;
        if (at > time) return;
        // Copied, and the index moved on first: the callback may replace this state and destroy
        // the stored function, and a nested Advance must not fire the same event again.
        std::function<void()> callback = events[m_nextEvent].callback;
        ++m_nextEvent;
        if (callback) callback();
    }
}

void Animator::Sample() {
    const AnimatorState* state = Current();
    if (!state) return;
    const bool loops = state->loop && state->length > 0.0f;
    // At 2.5 s a looping 1 s state samples 0.5. At exactly 1.0 it samples 0, the start pose, while
    // a one-shot samples 1.0, its end pose.
    const float at = loops ? std::fmod(m_time, state->length) : std::min(m_time, state->length);
    for (const AnimationTrack& track : state->tracks) Apply(track, track.curve.Evaluate(at));
}

void Animator::Apply(const AnimationTrack& track, float value) {
    GameObject* target = &GetGameObject();
    if (!track.path.empty()) {
        Transform* found = GetTransform().Find(track.path);
        // A path that matches no child skips this track only; the state's other tracks still
        // apply.
        if (!found) return;
        target = &found->GetGameObject();
    }
    Transform& transform = target->GetTransform();
    auto setPosition = [&](int axis) {
        glm::vec3 position = transform.GetLocalPosition();
        // Only one axis is written, so the others keep what they had. With an origin x of 30, a
        // curve value of 25 gives 55.
        position[axis] = value + (m_positionOrigin ? (*m_positionOrigin)[axis] : 0.0f);
        transform.SetLocalPosition(position);
    };
    auto setScale = [&](int axis) {
        glm::vec3 scale = transform.GetLocalScale();
        scale[axis] = value;
        transform.SetLocalScale(scale);
    };
    switch (track.property) {
        case AnimatedProperty::POSITION_X:
            return setPosition(0);
        case AnimatedProperty::POSITION_Y:
            return setPosition(1);
        case AnimatedProperty::POSITION_Z:
            return setPosition(2);
        case AnimatedProperty::SCALE_X:
            return setScale(0);
        case AnimatedProperty::SCALE_Y:
            return setScale(1);
        case AnimatedProperty::SCALE_Z:
            return setScale(2);
        case AnimatedProperty::GROUP_ALPHA:
            if (CanvasGroup* group = target->GetComponent<CanvasGroup>()) group->SetAlpha(value);
            return;
        case AnimatedProperty::GRAPHIC_ALPHA:
            // Every graphic on the object gets the alpha and keeps its own red, green and blue.
            for (Graphic* graphic : target->GetComponents<Graphic>()) {
                glm::vec4 color = graphic->GetColor();
                color.a = std::clamp(value, 0.0f, 1.0f);
                graphic->SetColor(color);
            }
            return;
        case AnimatedProperty::IMAGE_FILL:
            if (Image* image = target->GetComponent<Image>()) image->SetFillAmount(value);
            return;
    }
}

}  // namespace skid::ui
