#pragma once

#include "platform/scene/Object.h"
#include "platform/ui/Text.h"
#include "ui/popups/PopUpBase.h"

#include <string>

namespace QNCore::UI {

// The framework's information popup: a message and a button that closes it. Its template gives it
// the body text to fill in.
class PopUpInfo final : public PopUpBase {
public:
    void SetBodyTextField(skid::ui::Text* bodyText) { m_bodyText = bodyText; }
    // Replaces the template's body text; does nothing when the template has none.
    void SetBodyText(const std::string& text) {
        if (skid::ui::Text* body = m_bodyText.Get()) body->SetText(text);
    }
    std::string GetBodyText() const { return m_bodyText ? m_bodyText->GetText() : std::string(); }

private:
    skid::ObjectRef<skid::ui::Text> m_bodyText;
};

}  // namespace QNCore::UI
