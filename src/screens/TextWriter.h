#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <functional>
#include <string>

namespace skid::ui {
class Text;
}

namespace QNGameplay {

// Types a message into a text one character at a time, a one-letter rich-text tag with its
// contents at once, with a talking sound on every other character.
class TextWriter final : public skid::Component {
public:
    static constexpr const char* TALK_SOUND = "Talk";
    static constexpr int TALK_CHANNEL = 2;

    void SetTextComponent(skid::ui::Text* text) { m_textComp = text; }
    void SetLetterPause(float seconds) { m_letterPause = seconds; }
    void SetSound(bool sound) { m_sound = sound; }

    // Clears the text and types `text`, then calls `callback`.
    void SetText(std::string text, std::function<void()> callback = {});
    // Stops typing and shows the whole message.
    void FinishMessage();
    // Stops typing and empties the text.
    void ClearMessage();
    bool IsTyping() const { return m_isTyping; }

    // How many bytes of `message` from `at` one typing step appends: a whole UTF-8 character, or a
    // one-letter tag up to and including its closing tag when `richText` is on and it is closed.
    static size_t NextStep(const std::string& message, size_t at, bool richText);

    void OnCreate() override;

private:
    skid::Coroutine Type(std::function<void()> callback);
    void Stop();

    float m_letterPause = 0.015f;  // seconds per character
    std::string m_message;
    skid::ObjectRef<skid::ui::Text> m_textComp;
    bool m_sound = false;
    bool m_soundThisLetter = true;
    skid::CoroutineHandle m_typing;
    bool m_isTyping = false;
};

}  // namespace QNGameplay
