/*
 * Breaks a text into lines with Dear ImGui's font metrics and searches for a size at which they
 * fit a box. FitSize calls Lines and Width again for each size it tries, because the wrapping
 * changes with the size. The lines are views into the caller's text, which must outlive them.
 */
#include "platform/window/TextFitting.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace skid {

namespace {
constexpr float FIT_STEP = 1.0f;  // pixels between the sizes tried

// Splits at spaces and line breaks and skips the empty pieces between repeated ones.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of(" \n", start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}
}  // namespace

std::vector<std::string_view> TextFitting::Lines(const ImFont& font, float size, std::string_view text,
                                                 float width, bool wrap) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The `<=` gives the empty stretch after a final line break its own turn, so "a" plus a break
    // makes two lines and an empty text makes one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const char* at = text.data() + start;
        const char* paragraphEnd = text.data() + end;
        if (at == paragraphEnd) lines.emplace_back();
        while (at < paragraphEnd) {
            const char* cut = wrap && width > 0.0f
                                  ? font.CalcWordWrapPositionA(size / font.FontSize, at, paragraphEnd, width)
                                  : paragraphEnd;
            if (cut <= at) cut = at + 1;  // a single character wider than the box still goes on a line
            std::string_view line(at, static_cast<size_t>(cut - at));
            while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
            lines.push_back(line);
            // Spaces at a wrap end up on neither line, so they add no width and do not indent the
            // next one.
            at = cut;
            while (at < paragraphEnd && *at == ' ') ++at;
        }
        start = end + 1;
    }
    return lines;
}

float TextFitting::Width(const ImFont& font, float size, const std::vector<std::string_view>& lines) {
    float widest = 0.0f;
    for (std::string_view line : lines)
        widest = std::max(widest,
                          font.CalcTextSizeA(size, FLT_MAX, 0.0f, line.data(), line.data() + line.size()).x);
    return widest;
}

float TextFitting::FitSize(const ImFont& font, std::string_view text, glm::vec2 box, float largest,
                           float smallest, bool wrap) {
    // Crossed limits give `largest`, since the loop then never runs.
    smallest = std::min(smallest, largest);
    // From 40 down to 12, the sizes 40, 39 and so on to 13 are measured; 12 is returned unmeasured
    // as the floor.
    for (float size = largest; size > smallest; size -= FIT_STEP) {
        const std::vector<std::string_view> lines = Lines(font, size, text, box.x, wrap);
        // A wrapped text fits only when no word had to break between its characters.
        const bool fitsAcross = Width(font, size, wrap ? Words(text) : lines) <= box.x;
        const bool fitsDown = size * static_cast<float>(lines.size()) <= box.y;
        if (fitsAcross && fitsDown) return size;
    }
    return smallest;
}

}  // namespace skid
