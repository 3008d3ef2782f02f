#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <string>

namespace skid::ui {
class Text;
}

namespace QNGameplay {

// A label whose text is the player's-language string of a localisation key.
class UITextLookup final : public skid::Component {
public:
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void OnTextLocalised() = 0;
    };

    // The key to show, set by the designer before the label is created.
    void SetStringKey(std::string key) { m_stringKey = std::move(key); }
    // Sets the key and looks it up now.
    void SetText(std::string key);
    void SetDelegate(IListener* listener) { m_delegate = listener; }
    const std::string& GetStringKey() const { return m_stringKey; }

    void OnCreate() override;

private:
    void Lookup();

    std::string m_stringKey;
    std::string m_prevStringKey;
    skid::ObjectRef<skid::ui::Text> m_textObject;
    IListener* m_delegate = nullptr;
};

}  // namespace QNGameplay
