#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Animator.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace QNCore::UI {

// One animation state the UI animator knows, by the name of the engine animator's state.
struct UIAnimState {
    std::string animationName;
    // The state's position tracks move the object relative to where it stood when the state began.
    bool isPositionRelative = false;
    // The state's first frame shows the object where it stood, not at the clip's first key.
    bool overrideFirstPosition = false;
    size_t nameHash = 0;
};

// Plays the named states of the engine animator on its object and says when one has finished.
// Screens and popups animate through it.
class UIAnimator final : public skid::Component {
public:
    // Lists a state (one more with the same name replaces it).
    void AddState(const std::string& stateName);
    void AddState(UIAnimState state);
    // The engine animator it drives; by default the one on its own object.
    void SetAnimator(skid::ui::Animator* animator) { m_animator = animator; }
    skid::ui::Animator* GetAnimator() const { return m_animator.Get(); }

    // Starts the listed state at normalised time `startTime`; `onFinished` is called once, the first
    // frame the state has played to its end. Nothing happens (and false comes back, and onFinished is
    // never called) when the engine animator is missing or off, when `checkIsPlayingFirst` is set and
    // the state is already playing, when the object is inactive, or when the state is not listed or
    // the engine animator has no state of that name. Callers that must hear back check the answer.
    bool PlayAnimation(const std::string& animationName, std::function<void()> onFinished = {},
                       float startTime = 0.0f, bool checkIsPlayingFirst = false);

    bool HasAnimationStateWithName(const std::string& stateName) const;
    const UIAnimState* GetAnimStateFromAnimationName(const std::string& animationName) const;
    // The active state's name; empty when none is active.
    std::string GetCurrentAnim() const;
    void SetAnimatorSpeed(float speed);
    void StopAnimator();

    // Editor flags: switch the engine animator on when this is enabled, and go on with the active
    // state where it was (the engine animator forgets it when switched off).
    void SetTurnOnAnimatorOnEnable(bool turnOn) { m_turnOnAnimatorOnEnable = turnOn; }
    void SetContinueAnimationOnEnable(bool continueOnEnable) {
        m_continueAnimationOnEnable = continueOnEnable;
    }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;

private:
    const UIAnimState* FindListed(const std::string& name) const;
    void BeginState(const UIAnimState& state);

    std::vector<UIAnimState> m_animStates;
    skid::ObjectRef<skid::ui::Animator> m_animator;
    bool m_continueAnimationOnEnable = false;
    bool m_turnOnAnimatorOnEnable = true;

    std::string m_activeState;  // empty: none
    std::function<void()> m_onFinished;
    std::string m_onFinishedState;  // the state whose end onFinished waits for
    bool m_started = false;         // the active state has had its first frame
    bool m_finished = false;
    float m_clipTime = 0.0f;  // normalised time the active state had reached, for resuming
    glm::vec3 m_startPosition{0.0f};
};

}  // namespace QNCore::UI
