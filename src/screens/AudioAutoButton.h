#pragma once

#include "platform/scene/Component.h"

namespace QNUserInterface {

// A click for every press of a selectable control, after every frame, unless effects are off or
// the control plays a sound of its own (its object carries DONT_TRIGGER_AUTO_SOUND_TAG).
class AudioAutoButton final : public skid::Component {
public:
    static constexpr const char* DONT_TRIGGER_AUTO_SOUND_TAG = "DontTriggerAutoButtonSound";
    static constexpr const char* AUTO_BUTTON_SOUND = "AutoButton";
    static constexpr int SOUND_CHANNEL = 2;

    void OnLateUpdate() override;
};

}  // namespace QNUserInterface
