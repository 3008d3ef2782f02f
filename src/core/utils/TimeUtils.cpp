/*
 * Reads wall-clock milliseconds from the current engine's clock, or from the system clock when
 * there is none.
 */
#include "core/utils/TimeUtils.h"

#include "platform/engine/Engine.h"

namespace QNCore::Utils {

int64_t TimeUtils::GetEpochTimeMills() {
    if (skid::Engine* engine = skid::Engine::Current()) return engine->GetWallClock().NowMilliseconds();
    return skid::SystemWallClock().NowMilliseconds();
}

}  // namespace QNCore::Utils
