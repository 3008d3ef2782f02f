/*
 * Turns a kind of haptic pulse into a rumble strength and length through one switch; having no
 * default, it lets a compiler warn about a kind that is left out.
 */
#pragma once

#include "core/services/Services.h"

namespace QNScenes {

// How each kind of haptic pulse feels on a game controller: strength 0..1 and milliseconds.
struct RumbleDesign {
    float strength;
    int milliseconds;
};

inline RumbleDesign RumbleFor(QNCore::HapticType type) {
    using QNCore::HapticType;
    switch (type) {
        case HapticType::SELECTION:
            return {0.15f, 20};
        case HapticType::LIGHT:
            return {0.3f, 40};
        case HapticType::MEDIUM:
            return {0.55f, 60};
        case HapticType::HEAVY:
            return {0.9f, 90};
        case HapticType::NOTIFICATION:
            return {0.4f, 80};
        case HapticType::SUCCESS:
            return {0.5f, 120};
        case HapticType::WARNING:
            return {0.6f, 100};
        case HapticType::FAIL:
            return {0.8f, 150};
    }
    // A value outside the kinds above gets zero strength for zero time.
    return {0.0f, 0};
}

}  // namespace QNScenes
