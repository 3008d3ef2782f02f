/*
 * Measures a pointer drag from press to release and runs the action bound to its direction. The
 * update stores the position and game time of the press; the release passes the difference to the
 * classifier, whose result selects a callback.
 */
#include "cars/SwipeDetector.h"

#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/time/Time.h"

#include <cmath>

namespace QNGameplay {

namespace {
// Degrees between two directions, 0..180.
float AngleBetween(const glm::vec2& a, const glm::vec2& b) {
    const float cosine = glm::dot(a, b) / (glm::length(a) * glm::length(b));
    // Rounding can push the cosine just past 1, where acos would return NaN.
    return std::acos(skid::Mathf::Clamp(cosine, -1.0f, 1.0f)) * skid::Mathf::RAD2DEG;
}
}  // namespace

SwipeDetector::Swipe SwipeDetector::Classify(const glm::vec2& delta, float seconds) const {
    const float distance = glm::length(delta);
    // Written as negated comparisons so that NaN is rejected too. With a minimum distance of zero
    // or more, a zero-length drag also stops here, before the angle code divides by its length.
    if (!(seconds > 0.0f) || !(distance / seconds > m_minSpeed) || !(distance > m_minDist))
        return Swipe::NONE;
    const float fromLeft = AngleBetween(delta, {-1.0f, 0.0f});
    if (fromLeft < m_maxAngleDiff) return Swipe::LEFT;
    // One angle serves both sides: a drag of (100, 10) is about 174.3 degrees from left, so 5.7
    // from right.
    if (180.0f - fromLeft < m_maxAngleDiff) return Swipe::RIGHT;
    const float fromUp = AngleBetween(delta, {0.0f, 1.0f});
    if (fromUp < m_maxAngleDiff) return Swipe::UP;
    if (180.0f - fromUp < m_maxAngleDiff) return Swipe::DOWN;
    return Swipe::NONE;
}

void SwipeDetector::OnUpdate() {
    const skid::PointerState& pointer = skid::Input::Pointer();
    if (pointer.pressedThisFrame) {
        m_pressPosition = pointer.position;
        m_pressTime = skid::Time::time();
        m_pressed = true;
    }
    if (pointer.releasedThisFrame && m_pressed) {
        m_pressed = false;
        const auto seconds = static_cast<float>(skid::Time::time() - m_pressTime);
        Invoke(Classify(pointer.position - m_pressPosition, seconds));
    }
}

void SwipeDetector::Invoke(Swipe swipe) const {
    const std::function<void()>* action = nullptr;
    switch (swipe) {
        case Swipe::UP:
            action = &m_onSwipeUp;
            break;
        case Swipe::DOWN:
            action = &m_onSwipeDown;
            break;
        case Swipe::LEFT:
            action = &m_onSwipeLeft;
            break;
        case Swipe::RIGHT:
            action = &m_onSwipeRight;
            break;
        case Swipe::NONE:
            break;
    }
    // Calling an empty std::function throws, so an unbound direction is skipped.
    if (action && *action) (*action)();
}

}  // namespace QNGameplay
