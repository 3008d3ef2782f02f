#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"
#include "ui/animation/UIAnimator.h"

namespace QNGameplay {

// Cycles the driven car through the owned ones; hidden while there is only one.
class SwapCarButton final : public skid::Component {
public:
    static constexpr const char* ANIM_PRESS = "SwapCarButton-Press";
    static constexpr const char* ANIM_DEFAULT = "Default";
    static constexpr const char* UNLOCK_NUMBER_KEY = "SwapCosmetic.UnlockNumber";
    static constexpr const char* UNLOCK_NUMBER_FALLBACK = "{0}/{1}";
    static constexpr const char* SOUND_BUTTON_POSITIVE = "ButtonPositive";
    static constexpr int SOUND_CHANNEL = 2;

    // Editor values.
    void Configure(skid::GameObject* button, skid::ui::Text* unlockNumber, QNCore::UI::UIAnimator* anim);

    void Refresh();
    // Bound to the button.
    void OnPressed();

    void OnStart() override;

private:
    skid::ObjectRef<skid::GameObject> m_button;
    skid::ObjectRef<skid::ui::Text> m_unlockNumber;
    skid::ObjectRef<QNCore::UI::UIAnimator> m_anim;
    skid::Connection m_onUnlocked;
};

}  // namespace QNGameplay
