/*
 * Each late update runs a chain of early exits, and the click plays only if effects are on, the
 * clip exists, the pointer went down this very frame and an untagged control is selected. Holding
 * the pointer therefore does not repeat it.
 */
#include "screens/AudioAutoButton.h"

#include "core/umbrella/Umbrella.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace QNUserInterface {

void AudioAutoButton::OnLateUpdate() {
    QNCore::IAudio& audio = QNCore::Umbrella::Instance().Audio();
    if (!audio.SFXEnabled() || !audio.HasClip(AUTO_BUTTON_SOUND)) return;
    skid::ui::EventSystem* events = skid::ui::EventSystem::Find();
    if (!events || !events->IsPointerDownThisFrame()) return;
    const skid::ui::Selectable* selected = events->GetSelectedControl();
    if (!selected || selected->GetGameObject().CompareTag(DONT_TRIGGER_AUTO_SOUND_TAG)) return;
    audio.PlayOneShotSFX(AUTO_BUTTON_SOUND, 1.0f, SOUND_CHANNEL, 1.0f);
}

}  // namespace QNUserInterface
