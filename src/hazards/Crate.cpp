/*
 * Runs a crate from the first touch of the player's car to its removal. A contact that passes the
 * player checks starts one coroutine, which throws the crate up, waits, shows the coins, adds the
 * pay to the cached coins and finally destroys the object. The amount is worked out at the moment
 * of the burst from the bonus upgrade and the settings.
 */
#include "hazards/Crate.h"

#include "cars/Car.h"
#include "core/Tessam.h"
#include "gameplay/GameSounds.h"
#include "gameplay/Tags.h"
#include "gameplay/UpgradeNames.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/math/Saturating.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "progression/CoinUtils.h"
#include "progression/UpgradeManager.h"
#include "settings/GameSettings.h"

#include <cmath>
#include <limits>

namespace QNGameplay {

namespace {
float BonusCoinsValue() {
    // Without the upgrade there is no bonus: the crate pays its plain coins.
    const UpgradeManager* upgrades = UpgradeManager::Find();
    // 1 is the neutral factor, since the value is multiplied by the crate coins.
    if (!upgrades || !upgrades->IsRegistered(UpgradeNames::UPGRADE_BONUS_COINS)) return 1.0f;
    return upgrades->GetValue(UpgradeNames::UPGRADE_BONUS_COINS, UpgradeManager::CURRENT_LEVEL);
}

int32_t SettingsCrateCoins() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (!settings || !settings->gameplaySettings) return QNSettings::GameplaySettings{}.crateCoins;
    return settings->gameplaySettings->crateCoins;
}
}  // namespace

int64_t Crate::EarnedCoins(float bonusValue, int32_t crateCoins) {
    // Replaced before the bonus is looked at, so a bad figure still earns the bonus on the
    // default.
    if (crateCoins < 0 || crateCoins > MAX_CRATE_COINS) {
        skid::Log::Error("game settings: crateCoins {} outside 0..{}; the default applies", crateCoins,
                         MAX_CRATE_COINS);
        crateCoins = QNSettings::GameplaySettings{}.crateCoins;
    }
    // A bonus that is not a number, or below nothing, must not take coins away.
    if (!std::isfinite(bonusValue) || bonusValue < 0.0f) return 0;
    // The fraction is dropped, not rounded: 1.25 times 10 is 12.5 and pays 12.
    return skid::Saturating::Truncate(static_cast<double>(bonusValue * static_cast<float>(crateCoins)));
}

int64_t Crate::CoinsForThisRace() {
    return EarnedCoins(BonusCoinsValue(), SettingsCrateCoins());
}

void Crate::OnStart() {
    if (skid::GameObject* coins = m_coins.Get()) coins->SetActive(false);
    // The crate's own look, not the coins shown when it bursts.
    for (skid::Transform* child : GetTransform().Children())
        if (&child->GetGameObject() != m_coins.Get())
            if (auto* mesh = child->GetGameObject().GetComponentInChildren<skid::MeshRenderer>()) {
                m_meshRenderer = mesh;
                break;
            }
    // Reached with nothing found when no child but the coins has a mesh; the renderer may then sit
    // on the crate itself.
    if (!m_meshRenderer) m_meshRenderer = GetComponent<skid::MeshRenderer>();
}

void Crate::OnCollisionEnter(const skid::Collision& collision) {
    if (collision.tag != Tags::PLAYER || !collision.gameObject) return;
    // The collider may sit below the car's root, so the car is looked for upwards from the object
    // that was hit.
    const Car* car = collision.gameObject->GetComponentInParent<Car>();
    if (!car || !car->IsPlayer()) return;
    const int clip = GetEngine().GetRandom().Range(0, BUMP_CLIP_COUNT);
    GameSounds::Play(BUMP_CLIP_PREFIX + std::to_string(clip));
    // Checked after the sound, so a later touch still bumps but pays nothing. The flag is set
    // before the coroutine starts, which keeps contacts during its waits from starting another.
    if (m_burst) return;
    m_burst = true;
    StartCoroutine(BurstSequence());
}

skid::Coroutine Crate::BurstSequence() {
    if (auto* body = GetComponent<skid::Rigidbody>()) {
        // A kinematic body ignores forces and frozen axes do not turn, so both are released before
        // the impulses.
        body->SetKinematic(false);
        body->SetConstraints(skid::FREEZE_NONE);
        body->AddRelativeForce({0.0f, BURST_UP_IMPULSE, 0.0f}, skid::ForceMode::IMPULSE);
        body->AddTorque({BURST_TORQUE_IMPULSE, 0.0f, BURST_TORQUE_IMPULSE}, skid::ForceMode::IMPULSE);
    }
    co_await skid::WaitSeconds{EXPLODE_WAIT_TIME};
    GameSounds::Play(GameSounds::EXPLOSION);
    QNCore::Tessam::TriggerHaptics(QNCore::HapticType::HEAVY);
    skid::Transform& transform = GetTransform();
    // Placed under the crate's parent, so the effect does not go when the crate is destroyed.
    if (!m_burstEffect.empty())
        if (skid::GameObject* effect = GetScene().Instantiate(m_burstEffect, transform.GetParent()))
            effect->GetTransform().SetPositionAndRotation(transform.GetPosition(), transform.GetRotation());
    if (skid::GameObject* coins = m_coins.Get()) coins->SetActive(true);
    // Only the look goes now; the object has to live on to run the rest of this coroutine.
    if (skid::MeshRenderer* mesh = m_meshRenderer.Get()) mesh->SetEnabled(false);
    const int64_t earned = CoinsForThisRace();
    CoinUtils::AddToCachedCoins(skid::Saturating::ToInt32(earned));
    co_await skid::WaitSeconds{DESTROY_WAIT_TIME};
    GetScene().Destroy(&GetGameObject());
}

}  // namespace QNGameplay
