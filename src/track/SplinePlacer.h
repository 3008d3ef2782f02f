#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <string>

namespace QNGameplay {

class Spline;

// Places copies of a template along a spline, evenly by parameter, optionally each facing along it.
class SplinePlacer final : public skid::Component {
public:
    enum class DirectionVector : int32_t { UP = 0, DOWN = 1, FORWARD = 2, BACKWARD = 3, LEFT = 4, RIGHT = 5 };

    skid::ObjectRef<Spline> m_spline;
    std::string m_objectToSpawn;  // a template name
    float m_density = 3.0f;       // copies over the whole spline
    bool m_faceDirection = false;
    DirectionVector m_rotationDirection = DirectionVector::UP;

    void OnStart() override;

    int PlacedCount() const { return m_placed; }

private:
    int m_placed = 0;
};

}  // namespace QNGameplay
