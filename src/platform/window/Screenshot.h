#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace skid {

// A picture of the frame: 8-bit RGBA, rows from the top.
struct Screenshot {
    glm::ivec2 size{0, 0};
    std::vector<uint8_t> rgba;

    // The framebuffer as drawn so far this frame (call it before the buffers are swapped).
    static Screenshot ReadFramebuffer(glm::ivec2 drawablePixels);

    bool IsEmpty() const { return size.x <= 0 || size.y <= 0 || rgba.empty(); }
    // x from the left, y from the top; channels 0..1. Outside the picture: transparent black.
    glm::vec4 Pixel(int x, int y) const;
    // Writes a PNG through a temporary file renamed over `file`, so a reader never sees half of
    // one. False, with a log line, when it cannot.
    bool WritePng(const std::filesystem::path& file) const;
};

}  // namespace skid
