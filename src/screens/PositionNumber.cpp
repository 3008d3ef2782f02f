/*
 * Shows a 0-based race position as an ordinal and pulses when it beats the best so far, where
 * lower is better. The texts and the animator are optional, and a missing one is skipped.
 */
#include "screens/PositionNumber.h"

#include "core/utils/NumberText.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

#include <string>

namespace QNGameplay {

void PositionNumber::SetTexts(skid::ui::Text* number, skid::ui::Text* extension) {
    m_positionNumber = number;
    m_positionExtension = extension;
}

void PositionNumber::SetAnimator(skid::ui::Animator* animator) {
    m_animator = animator;
}

void PositionNumber::OnCreate() {
    // An animator that was set earlier is kept.
    if (!m_animator) m_animator = GetGameObject().GetComponent<skid::ui::Animator>();
}

// With a best of 2, position 3 leaves it alone, while 4 makes 4 the new best because 2 + 1 < 4.
// Position 3 after that is a climb and pulses.
void PositionNumber::UpdatePosition(int position) {
    // Falling back more than one place resets the best, so climbing back pulses again; a one-place
    // wobble behind the best does not.
    if (!m_bestSoFar || *m_bestSoFar + 1 < position) {
        m_bestSoFar = position;
    } else if (position < *m_bestSoFar && m_displayedPosition != -1) {
        Play(ANIM_PULSE);
        m_bestSoFar = position;
    }
    if (m_positionNumber) m_positionNumber->SetText(std::to_string(position + 1));
    if (m_positionExtension) m_positionExtension->SetText(QNCore::Utils::OrdinalSuffix(position + 1));
    m_displayedPosition = position;
}

void PositionNumber::MoveIntoScreen() {
    Play(ANIM_INTRO);
}
void PositionNumber::MoveOffScreen() {
    Play(ANIM_OUTRO);
}

void PositionNumber::Play(const char* state) {
    if (m_animator) m_animator->Play(state);
}

}  // namespace QNGameplay
