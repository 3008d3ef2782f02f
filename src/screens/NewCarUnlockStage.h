#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"

#include <string>

namespace QNGameplay {

// The small 3D stage the new-car popup shows: a copy of the car on its spawn point, without the
// car's crumpled ("Morph") body, which only the race's crashes use.
class NewCarUnlockStage final : public skid::Component {
public:
    static constexpr const char* RAGDOLL_NAME = "Morph";

    // Editor values: where the car stands, and how fast it turns there to show every side (degrees
    // a second of real time, clockwise seen from above; 0 stands still).
    void SetCarSpawn(skid::Transform* carSpawn);
    void SetTurnSpeed(float degreesPerSecond) { m_turnSpeed = degreesPerSecond; }

    // Places a copy of the car template; none when there is no spawn point or no such template.
    skid::GameObject* Config(const std::string& carTemplate);
    skid::GameObject* GetCar() const { return m_car.Get(); }

    void OnUpdate() override;

private:
    skid::ObjectRef<skid::GameObject> m_carSpawn;
    skid::ObjectRef<skid::GameObject> m_car;
    float m_turnSpeed = 0.0f;
};

}  // namespace QNGameplay
