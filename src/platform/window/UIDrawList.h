#pragma once

#include "platform/window/UIDrawCommand.h"

#include <string>
#include <string_view>
#include <vector>

namespace skid {

class Scene;

// What the interface model of a scene looks like this frame, as a list of drawing commands in
// drawing order (the event system's order, so what is on top is what takes a press). Kept apart
// from the painter so the layout can be checked without a window.
//
// Images are flat rectangles of their colour (filled ones cut to their fill amount), texts are
// drawn in their size and colour; a control that cannot be used is dimmed and the one held down is
// darkened, like the phone's buttons.
class UIDrawList {
public:
    // Multiplies a control's own image: held down, and not usable.
    static constexpr glm::vec4 PRESSED_TINT{0.78f, 0.78f, 0.78f, 1.0f};
    static constexpr glm::vec4 DISABLED_TINT{0.78f, 0.78f, 0.78f, 0.5f};

    static std::vector<UIDrawCommand> Collect(const Scene& scene);

    // The text without the markup tags a rich text understands (<b>, <i>, <color=...>,
    // <size=...> and their closing tags); anything else in angle brackets stays as written.
    static std::string StripRichText(std::string_view text);
};

}  // namespace skid
