#include "screens/UITextLookup.h"

#include "core/Tessam.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"

namespace QNGameplay {

void UITextLookup::OnCreate() {
    m_textObject = GetGameObject().GetComponent<skid::ui::Text>();
    Lookup();
}

void UITextLookup::SetText(std::string key) {
    m_stringKey = std::move(key);
    Lookup();
}

void UITextLookup::Lookup() {
    if (!m_textObject || m_stringKey == m_prevStringKey) return;
    std::string localised = QNCore::Tessam::GetLocalisedText(m_stringKey);
    // An unknown key keeps the designer's text, and is tried again on the next lookup.
    if (localised.empty()) return;
    m_textObject->SetText(std::move(localised));
    if (m_delegate) m_delegate->OnTextLocalised();
    m_prevStringKey = m_stringKey;
}

}  // namespace QNGameplay
