// The fuzzed code runs without the engine layer's frame loop: no engine is current, so the time
// helpers read the system's wall clock.
#include "platform/engine/Engine.h"

namespace skid {

Engine* Engine::Current() {
    return nullptr;
}

}  // namespace skid
