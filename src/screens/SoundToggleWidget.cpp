/*
 * Flips music and effects together, then shows the matching object. The music setting alone
 * decides the new state, so effects that differed from it fall into line on the next press.
 */
#include "screens/SoundToggleWidget.h"

#include "core/umbrella/Umbrella.h"
#include "platform/scene/GameObject.h"

namespace QNUserInterface {

void SoundToggleWidget::OnMusicTooglePressed() {
    QNCore::IAudio& audio = QNCore::Umbrella::Instance().Audio();
    const bool on = !audio.MusicEnabled();
    audio.SetMusicEnabled(on);
    audio.SetSFXEnabled(on);
    ShowState();
}

void SoundToggleWidget::ShowState() {
    const bool on = QNCore::Umbrella::Instance().Audio().MusicEnabled();
    if (skid::GameObject* shown = m_on.Get()) shown->SetActive(on);
    if (skid::GameObject* shown = m_off.Get()) shown->SetActive(!on);
}

}  // namespace QNUserInterface
