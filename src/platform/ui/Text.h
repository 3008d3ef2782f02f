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
    // Words wrap to the rectangle's width (the default); without wrapping each paragraph is one line,
    // so a number never breaks between its digits.
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    // Best fit: the text is drawn at the largest size from the minimum to the maximum automatic size
    // (canvas units) at which it fits its rectangle; below the minimum it spills. The font size is
    // not used then.
    bool GetResizeTextForBestFit() const { return m_bestFit; }
    void SetResizeTextForBestFit(bool bestFit) { m_bestFit = bestFit; }
    int GetResizeTextMinSize() const { return m_minSize; }
    void SetResizeTextMinSize(int size) { m_minSize = size > 0 ? size : 1; }
    int GetResizeTextMaxSize() const { return m_maxSize; }
    void SetResizeTextMaxSize(int size) { m_maxSize = size > 0 ? size : 1; }
    // Whether tags such as <b>...</b> are markup rather than characters.
    bool SupportsRichText() const { return m_richText; }
    void SetRichText(bool richText) { m_richText = richText; }

private:
    std::string m_text;
    int m_fontSize = 32;
    TextAlignment m_alignment = TextAlignment::CENTER;
    bool m_richText = true;
    bool m_wrap = true;
    bool m_bestFit = false;
    int m_minSize = 10;
    int m_maxSize = 40;
};

}  // namespace skid::ui
