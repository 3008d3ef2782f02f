/*
 * Copies the back buffer into an RGBA picture whose first row is the top one, looks up its pixels
 * and saves it as a PNG. The read belongs after drawing and before the buffers are swapped,
 * because a swap leaves the back buffer undefined. A surface without area gives an empty picture,
 * which the other methods check for.
 */
#include "platform/window/Screenshot.h"

#include "platform/log/Log.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <stb_image_write.h>

#include <cstring>
#include <system_error>

namespace skid {

Screenshot Screenshot::ReadFramebuffer(glm::ivec2 drawablePixels) {
    Screenshot shot;
    if (drawablePixels.x <= 0 || drawablePixels.y <= 0) return shot;
    shot.size = drawablePixels;
    const size_t row = static_cast<size_t>(drawablePixels.x) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(drawablePixels.y));
    // Rows are packed without gaps, as the row size above assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, drawablePixels.x, drawablePixels.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL counts rows from the bottom; pictures from the top.
    shot.rgba.resize(bottomUp.size());
    for (int y = 0; y < drawablePixels.y; ++y)
        std::memcpy(shot.rgba.data() + row * static_cast<size_t>(y),
                    bottomUp.data() + row * static_cast<size_t>(drawablePixels.y - 1 - y), row);
    return shot;
}

// Outside the picture this gives transparent black; inside, bytes 0 to 255 become 0 to 1.
glm::vec4 Screenshot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= size.x || y >= size.y || IsEmpty()) return glm::vec4(0.0f);
    const uint8_t* p =
        rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

bool Screenshot::WritePng(const std::filesystem::path& file) const {
    if (IsEmpty()) {
        Log::Error("no picture to write to {}", file.string());
        return false;
    }
    // The window's alpha means nothing on screen: the picture is written opaque.
    std::vector<uint8_t> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    // Written beside the target and then renamed, so a half-written picture never stands under the
    // final name.
    std::filesystem::path temporary = file;
    temporary += ".part";
    if (!stbi_write_png(temporary.c_str(), size.x, size.y, 4, opaque.data(), size.x * 4)) {
        Log::Error("cannot write the screenshot {}", file.string());
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        Log::Error("cannot write the screenshot {}: {}", file.string(), error.message());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace skid
