#pragma once

#include <glm/vec2.hpp>

#include <string_view>
#include <vector>

struct ImFont;

namespace skid {

// How a text is laid out in its rectangle with a font: its lines, and the size it is drawn at when
// it is fitted to the rectangle. Sizes and widths are in the font's pixels.
class TextFitting {
public:
    // The text's own line breaks, then, when wrapping, its words wrapped to `width` (a word wider
    // than the width breaks between its characters).
    static std::vector<std::string_view> Lines(const ImFont& font, float size, std::string_view text,
                                               float width, bool wrap);
    // The widest of the lines at `size`.
    static float Width(const ImFont& font, float size, const std::vector<std::string_view>& lines);
    // The largest size from `largest` down to `smallest` at which the text's lines fit inside `box`
    // (one line as tall as the size); `smallest` when none does.
    static float FitSize(const ImFont& font, std::string_view text, glm::vec2 box, float largest,
                         float smallest, bool wrap);
};

}  // namespace skid
