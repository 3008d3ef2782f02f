#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace QNGameplay {

// The arrow under the player's car that grows with the drag; it points along the car's heading.
class BoostArrow final : public skid::Component {
public:
    // Length along the car's heading; 0 hides it.
    void SetSize(float size) { GetTransform().SetLocalScale({1.0f, 1.0f, size}); }
    float GetSize() const { return GetTransform().GetLocalScale().z; }
};

}  // namespace QNGameplay
