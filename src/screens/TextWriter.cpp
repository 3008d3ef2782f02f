/*
 * Types a message into a text component piece by piece from a coroutine. SetText stores the
 * message and starts Type, which waits, asks NextStep how many bytes to add, and appends them
 * until the message is used up. Starting, finishing and clearing all go through Stop first, so one
 * coroutine at a time reads m_message. A message that is stopped early never reaches its callback.
 */
#include "screens/TextWriter.h"

#include "core/Tessam.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"

namespace QNGameplay {
namespace {

// Bytes in the UTF-8 character that starts with `lead` (1 for a stray continuation byte, so a
// broken text still advances).
size_t CharacterBytes(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

size_t TextWriter::NextStep(const std::string& message, size_t at, bool richText) {
    if (at >= message.size()) return 0;
    // With rich text on, "<b>Hi</b>!" from 0 finds "</b" at 5 and its '>' at 8, so the step is 9
    // bytes and "!" comes next.
    if (richText && message[at] == '<' && at + 2 < message.size() && message[at + 2] == '>') {
        const std::string closing = std::string("</") + message[at + 1];
        const size_t close = message.find(closing, at + 3);
        const size_t end = close == std::string::npos ? std::string::npos : message.find('>', close);
        // An unclosed tag is typed as plain characters.
        if (end != std::string::npos) return end + 1 - at;
    }
    // Capped at the bytes left, so a character cut short at the end still brings `at` exactly to
    // the message size.
    return std::min(CharacterBytes(static_cast<unsigned char>(message[at])), message.size() - at);
}

void TextWriter::OnCreate() {
    if (!m_textComp) m_textComp = GetGameObject().GetComponent<skid::ui::Text>();
}

void TextWriter::SetText(std::string text, std::function<void()> callback) {
    Stop();
    m_message = std::move(text);
    if (m_textComp) m_textComp->SetText({});
    m_isTyping = true;
    m_typing = StartCoroutine(Type(std::move(callback)));
}

void TextWriter::FinishMessage() {
    Stop();
    if (m_textComp) m_textComp->SetText(m_message);
}

void TextWriter::ClearMessage() {
    Stop();
    if (m_textComp) m_textComp->SetText({});
}

void TextWriter::Stop() {
    if (m_typing.Valid()) StopCoroutine(m_typing);
    m_typing = {};
    m_isTyping = false;
}

skid::Coroutine TextWriter::Type(std::function<void()> callback) {
    const bool richText = m_textComp && m_textComp->SupportsRichText();
    size_t at = 0;
    while (at < m_message.size()) {
        co_await skid::WaitSeconds{m_letterPause};
        const size_t step = NextStep(m_message, at, richText);
        if (m_textComp) m_textComp->SetText(m_textComp->GetText() + m_message.substr(at, step));
        at += step;
        if (m_sound && m_soundThisLetter) QNCore::Tessam::PlayOneShotSFX(TALK_SOUND, 1.0f, TALK_CHANNEL);
        m_soundThisLetter = !m_soundThisLetter;
    }
    // Cleared before the callback, which may start the next message; clearing afterwards would
    // wipe that message's handle and typing flag.
    m_isTyping = false;
    m_typing = {};
    if (callback) callback();
}

}  // namespace QNGameplay
