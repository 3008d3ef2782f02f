#pragma once

#include "platform/scene/Resources.h"

#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace skid {
class Scene;
}

namespace QNGameplay {
class AICarManager;
}

namespace QNScenes {

// The opponents: their car (a car driven by an AI controller, its body on the "CarCollider"
// layer), the models they wear, each in a colour of its own, and the name label over them.
class OpponentTemplates {
public:
    static constexpr const char* AI_CAR = "Opponents/AICar";
    static constexpr const char* UNIT_HUD = "HUD/UnitHUD";

    // "Opponents/Car_01".. and "Opponents/Kart_01"..: the two model pools.
    static std::vector<std::string> CarModels();
    static std::vector<std::string> KartModels();
    // The body paint of every model of both pools (linear RGBA).
    static std::vector<glm::vec4> BodyPaints();

    static void Register(skid::Resources& resources);
    // The opponents' manager of the scene, wearing these templates.
    static QNGameplay::AICarManager* CreateAICarManager(skid::Scene& scene);
};

}  // namespace QNScenes
