#pragma once

#include "platform/ui/Graphic.h"

#include <string>

namespace skid::ui {

enum class TextAlignment { LEFT, CENTER, RIGHT };

// A label. Texts do not take pointer presses unless told to, so a label on a button never hides
// the button.
class Text final : public Graphic {
public:
    Text() { SetRaycastTarget(false); }
    explicit Text(std::string text) : Text() { m_text = std::move(text); }

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    // canvas units
    int GetFontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size > 0 ? size : 1; }
    TextAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TextAlignment alignment) { m_alignment = alignment; }
    // Whether tags such as <b>...</b> are markup rather than characters.
    bool SupportsRichText() const { return m_richText; }
    void SetRichText(bool richText) { m_richText = richText; }

private:
    std::string m_text;
    int m_fontSize = 32;
    TextAlignment m_alignment = TextAlignment::CENTER;
    bool m_richText = true;
};

}  // namespace skid::ui
