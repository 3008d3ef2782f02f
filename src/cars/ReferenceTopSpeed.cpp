/*
 * Looks up a level's reference top speed on a fixed curve, taking the level from the track manager
 * when none is given.
 */
#include "cars/ReferenceTopSpeed.h"

#include "platform/math/Mathf.h"
#include "track/TrackManager.h"

#include <array>

namespace QNGameplay {

namespace {
// Keys and values pair up by index: level 3, halfway from 0 to 6, gives 100.
constexpr std::array<float, 4> TOP_SPEED_LEVELS{0.0f, 6.0f, 20.0f, 1000.0f};
constexpr std::array<float, 4> TOP_SPEED_VALUES{90.0f, 110.0f, 140.0f, 160.0f};
}  // namespace

float ReferenceTopSpeed::ForLevel(int32_t level) {
    return skid::Mathf::EvaluateLerpCurve(TOP_SPEED_LEVELS, TOP_SPEED_VALUES, static_cast<float>(level));
}

float ReferenceTopSpeed::ForCurrentLevel() {
    return ForLevel(TrackManager::GetIndex());
}

}  // namespace QNGameplay
