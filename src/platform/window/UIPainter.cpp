/*
 * Turns a list of interface commands into one ImGui frame and renders it into the current
 * framebuffer. Paint first lets the font library take in the texts and rebuild its atlas, then
 * opens the frame, scales the commands from pixels to points and queues them on the background
 * draw list in their given order. Scene views are queued as callbacks, which run during the final
 * render and find their way back through m_pendingViews. Until Initialise has succeeded, Paint and
 * the destructor do nothing.
 */
#include "platform/window/UIPainter.h"

#include "platform/log/Log.h"
#include "platform/window/TextFitting.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <string_view>

namespace skid {

namespace {

// Has to fit the context the painter is given; Window opens a 3.3 core one.
constexpr const char* GLSL_VERSION = "#version 330 core";
constexpr int RADIAL_SEGMENTS = 48;  // per full turn

ImU32 ToImColor(const glm::vec4& color) {
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
               std::clamp(color.b, 0.0f, 1.0f), std::clamp(color.a, 0.0f, 1.0f)));
}

ImVec2 ToImVec(glm::vec2 v) {
    return ImVec2(v.x, v.y);
}

}  // namespace

// The OpenGL backend deletes its GL objects here, so the painter must go while the GL context is
// still alive. The backends shut down before the ImGui context that holds their state.
UIPainter::~UIPainter() {
    if (!m_initialised) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool UIPainter::Initialise(SDL_Window* window, void* glContext) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the player's working directory
    io.LogFilename = nullptr;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init(GLSL_VERSION)) {
        Log::Error("the interface painter could not start ImGui's SDL2/OpenGL3 backends");
        ImGui::DestroyContext();
        return false;
    }
    m_initialised = true;
    // Built before the first frame, because the OpenGL backend uploads the atlas to its texture
    // when that frame starts.
    m_fonts.Build(*io.Fonts);
    return true;
}

// Must run outside NewFrame and Render, since ImGui locks the atlas between them. The texture is a
// copy of the atlas, so it is dropped and uploaded again around the build.
void UIPainter::RebuildFontsIfNeeded() {
    if (!m_fonts.NeedsRebuild()) return;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    m_fonts.Build(*ImGui::GetIO().Fonts);
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void UIPainter::Paint(const std::vector<UIDrawCommand>& commands) {
    if (!m_initialised) return;
    // Every text is announced before the frame opens; once it is open the atlas can no longer
    // change for a character that turns up late.
    for (const UIDrawCommand& command : commands)
        if (command.kind == UIDrawCommand::Kind::TEXT) m_fonts.Require(command.text);
    RebuildFontsIfNeeded();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // ImGui lays out in window points; the commands are in drawable pixels.
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    // At a framebuffer scale of 2 this is 0.5: a corner at pixel 200 goes to ImGui as point 100,
    // and the backend scales it back to 200. A scale of zero falls back to 1 instead of dividing
    // by it.
    const glm::vec2 toPoints{scale.x > 0.0f ? 1.0f / scale.x : 1.0f, scale.y > 0.0f ? 1.0f / scale.y : 1.0f};
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    m_pendingViews.clear();
    // The callbacks keep pointers into it: no growth once drawing has begun.
    m_pendingViews.reserve(
        static_cast<size_t>(std::count_if(commands.begin(), commands.end(), [](const UIDrawCommand& command) {
            return command.kind == UIDrawCommand::Kind::SCENE_VIEW;
        })));
    for (const UIDrawCommand& command : commands) {
        const glm::vec2 min = command.min * toPoints;
        const glm::vec2 max = command.max * toPoints;
        switch (command.kind) {
            case UIDrawCommand::Kind::RECT:
                list.AddRectFilled(ToImVec(min), ToImVec(max), ToImColor(command.color));
                break;
            case UIDrawCommand::Kind::RADIAL: {
                const glm::vec2 centre = (min + max) * 0.5f;
                // The shorter side decides, so the pie stays round: a 100 by 60 rectangle gives a
                // radius of 30.
                const float radius = std::min(max.x - min.x, max.y - min.y) * 0.5f;
                // Clockwise on screen from twelve o'clock (y grows downwards here).
                const float start = -glm::half_pi<float>();
                const float end = start + glm::two_pi<float>() * std::min(command.fill, 1.0f);
                // Keeps the smoothness equal for every fill: a quarter turn gets 12 segments. A
                // sliver of 0.01 would round down to none, so three is the least.
                const int segments = std::max(3, static_cast<int>(RADIAL_SEGMENTS * command.fill));
                list.PathLineTo(ToImVec(centre));
                list.PathArcTo(ToImVec(centre), radius, start, end, segments);
                list.PathFillConvex(ToImColor(command.color));
                break;
            }
            case UIDrawCommand::Kind::TEXT:
                PaintText(list, command, toPoints);
                break;
            case UIDrawCommand::Kind::SCENE_VIEW:
                if (!m_viewDrawer) break;
                // Holds a pointer into the caller's vector, which is enough because the callback
                // runs before Paint returns.
                m_pendingViews.push_back({this, &command});
                list.AddCallback(&UIPainter::DrawViewCallback, &m_pendingViews.back());
                // The drawer leaves its own GL state behind; ImGui's has to be set up again before
                // the commands that follow.
                list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
                break;
        }
    }
    ImGui::Render();
    // The queued view callbacks run in here, so neither `commands` nor m_pendingViews may change
    // before it returns.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m_pendingViews.clear();
}

// Static because ImGui takes a plain function pointer; the painter comes back through the user
// data.
void UIPainter::DrawViewCallback(const ImDrawList*, const ImDrawCmd* command) {
    const auto* view = static_cast<const PendingView*>(command->UserCallbackData);
    if (view && view->painter->m_viewDrawer) view->painter->m_viewDrawer(*view->command);
}

void UIPainter::PaintText(ImDrawList& list, const UIDrawCommand& command, glm::vec2 toPoints) {
    ImFont* font = m_fonts.GetFont();
    if (!font) return;
    float size = command.fontPixels * toPoints.y;
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (!(size > 0.0f)) return;
    const glm::vec2 min = command.min * toPoints;
    const glm::vec2 max = command.max * toPoints;
    const float width = max.x - min.x;
    // A minimum of zero keeps the requested size, whether the text fits or not. The lines below
    // are broken at the size chosen here, so wrapping and drawing agree.
    if (command.minFontPixels > 0.0f)
        size = TextFitting::FitSize(*font, command.text, max - min, size, command.minFontPixels * toPoints.y,
                                    command.wrap);
    const std::vector<std::string_view> lines =
        TextFitting::Lines(*font, size, command.text, width, command.wrap);
    // The block sits in the middle of its rectangle, spilling evenly when it is taller.
    const float lineHeight = size;
    // A rectangle from 100 to 160 with three lines of 30 starts at 130 - 45 = 85 and ends at 175,
    // 15 over on both sides.
    float y = (min.y + max.y) * 0.5f - lineHeight * static_cast<float>(lines.size()) * 0.5f;
    const ImU32 color = ToImColor(command.color);
    for (std::string_view line : lines) {
        // A blank line draws nothing but still takes its height, as the block's height counted it.
        if (line.empty()) {
            y += lineHeight;
            continue;
        }
        const char* begin = line.data();
        const char* end = line.data() + line.size();
        const float lineWidth = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
        float x = min.x;
        if (command.alignment == ui::TextAlignment::CENTER) x = (min.x + max.x - lineWidth) * 0.5f;
        if (command.alignment == ui::TextAlignment::RIGHT) x = max.x - lineWidth;
        list.AddText(font, size, ImVec2(x, y), color, begin, end);
        y += lineHeight;
    }
}

}  // namespace skid
