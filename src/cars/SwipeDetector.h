#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <functional>

namespace QNGameplay {

// Maps fast swipes of the pointer to four actions the scene binds: a release that moved far
// enough, fast enough and close enough to one of the four screen directions runs that action.
class SwipeDetector final : public skid::Component {
public:
    enum class Swipe { NONE, UP, DOWN, LEFT, RIGHT };

    float m_maxAngleDiff = 45.0f;  // degrees either side of a direction
    float m_minDist = 60.0f;       // pixels
    float m_minSpeed = 1500.0f;    // pixels per second
    std::function<void()> m_onSwipeUp;
    std::function<void()> m_onSwipeDown;
    std::function<void()> m_onSwipeLeft;
    std::function<void()> m_onSwipeRight;

    // The swipe a drag of `delta` pixels over `seconds` of game time makes. A swipe of no duration
    // has no speed and is none.
    Swipe Classify(const glm::vec2& delta, float seconds) const;

    void OnUpdate() override;

private:
    void Invoke(Swipe swipe) const;

    glm::vec2 m_pressPosition{0.0f};
    double m_pressTime = 0.0;
    bool m_pressed = false;
};

}  // namespace QNGameplay
