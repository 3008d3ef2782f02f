#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <optional>

namespace skid::ui {
class Animator;
class Text;
}  // namespace skid::ui

namespace QNGameplay {

// The player's big race position on the game screen: the number, its ordinal suffix, and a pulse
// when the player climbs.
class PositionNumber final : public skid::Component {
public:
    static constexpr const char* ANIM_INTRO = "intro";
    static constexpr const char* ANIM_OUTRO = "outro";
    static constexpr const char* ANIM_PULSE = "pulse";

    void SetTexts(skid::ui::Text* number, skid::ui::Text* extension);
    void SetAnimator(skid::ui::Animator* animator);

    // `position` 0-based, the leader at 0.
    void UpdatePosition(int position);
    void MoveIntoScreen();
    void MoveOffScreen();

    int GetDisplayedPosition() const { return m_displayedPosition; }
    std::optional<int> GetBestSoFar() const { return m_bestSoFar; }

    void OnCreate() override;

private:
    void Play(const char* state);

    skid::ObjectRef<skid::ui::Text> m_positionNumber;
    skid::ObjectRef<skid::ui::Text> m_positionExtension;
    skid::ObjectRef<skid::ui::Animator> m_animator;
    int m_displayedPosition = -1;
    std::optional<int> m_bestSoFar;
};

}  // namespace QNGameplay
