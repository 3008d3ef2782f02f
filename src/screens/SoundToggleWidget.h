#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

namespace QNUserInterface {

// The menus' music toggle: music and effects together, shown on or off.
class SoundToggleWidget final : public skid::Component {
public:
    SoundToggleWidget(skid::GameObject* on, skid::GameObject* off) : m_on(on), m_off(off) {}

    void OnStart() override { ShowState(); }
    void OnMusicTooglePressed();

private:
    void ShowState();

    skid::ObjectRef<skid::GameObject> m_on;
    skid::ObjectRef<skid::GameObject> m_off;
};

}  // namespace QNUserInterface
