#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace skid {

// The interface's font: a Latin face with a fallback that has the Chinese, Japanese and Korean
// glyphs, merged into one font of Dear ImGui's atlas. The atlas holds the glyphs of the basic
// Latin, Latin-1, Latin Extended-A, Greek and Cyrillic blocks from the start and every other
// character the first time a text shows it (a full CJK atlas would be tens of megabytes), so a new
// name costs one atlas rebuild and never shows a missing-glyph box.
class FontLibrary {
public:
    // pixels: glyphs are rasterised at this size and scaled for other sizes
    static constexpr float BAKED_PIXELS = 48.0f;

    // Debian's font packages (fonts-dejavu-core, fonts-droid-fallback). The first primary file
    // found is the face; every fallback file found is merged under it in order (the package's
    // plain fallback has the Korean syllables, its "Full" one more Chinese characters).
    static const std::vector<std::filesystem::path>& PrimaryFontFiles();
    static const std::vector<std::filesystem::path>& FallbackFontFiles();

    // Adds the characters of a UTF-8 text to the set the atlas must hold; true when one of them is
    // new, so the atlas needs a rebuild before it is drawn.
    bool Require(std::string_view text);
    bool NeedsRebuild() const { return m_dirty; }

    // Rebuilds the atlas's fonts from the files and the characters required so far (the caller
    // uploads the texture again). Without any font file it falls back to ImGui's own small font.
    void Build(ImFontAtlas& atlas);
    ImFont* GetFont() const { return m_font; }
    bool HasFallbackFont() const { return m_hasFallback; }
    bool Covers(uint32_t codepoint) const { return m_codepoints.count(codepoint) > 0; }

private:
    std::set<uint32_t> m_codepoints;
    std::vector<uint16_t> m_ranges;  // ImGui's zero-ended list of inclusive pairs; must outlive the build
    ImFont* m_font = nullptr;
    bool m_hasFallback = false;
    bool m_dirty = true;
};

}  // namespace skid
