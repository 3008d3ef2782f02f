#pragma once

#include "platform/window/FontLibrary.h"
#include "platform/window/UIDrawCommand.h"

#include <glm/vec2.hpp>

#include <vector>

struct SDL_Window;
struct ImDrawList;
struct ImFont;

namespace skid {

// Draws the interface's commands with Dear ImGui over the frame: rectangles and pies through a
// background draw list, texts in the library's font, wrapped to their rectangle and aligned in it.
// Game code never sees ImGui; it only fills in the interface model.
class UIPainter {
public:
    UIPainter() = default;
    ~UIPainter();
    UIPainter(const UIPainter&) = delete;
    UIPainter& operator=(const UIPainter&) = delete;

    // Needs the window's current GL context. False when ImGui's backends could not start.
    bool Initialise(SDL_Window* window, void* glContext);
    // Draws into the current framebuffer; positions are drawable pixels from the top left.
    void Paint(const std::vector<UIDrawCommand>& commands);

    const FontLibrary& GetFonts() const { return m_fonts; }

private:
    void RebuildFontsIfNeeded();
    void PaintText(ImDrawList& list, const UIDrawCommand& command, glm::vec2 toPoints);

    FontLibrary m_fonts;
    bool m_initialised = false;
};

}  // namespace skid
