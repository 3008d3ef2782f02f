#pragma once

#include "platform/scene/MonoSingleton.h"

namespace QNCore::Utils {

// The scene singleton base of the game's managers (the engine's, under the framework's name).
template <typename T>
using MonoSingleton = skid::MonoSingleton<T>;

}  // namespace QNCore::Utils
