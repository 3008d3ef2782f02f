#pragma once

#include "platform/scene/Component.h"

namespace skid {
class GameObject;
class MeshRenderer;
}  // namespace skid

namespace QNGameplay {

// The crate obstacle's own part: its coins display, hidden until the crate bursts, and its visible
// mesh. The burst and its pay-out come with the race's coins.
class Crate : public skid::Component {
public:
    static constexpr float EXPLODE_WAIT_TIME = 0.1f;  // seconds
    static constexpr float DESTROY_WAIT_TIME = 5.0f;  // seconds

    void SetCoins(skid::GameObject* coins) { m_coins = coins; }
    skid::GameObject* GetCoins() const { return m_coins; }
    skid::MeshRenderer* GetMeshRenderer() const { return m_meshRenderer; }

    void OnStart() override;

private:
    skid::GameObject* m_coins = nullptr;
    skid::MeshRenderer* m_meshRenderer = nullptr;
};

}  // namespace QNGameplay
