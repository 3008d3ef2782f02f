#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <string>

namespace skid {
class GameObject;
class MeshRenderer;
}  // namespace skid

namespace QNGameplay {

// The crate obstacle's own part: when the player's car hits it, it bumps, bursts into a shower of
// coins and pays the race's pending coins (paid out with the finishing reward), then disappears.
class Crate : public skid::Component {
public:
    static constexpr float EXPLODE_WAIT_TIME = 0.1f;  // seconds
    static constexpr float DESTROY_WAIT_TIME = 5.0f;  // seconds
    static constexpr float BURST_UP_IMPULSE = 32.0f;  // newton seconds, the crate's own up
    static constexpr float BURST_TORQUE_IMPULSE = 50.0f;
    // The game's "Bumps" clips, one of which plays at each touch.
    static constexpr const char* BUMP_CLIP_PREFIX = "Bumps";
    static constexpr int BUMP_CLIP_COUNT = 3;
    // Coins per crate the game accepts from the settings; anything else pays the default.
    static constexpr int32_t MAX_CRATE_COINS = 100000;

    void SetCoins(skid::GameObject* coins) { m_coins = coins; }
    skid::GameObject* GetCoins() const { return m_coins.Get(); }
    void SetBurstEffect(std::string templateName) { m_burstEffect = std::move(templateName); }
    skid::MeshRenderer* GetMeshRenderer() const { return m_meshRenderer.Get(); }
    bool HasBurst() const { return m_burst; }

    // The coins one crate pays: the bonus upgrade's value times the settings' crate coins,
    // truncated. A crate-coin figure outside 0..MAX_CRATE_COINS counts as the default.
    static int64_t EarnedCoins(float bonusValue, int32_t crateCoins);
    // The same with the current bonus upgrade level and settings.
    static int64_t CoinsForThisRace();

    void OnStart() override;
    void OnCollisionEnter(const skid::Collision& collision) override;

private:
    skid::Coroutine BurstSequence();

    skid::ObjectRef<skid::GameObject> m_coins;
    skid::ObjectRef<skid::MeshRenderer> m_meshRenderer;
    std::string m_burstEffect;
    bool m_burst = false;  // a crate bursts, and pays, once
};

}  // namespace QNGameplay
