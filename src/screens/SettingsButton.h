#pragma once

#include "platform/scene/Component.h"

namespace QNUserInterface {

// Opens the settings popup.
class SettingsButton final : public skid::Component {
public:
    void OnPress();
};

}  // namespace QNUserInterface
