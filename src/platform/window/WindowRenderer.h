#pragma once

#include "platform/engine/Engine.h"
#include "platform/window/SceneRenderer.h"
#include "platform/window/UIPainter.h"

namespace skid {

class Window;

// The engine's renderer in the window: at the end of every frame it gives the main camera and the
// root canvases the window's drawable size, draws the world through the main camera and the
// interface model on top. Swapping the buffers is the frame loop's, so a screenshot can be read in
// between.
class WindowRenderer final : public Renderer {
public:
    explicit WindowRenderer(Window& window) : m_window(window) {}

    // False when the window's context cannot run the renderer or ImGui.
    bool Initialise();
    void Render(Scene& scene) override;

    SceneRenderer& GetSceneRenderer() { return m_sceneRenderer; }
    const UIPainter& GetPainter() const { return m_painter; }

private:
    Window& m_window;
    SceneRenderer m_sceneRenderer;
    UIPainter m_painter;
};

}  // namespace skid
