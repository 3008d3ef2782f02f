#pragma once

#include "platform/window/FontLibrary.h"
#include "platform/window/UIDrawCommand.h"

#include <glm/vec2.hpp>

#include <functional>
#include <vector>

struct SDL_Window;
struct ImDrawList;
struct ImDrawCmd;
struct ImFont;

namespace skid {

// Draws the interface's commands with Dear ImGui over the frame: rectangles and pies through a
// background draw list, texts in the library's font, wrapped to their rectangle and aligned in it.
// Game code never sees ImGui; it only fills in the interface model. A scene view is drawn by the
// view drawer at its place in the order, in the middle of ImGui's own drawing.
class UIPainter {
public:
    // Draws a scene view's camera into its rectangle (drawable pixels from the top left); ImGui's
    // render state is restored after it.
    using ViewDrawer = std::function<void(const UIDrawCommand&)>;

    UIPainter() = default;
    ~UIPainter();
    UIPainter(const UIPainter&) = delete;
    UIPainter& operator=(const UIPainter&) = delete;

    // Needs the window's current GL context. False when ImGui's backends could not start.
    bool Initialise(SDL_Window* window, void* glContext);
    // Draws into the current framebuffer; positions are drawable pixels from the top left.
    void Paint(const std::vector<UIDrawCommand>& commands);

    const FontLibrary& GetFonts() const { return m_fonts; }
    void SetViewDrawer(ViewDrawer drawer) { m_viewDrawer = std::move(drawer); }

private:
    struct PendingView {
        UIPainter* painter;
        const UIDrawCommand* command;
    };
    static void DrawViewCallback(const ImDrawList* list, const ImDrawCmd* command);

    void RebuildFontsIfNeeded();
    void PaintText(ImDrawList& list, const UIDrawCommand& command, glm::vec2 toPoints);

    FontLibrary m_fonts;
    bool m_initialised = false;
    ViewDrawer m_viewDrawer;
    std::vector<PendingView> m_pendingViews;  // this frame's scene views, for their callbacks
};

}  // namespace skid
