/*
 * Opens the first game controller that SDL can open and plays pulses on it. The object owns both
 * the controller and one reference on SDL's controller subsystem, and gives them back when
 * destroyed.
 */
#include "platform/window/ControllerRumble.h"

#include "platform/log/Log.h"

#include <SDL.h>

#include <algorithm>

namespace skid {

std::unique_ptr<ControllerRumble> ControllerRumble::Open() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
            Log::Info("haptics: {} rumbles", SDL_GameControllerName(controller));
            return std::unique_ptr<ControllerRumble>(new ControllerRumble(controller));
        }
    }
    // SDL counts subsystem starts, so the one above must be matched here, as no object exists to
    // do it.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return nullptr;
}

ControllerRumble::~ControllerRumble() {
    // The controller is closed while its subsystem is still running.
    SDL_GameControllerClose(m_controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void ControllerRumble::Pulse(float strength, int milliseconds) {
    // Clamping first keeps the product within 16 bits: 0.5 gives 32767, and 2.0 gives 65535. Both
    // motors get the same level.
    const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xffff);
    SDL_GameControllerRumble(m_controller, level, level, static_cast<Uint32>(std::max(0, milliseconds)));
}

}  // namespace skid
