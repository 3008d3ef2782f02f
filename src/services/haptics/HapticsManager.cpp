/*
 * Passes pulses to the platform's back end if it is supported and the player's saved switch is on.
 * Until Initialise has run, Trigger does nothing. Bursts run as a coroutine, and OnUpdate turns
 * presses on controls into selection pulses.
 */
#include "services/haptics/HapticsManager.h"

#include "core/savedata/SaveDataManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace QNHaptics::Haptics {

void HapticsManager::Initialise(std::unique_ptr<HapticsBase> haptics,
                                QNCore::SaveData::SaveDataManager* saveData, uint64_t burstSeed) {
    m_haptics = std::move(haptics);
    m_saveData = saveData;
    // Asked once and kept; no back end counts as unsupported.
    m_supported = m_haptics && m_haptics->IsSupported();
    m_burstRandom.SetSeed(burstSeed);
}

bool HapticsManager::GetEnabled() {
    return m_saveData ? m_saveData->GetBool(ENABLED_KEY, {}, true) : true;
}

void HapticsManager::SetEnabled(bool enabled) {
    if (m_saveData) m_saveData->SetBool(ENABLED_KEY, {}, enabled);
}

void HapticsManager::Trigger(HapticType type) {
    if (m_haptics && m_supported && GetEnabled()) m_haptics->Trigger(type);
}

void HapticsManager::TriggerBurst(int amount, float timeBetween, HapticType type) {
    if (amount <= 0) return;
    StartCoroutine(Burst(amount, timeBetween, type));
}

skid::Coroutine HapticsManager::Burst(int amount, float timeBetween, HapticType type) {
    for (int i = 0; i < amount; ++i) {
        // Goes through Trigger, so switching haptics off during a burst silences the remaining
        // pulses.
        Trigger(type);
        // [0, 1): the generator's 32 bits over 2^32.
        const float r = static_cast<float>(m_burstRandom.NextUInt() / 4294967296.0);
        // With timeBetween 0.2 and r 0.5 the wait is 0.1 s.
        co_await skid::WaitSeconds{timeBetween * r};
    }
}

void HapticsManager::OnUpdate() {
    if (!GetEnabled()) return;
    skid::ui::EventSystem* events = skid::ui::EventSystem::Find();
    if (!events || !events->IsPointerDownThisFrame()) return;
    skid::ui::Selectable* selected = events->GetSelectedControl();
    // The tag lets a control opt out.
    if (!selected || selected->GetGameObject().CompareTag(DONT_TRIGGER_HAPTIC_TAG)) return;
    QNCore::Umbrella::Instance().Haptics().Trigger(HapticType::SELECTION);
}

}  // namespace QNHaptics::Haptics
