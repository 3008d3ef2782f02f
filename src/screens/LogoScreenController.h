#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Object.h"
#include "ui/screens/Screen.h"

namespace skid {
class Transform;
}

namespace QNGameplay {

// The screen at boot that shows the player's car; its start button leads to the level select.
class LogoScreenController final : public UI::Screen {
public:
    static constexpr int TARGET_FRAME_RATE = 60;
    static constexpr float CAR_SCALE = 0.8f;
    static constexpr const char* BUTTON_IN_SOUND = "ButtonIn";
    static constexpr const char* START_BUTTON = "StartButton";

    void SetCarContainer(skid::Transform* container);
    // The car shown; none until one frame after the screen starts.
    skid::GameObject* GetShownCar() const { return m_shownCar.Get(); }

    void OnStart() override;
    // Bound to the start button.
    void OnStartPressed();

private:
    skid::Coroutine ShowCarNextFrame();

    skid::ObjectRef<skid::GameObject> m_carContainer;
    skid::ObjectRef<skid::GameObject> m_shownCar;
};

}  // namespace QNGameplay
