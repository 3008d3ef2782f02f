#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Object.h"
#include "ui/screens/Screen.h"

#include <vector>

namespace skid {
class Camera;
class Transform;
}  // namespace skid

namespace QNGameplay {

// The screen a launch opens on: the player's car, seen through the logo's own camera, and a start
// button that leads into the launch routing (a new player's first race, else the start screen),
// once the connection gate lets the player play.
class LogoScreenController final : public UI::Screen {
public:
    static constexpr int TARGET_FRAME_RATE = 60;
    static constexpr float CAR_SCALE = 0.8f;
    static constexpr const char* BUTTON_IN_SOUND = "ButtonIn";
    static constexpr const char* START_BUTTON = "StartButton";

    void SetCarContainer(skid::Transform* container);
    // Degrees a real second the car turns on its stand; 0 keeps it still.
    void SetTurnSpeed(float degreesPerSecond) { m_turnSpeed = degreesPerSecond; }
    // The car shown; none until one frame after the screen starts.
    skid::GameObject* GetShownCar() const { return m_shownCar.Get(); }

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    // Bound to the start button.
    void OnStartPressed();

private:
    skid::Coroutine ShowCarNextFrame();

    skid::ObjectRef<skid::GameObject> m_carContainer;
    skid::ObjectRef<skid::GameObject> m_shownCar;
    // The scene's other cameras, switched off while the logo's own camera shows the car.
    std::vector<skid::ObjectRef<skid::Camera>> m_camerasOff;
    float m_turnSpeed = 0.0f;
    bool m_startPressed = false;
};

}  // namespace QNGameplay
