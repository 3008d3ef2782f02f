#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"

namespace QNGameplay {

// The streak a flick leaves behind the player's car: every flick plays the particle emitter on
// its object (which the template sets up with the trail's look and length).
class BoostTrail final : public skid::Component {
public:
    void OnCreate() override;
    void OnDestroy() override;

    int FlicksShown() const { return m_flicksShown; }

private:
    void OnFlicked();

    skid::Connection m_onPlayerFlicked;
    int m_flicksShown = 0;
};

}  // namespace QNGameplay
