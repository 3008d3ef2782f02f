#pragma once

#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace QNLocalisation {

class TextExtensions {
public:
    // The text's colour with this alpha (at most 1; below 0 counts as 0), red, green and blue kept.
    static void SetTextAlpha(skid::ui::Text& text, float alpha) {
        if (std::isnan(alpha)) return;
        glm::vec4 color = text.GetColor();
        color.a = std::clamp(alpha, 0.0f, 1.0f);
        text.SetColor(color);
    }
};

}  // namespace QNLocalisation
