#pragma once

#include "platform/scene/Component.h"

namespace QNGameplay {

// Drives an opponent's car. For now it only marks its car as an opponent's: a car whose object
// carries one is not the player's.
class AICarController final : public skid::Component {};

}  // namespace QNGameplay
