/*
 * Draws a frame in a fixed order: root canvases take the drawable size, the world is drawn, then
 * the painter lays the collected interface over it, calling back into the scene renderer for each
 * view command that has a camera.
 */
#include "platform/window/WindowRenderer.h"

#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/window/UIDrawList.h"
#include "platform/window/Window.h"

namespace skid {

bool WindowRenderer::Initialise() {
    return m_sceneRenderer.Initialise() &&
           m_painter.Initialise(m_window.GetSdlWindow(), m_window.GetGlContext());
}

void WindowRenderer::Render(Scene& scene) {
    const glm::ivec2 drawable = m_window.GetDrawableSize();
    if (drawable.x <= 0 || drawable.y <= 0) return;
    // Root canvases cover the whole surface; the scaler on each decides its canvas units.
    for (ui::Canvas* canvas : scene.FindObjectsOfType<ui::Canvas>())
        if (canvas->IsRootCanvas()) canvas->SetPixelSize(glm::vec2(drawable));
    m_sceneRenderer.Render(scene, drawable);
    m_painter.SetViewDrawer([this, &scene, drawable](const UIDrawCommand& view) {
        if (view.camera) m_sceneRenderer.RenderView(scene, *view.camera, view.min, view.max, drawable);
    });
    m_painter.Paint(UIDrawList::Collect(scene));
    // The drawer holds `scene` by reference, so it is dropped before Render returns.
    m_painter.SetViewDrawer({});
}

}  // namespace skid
