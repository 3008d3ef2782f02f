#pragma once
// Reading a rendered picture by its pixels: a lit shade of a colour, an exact colour, white text,
// and the share of a rectangle that passes such a test. Black passes none of them, so an empty
// frame fails every check built on them.
#include "platform/window/Screenshot.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace skid::testing {

// A lit surface of `base`: each channel the base times one brightness (the light's warm tint and
// rounding allowed for). Black never passes, so an empty frame fails every check.
inline bool IsShadeOf(const glm::vec4& pixel, const glm::vec4& base) {
    const float brightest = std::max({base.r, base.g, base.b});
    const float k = std::max({pixel.r, pixel.g, pixel.b}) / brightest;
    if (k < 0.35f || k > 1.05f) return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - base[c] * k) > 0.08f) return false;
    return true;
}

inline bool IsExactly(const glm::vec4& pixel, const glm::vec4& color) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - color[c]) > 1.5f / 255.0f) return false;
    return true;
}

// The share of a rectangle's pixels (picture coordinates) that pass a test.
template <typename Test>
float ShareOf(const Screenshot& shot, glm::ivec2 min, glm::ivec2 max, Test&& test) {
    int passed = 0, total = 0;
    for (int y = min.y; y < max.y; ++y)
        for (int x = min.x; x < max.x; ++x) {
            ++total;
            if (test(shot.Pixel(x, y))) ++passed;
        }
    return total ? static_cast<float>(passed) / static_cast<float>(total) : 0.0f;
}

inline bool IsWhite(const glm::vec4& p) {
    return p.r > 0.85f && p.g > 0.85f && p.b > 0.85f;
}

}  // namespace skid::testing
