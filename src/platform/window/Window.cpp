/*
 * Opens an SDL window with its GL context and translates SDL events for the engine. PumpEvents
 * drains the queue into Handle, which feeds the pointer, raises the back action, asks the engine
 * to quit, or passes window events on. Those change the hidden and unfocused flags, from which
 * UpdatePaused derives a single pause state. The engine must outlive an attached window, because
 * the destructor still calls it. s_openWindows ties SDL's video subsystem to the first and last
 * window.
 */
#include "platform/window/Window.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/SystemBack.h"

#include <SDL.h>

#include <cstdlib>

namespace skid {

namespace {

// SDL's video subsystem is shared by every window of the process.
int s_openWindows = 0;

glm::vec2 EventPoint(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

// Looks only at the environment and connects to nothing, so Open can still fail after a true. A
// variable set to an empty string counts as unset.
bool Window::HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
    // Only the first window starts the subsystem; later ones find the count above zero and skip
    // the call.
    if (s_openWindows == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error("cannot start SDL's video: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window());
    // Counted as soon as the object exists, because its destructor counts down. Each failed return
    // below destroys the half-built window, which frees what it has so far and keeps the count
    // right.
    ++s_openWindows;

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // With high density allowed, the drawable may have more pixels than the window has points;
    // UpdateSurface passes both sizes on for that reason.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    window->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.size.x, options.size.y, flags);
    if (!window->m_window) {
        Log::Error("cannot open the game window: {}", SDL_GetError());
        return nullptr;
    }
    window->m_context = SDL_GL_CreateContext(window->m_window);
    if (!window->m_context) {
        Log::Error("no OpenGL 3.3 core context for the game window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->m_window, window->m_context);
    window->m_pauseOnFocusLoss = options.pauseOnFocusLoss;
    // True only when vsync was asked for and the driver took it. The swap interval belongs to the
    // current context, hence after SDL_GL_MakeCurrent.
    window->m_vsync = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    // Gives the pointer the real sizes at once, rather than leaving it on its defaults until the
    // first resize event.
    window->UpdateSurface();
    return window;
}

// The engine lets go of m_pointer before that member dies. Then the context goes before its
// window, and the video subsystem last, once no other window needs it.
Window::~Window() {
    if (m_engine) m_engine->SetPointerSource(nullptr);
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (--s_openWindows == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Attach(Engine& engine) {
    m_engine = &engine;
    engine.SetPointerSource(&m_pointer);
}

glm::ivec2 Window::GetDrawableSize() const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return {width, height};
}

glm::ivec2 Window::GetSize() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    return {width, height};
}

void Window::UpdateSurface() {
    m_pointer.SetSurface(glm::vec2(GetSize()), glm::vec2(GetDrawableSize()));
}

// The wait covers only the first event; the rest are taken without blocking. With 0, or after a
// wait that timed out, it just drains what is there.
void Window::PumpEvents(int waitMilliseconds) {
    SDL_Event event;
    if (waitMilliseconds > 0 && SDL_WaitEventTimeout(&event, waitMilliseconds)) Handle(event);
    while (SDL_PollEvent(&event)) Handle(event);
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(m_window);
}

void Window::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            if (m_engine) m_engine->Quit();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT)
                m_pointer.ButtonDown(EventPoint(event.button.x, event.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT)
                m_pointer.ButtonUp(EventPoint(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            m_pointer.Moved(EventPoint(event.motion.x, event.motion.y));
            break;
        case SDL_KEYDOWN:
            // The phone's back key; a held key repeats nothing.
            if (event.key.keysym.sym == SDLK_ESCAPE && !event.key.repeat) ui::SystemBack::Raise();
            break;
        default:
            break;
    }
}

void Window::HandleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // The release this records stays in the pointer until the next poll, so a drag cut
            // short by minimising ends in the first frame after the return.
            m_pointer.Cancel();
            m_hidden = true;
            UpdatePaused();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            // Clears only its own reason: a window that is back but still unfocused stays paused
            // when m_pauseOnFocusLoss is set.
            m_hidden = false;
            UpdatePaused();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press in progress ends either way; without the switch the game goes on behind
            // another window.
            m_pointer.Cancel();
            m_unfocused = true;
            UpdatePaused();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_unfocused = false;
            UpdatePaused();
            break;
        // One resize can send both events. UpdateSurface reads the sizes afresh, so running twice
        // gives the same result.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            UpdateSurface();
            break;
        // SDL adds SDL_QUIT only when the last window closes, so closing one of several is noticed
        // here alone.
        case SDL_WINDOWEVENT_CLOSE:
            if (m_engine) m_engine->Quit();
            break;
        default:
            break;
    }
}

// Tells the engine about changes only. With the focus switch on, losing the focus, minimising,
// restoring and regaining the focus give one SetPaused(true) at the first step and one
// SetPaused(false) at the last.
void Window::UpdatePaused() {
    const bool paused = m_hidden || (m_pauseOnFocusLoss && m_unfocused);
    if (paused == m_paused) return;
    m_paused = paused;
    if (m_engine) m_engine->SetPaused(paused);
}

}  // namespace skid
