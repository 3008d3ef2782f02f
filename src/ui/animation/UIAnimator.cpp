/*
 * Drives one engine animator through a list of named states. PlayAnimation checks that a state can
 * start, hands it to the engine animator and records it as active. OnLateUpdate then compares that
 * record with what the engine animator is really playing, adopts a listed state it entered by
 * itself, and calls the finish callback. OnDisable switches the engine animator off, and OnEnable
 * can resume the active state from the time last recorded. A state has to be listed with AddState
 * before it can be played or adopted.
 */
#include "ui/animation/UIAnimator.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"

#include <functional>

namespace QNCore::UI {

void UIAnimator::AddState(const std::string& stateName) {
    AddState(UIAnimState{stateName});
}

void UIAnimator::AddState(UIAnimState state) {
    // Filled in here whatever the caller set, because FindListed skips an entry whose hash differs
    // before it compares names.
    state.nameHash = std::hash<std::string>{}(state.animationName);
    for (UIAnimState& listed : m_animStates) {
        if (listed.animationName == state.animationName) {
            listed = std::move(state);
            return;
        }
    }
    // Growing the list can move its entries, so a pointer from GetAnimStateFromAnimationName must
    // not be kept across AddState.
    m_animStates.push_back(std::move(state));
}

const UIAnimState* UIAnimator::FindListed(const std::string& name) const {
    const size_t hash = std::hash<std::string>{}(name);
    for (const UIAnimState& state : m_animStates)
        if (state.nameHash == hash && state.animationName == name) return &state;
    return nullptr;
}

bool UIAnimator::HasAnimationStateWithName(const std::string& stateName) const {
    return FindListed(stateName) != nullptr;
}

const UIAnimState* UIAnimator::GetAnimStateFromAnimationName(const std::string& animationName) const {
    return FindListed(animationName);
}

std::string UIAnimator::GetCurrentAnim() const {
    return m_activeState;
}

void UIAnimator::OnCreate() {
    // An animator given through SetAnimator before creation is kept.
    if (!m_animator) m_animator = GetComponent<skid::ui::Animator>();
}

bool UIAnimator::PlayAnimation(const std::string& animationName, std::function<void()> onFinished,
                               float startTime, bool checkIsPlayingFirst) {
    skid::ui::Animator* animator = m_animator.Get();
    if (!animator || !animator->IsActiveAndEnabled()) return false;
    if (checkIsPlayingFirst && animator->IsPlaying(animationName)) return false;
    if (!GetGameObject().IsActiveInHierarchy()) return false;
    const UIAnimState* state = FindListed(animationName);
    if (!state) return false;

    const glm::vec3 position = GetTransform().GetLocalPosition();
    const std::optional<glm::vec3> previousOrigin = animator->GetPositionOrigin();
    // The origin has to be in place before the state starts. If Play refuses, the previous one is
    // put back, so a state still running keeps its own.
    animator->SetPositionOrigin(state->isPositionRelative ? std::optional<glm::vec3>(position)
                                                          : std::nullopt);
    if (!animator->Play(animationName, startTime)) {
        animator->SetPositionOrigin(previousOrigin);
        return false;
    }
    m_startPosition = position;
    // Replaced only once the new state has started; a callback still waiting for an earlier state
    // is dropped without being called.
    m_onFinished = std::move(onFinished);
    m_onFinishedState = animationName;
    BeginState(*state);
    return true;
}

void UIAnimator::BeginState(const UIAnimState& state) {
    m_activeState = state.animationName;
    m_started = false;
    m_finished = false;
    m_clipTime = 0.0f;
}

void UIAnimator::OnLateUpdate() {
    skid::ui::Animator* animator = m_animator.Get();
    if (!animator) return;
    const std::string current = animator->GetCurrentStateName();
    if (!current.empty() && current != m_activeState) {
        // The engine animator moved on by itself (its default state on being switched on).
        if (const UIAnimState* listed = FindListed(current)) {
            BeginState(*listed);
            // A callback waiting for this very state survives the restart; one waiting for another
            // state would never be due, so it is dropped.
            if (m_onFinishedState != current) m_onFinished = nullptr;
        }
    }
    if (m_activeState.empty() || current != m_activeState) return;

    const UIAnimState* state = FindListed(m_activeState);
    if (!m_started) {
        m_started = true;
        if (state && state->overrideFirstPosition) GetTransform().SetLocalPosition(m_startPosition);
    }
    m_clipTime = animator->GetNormalizedTime();
    if (!m_finished && m_clipTime >= 1.0f) {
        m_finished = true;
        // Moved out before the call, so a callback that starts another animation can store a new
        // callback without this one overwriting or clearing it.
        std::function<void()> onFinished = std::move(m_onFinished);
        m_onFinished = nullptr;
        if (onFinished && m_onFinishedState == m_activeState) onFinished();
    }
}

void UIAnimator::SetAnimatorSpeed(float speed) {
    if (skid::ui::Animator* animator = m_animator.Get()) animator->SetSpeed(speed);
}

void UIAnimator::StopAnimator() {
    if (skid::ui::Animator* animator = m_animator.Get()) animator->Stop();
    m_activeState.clear();
    m_onFinished = nullptr;
}

void UIAnimator::OnEnable() {
    skid::ui::Animator* animator = m_animator.Get();
    if (!animator) return;
    if (m_turnOnAnimatorOnEnable) animator->SetEnabled(true);
    // A state that had reached its end is not played again. One switched off at 0.5 goes on from
    // 0.5, the last time OnLateUpdate recorded.
    if (m_continueAnimationOnEnable && !m_activeState.empty() && !m_finished) {
        // The engine animator started over when it was switched on; go back to where it was.
        animator->Play(m_activeState, m_clipTime);
    }
}

void UIAnimator::OnDisable() {
    if (skid::ui::Animator* animator = m_animator.Get()) animator->SetEnabled(false);
}

}  // namespace QNCore::UI
