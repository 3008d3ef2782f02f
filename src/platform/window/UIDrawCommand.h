#pragma once

#include "platform/ui/Text.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace skid {

class Camera;

// One thing the interface draws this frame, in the painter's frame: pixels from the top left of
// the surface. Colours carry the alpha of every group above the element.
struct UIDrawCommand {
    enum class Kind {
        RECT,    // a filled rectangle (a plain or partly filled image)
        RADIAL,  // a pie of `fill` of a full turn, clockwise from the top, inside the rectangle
        TEXT,
        SCENE_VIEW,  // what `camera` sees, inside the rectangle
    };
    Kind kind = Kind::RECT;
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 color{1.0f};
    float fill = 1.0f;
    std::string text;            // UTF-8, markup removed
    float fontPixels = 0.0f;     // the size, or the largest one for a text fitted to its rectangle
    float minFontPixels = 0.0f;  // more than 0: the text shrinks down to this size to fit
    bool wrap = true;
    ui::TextAlignment alignment = ui::TextAlignment::CENTER;
    Camera* camera = nullptr;  // SCENE_VIEW: valid for the frame it was collected in
};

}  // namespace skid
