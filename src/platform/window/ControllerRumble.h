#pragma once

#include <memory>

struct _SDL_GameController;

namespace skid {

// The first connected game controller's rumble, for the haptics' pulses in the window. None when no
// controller is connected (or none can rumble).
class ControllerRumble {
public:
    static std::unique_ptr<ControllerRumble> Open();
    ~ControllerRumble();
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    // `strength` 0..1 for `milliseconds`.
    void Pulse(float strength, int milliseconds);

private:
    explicit ControllerRumble(_SDL_GameController* controller) : m_controller(controller) {}
    _SDL_GameController* m_controller;
};

}  // namespace skid
