/*
 * Collects the characters that the interface texts need and bakes them into an ImGui font atlas.
 * `Require` decodes text, remembers characters outside the base ranges and marks the library
 * dirty; `Build` turns the base ranges and the remembered characters into one range list, loads
 * the fonts with it and clears the mark. Characters only accumulate, so a later `Build` still
 * holds those required earlier.
 */
#include "platform/window/FontLibrary.h"

#include "platform/log/Log.h"

#include <imgui.h>

#include <system_error>
#include <utility>

namespace skid {

namespace {

// Inclusive ranges of the characters every atlas holds.
constexpr uint32_t BASE_RANGES[][2] = {
    {0x0020, 0x017F},  // Basic Latin, Latin-1, Latin Extended-A
    {0x0370, 0x03FF},  // Greek
    {0x0400, 0x04FF},  // Cyrillic
    {0x2000, 0x206F},  // General Punctuation
    {0x20A0, 0x20CF},  // currency signs
    {0xFFFD, 0xFFFD},  // the replacement character
};

// ImGui's glyphs are 16-bit: characters beyond the Basic Multilingual Plane are not drawn.
constexpr uint32_t MAX_CODEPOINT = 0xFFFF;

// The next character of UTF-8 text and its length in bytes; a byte that starts no valid sequence
// reads as one replacement character, so bad text still advances.
std::pair<uint32_t, size_t> NextCodepoint(std::string_view text, size_t at) {
    // `at` must be below the text's size, since the lead byte is read unchecked.
    constexpr uint32_t REPLACEMENT = 0xFFFD;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint32_t codepoint = 0;
    uint32_t least = 0;
    if (lead < 0x80) return {lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        // The lead byte gives the length and the top bits; `least` is the smallest value that
        // truly needs that length.
        length = 2, codepoint = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codepoint = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codepoint = lead & 0x07u, least = 0x10000;
    } else {
        return {REPLACEMENT, 1};
    }
    // A sequence cut off by the end of the text uses up one byte, like the other errors, so
    // decoding resumes at the very next byte.
    if (at + length > text.size()) return {REPLACEMENT, 1};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {REPLACEMENT, 1};
        // Each following byte adds six bits: E6 97 A5 starts as 0x6, becomes 0x197 and ends as
        // 0x65E5.
        codepoint = (codepoint << 6) | (byte(at + i) & 0x3Fu);
    }
    // Refuses overlong forms, values past the end of Unicode and surrogates. C0 80 decodes to 0,
    // which is below 0x80, so it reads as a replacement character.
    if (codepoint < least || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
        return {REPLACEMENT, 1};
    return {codepoint, length};
}

// The result points into `files`, so the list must outlive it; the lists in this class are static.
// The error code keeps an unreadable path from throwing, and such a path counts as absent.
const std::filesystem::path* FirstExisting(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) return &file;
    }
    return nullptr;
}

}  // namespace

const std::vector<std::filesystem::path>& FontLibrary::PrimaryFontFiles() {
    static const std::vector<std::filesystem::path> files = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return files;
}

const std::vector<std::filesystem::path>& FontLibrary::FallbackFontFiles() {
    static const std::vector<std::filesystem::path> files = {
        "/usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    };
    return files;
}

// Returns whether this call added a character, while `m_dirty` stays set from earlier calls until
// the next `Build`.
bool FontLibrary::Require(std::string_view text) {
    bool added = false;
    for (size_t at = 0; at < text.size();) {
        const auto [codepoint, length] = NextCodepoint(text, at);
        at += length;
        // Control characters such as line breaks have no glyph to bake, and the upper limit makes
        // the 16-bit casts in `Build` lossless.
        if (codepoint < 0x20 || codepoint > MAX_CODEPOINT) continue;
        bool inBase = false;
        for (const auto& range : BASE_RANGES)
            inBase = inBase || (codepoint >= range[0] && codepoint <= range[1]);
        if (inBase) continue;
        // `insert` reports false for a character already known, so requiring the same text again
        // asks for no rebuild.
        if (m_codepoints.insert(codepoint).second) added = true;
    }
    if (added) m_dirty = true;
    return added;
}

void FontLibrary::Build(ImFontAtlas& atlas) {
    m_ranges.clear();
    for (const auto& range : BASE_RANGES) {
        m_ranges.push_back(static_cast<uint16_t>(range[0]));
        m_ranges.push_back(static_cast<uint16_t>(range[1]));
    }
    for (uint32_t codepoint : m_codepoints) {
        // A single character is a range whose two ends are equal.
        m_ranges.push_back(static_cast<uint16_t>(codepoint));
        m_ranges.push_back(static_cast<uint16_t>(codepoint));
    }
    // ImGui reads pairs until it meets a zero. The list must be complete before its address is
    // handed over, as a later `push_back` could move it, and it must stay unchanged until the
    // atlas is built, because ImGui keeps the pointer; hence a member and not a local.
    m_ranges.push_back(0);

    atlas.Clear();
    // Clearing the atlas destroyed its fonts, so the pointer from an earlier build must not be
    // kept.
    m_font = nullptr;
    m_hasFallback = false;
    const std::filesystem::path* primary = FirstExisting(PrimaryFontFiles());
    ImFontConfig config;
    config.OversampleH = 1;  // one sample: the atlas stays small, and texts are drawn large anyway
    config.OversampleV = 1;
    if (primary) m_font = atlas.AddFontFromFileTTF(primary->c_str(), BAKED_PIXELS, &config, m_ranges.data());
    for (const auto& fallback : FallbackFontFiles()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(fallback, error)) continue;
        ImFontConfig merge = config;
        // With no primary font loaded, the first fallback that loads becomes the base font, and
        // the next one merges into that.
        merge.MergeMode = m_font != nullptr;  // only glyphs the fonts before it lack come from here
        ImFont* font = atlas.AddFontFromFileTTF(fallback.c_str(), BAKED_PIXELS, &merge, m_ranges.data());
        if (!m_font) m_font = font;
        // One loaded fallback is enough; a later one that fails does not undo it.
        m_hasFallback = m_hasFallback || font != nullptr;
    }
    if (!m_font) {
        Log::Warn(
            "no interface font found (install fonts-dejavu-core and fonts-droid-fallback); using "
            "ImGui's built-in font");
        m_font = atlas.AddFontDefault();
    } else if (!m_hasFallback) {
        Log::Warn(
            "no fallback font found (install fonts-droid-fallback): Chinese, Japanese and Korean "
            "texts will show boxes");
    }
    atlas.Build();
    // Cleared last, once the atlas holds every remembered character.
    m_dirty = false;
}

}  // namespace skid
