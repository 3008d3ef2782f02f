#pragma once

#include "platform/window/WindowPointer.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace skid {

class Engine;

struct WindowOptions {
    std::string title = "Skidline";
    glm::ivec2 size{540, 960};  // window points: a portrait phone
    bool resizable = true;
    bool vsync = true;  // where the driver offers it; the frame pacer caps the rate either way
    bool visible = true;
    // Losing the input focus pauses the application and getting it back resumes it, as a phone
    // does when the player leaves for the browser. Off: only minimising or hiding pauses.
    bool pauseOnFocusLoss = false;
};

// The desktop window: SDL2 with an OpenGL 3.3 core context. Between frames it turns the window's
// events into the engine's: the left button and touches into the primary pointer, Escape into the
// interface's back action, minimising or hiding (and, when asked for, losing the focus) into the
// application's pause (showing it again, or the focus coming back, resumes), closing into quit.
class Window {
public:
    // None, with a log line saying why, when there is no display or no usable GL 3.3 context.
    static std::unique_ptr<Window> Open(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands the pointer to `engine` (until the window closes) and reports its events to it.
    void Attach(Engine& engine);
    // Handles every waiting event. Waits up to `waitMilliseconds` for the first one (for a paused
    // game that need not draw).
    void PumpEvents(int waitMilliseconds = 0);
    void SwapBuffers();

    glm::ivec2 GetDrawableSize() const;
    glm::ivec2 GetSize() const;
    bool IsPaused() const { return m_paused; }
    bool HasVsync() const { return m_vsync; }

    SDL_Window* GetSdlWindow() const { return m_window; }
    void* GetGlContext() const { return m_context; }
    WindowPointer& GetPointer() { return m_pointer; }

    // The desktop has a display to open a window on (X11 or Wayland).
    static bool HasDisplay();

private:
    Window() = default;
    void Handle(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event);
    void UpdatePaused();
    void UpdateSurface();

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    Engine* m_engine = nullptr;
    WindowPointer m_pointer;
    bool m_paused = false;
    bool m_hidden = false;     // minimised or hidden
    bool m_unfocused = false;  // the input focus went to another window
    bool m_pauseOnFocusLoss = false;
    bool m_vsync = false;
};

}  // namespace skid
