#pragma once

#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "track/ITrackHazardBuilder.h"
#include "track/TrackData.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace skid {
class GameObject;
class Transform;
}  // namespace skid

namespace QNGameplay {

// Builds a track's hazards from its record: jumps, obstacles (handed to the obstacle register) and
// enemy spawners, all under one parent, and the walls' behaviour. The track builder calls it as it
// loads a track; the authoring tool places single hazards with it.
class TrackHazardBuilder : public skid::MonoSingleton<TrackHazardBuilder>, public ITrackHazardBuilder {
public:
    // Names of the registered templates it copies.
    struct Templates {
        std::string jump;
        std::string barrel;
        std::string cone;
        std::string crate;
        std::string enemySpawner;
    };
    // How a moving obstacle's path is drawn on the road.
    struct MoverLooks {
        glm::vec4 guideLineColour{1.0f, 1.0f, 1.0f, 0.6f};
        float guideLineWidth = 0.3f;  // metres
        int splineAccuracy = 64;      // segments of a drawn spline path
    };

    // Scene references and designer values, set by the race scene.
    void SetObstacleParent(skid::Transform* parent);
    skid::Transform* GetObstacleParent() const;
    void SetTemplates(Templates templates) { m_templates = std::move(templates); }
    void SetMoverLooks(const MoverLooks& looks) { m_moverLooks = looks; }

    void Init() override;

    void ClearHazards() override;
    void PlaceHazards(const TrackData& track) override;
    void AddWallBehaviour(skid::GameObject& wall) override;

    // One jump or obstacle as a track record describes it, under the obstacle parent. An obstacle
    // of no known type is skipped with a logged error (none is returned). A moving obstacle stands
    // under a pivot at its "pos", turned to the race spline, which carries its pattern and guide
    // lines; the obstacle itself (returned) is the moved child.
    skid::GameObject* PlaceJump(const TrackData::JumpData& record);
    skid::GameObject* PlaceObstacle(const TrackData::ObstacleData& record);
    // A spawner stands idle from the track's build until the race starts, so no enemy sets off
    // while the player is still on the start screen or in the countdown.
    skid::GameObject* PlaceEnemySpawner(const TrackData::EnemySpawnerData& record);

private:
    void StartEnemySpawners();
    skid::GameObject* PlaceMover(const TrackData::ObstacleData& record, const std::string& templateName);

    skid::ObjectRef<skid::GameObject> m_obstacles;
    Templates m_templates;
    MoverLooks m_moverLooks;
    std::vector<skid::ObjectRef<skid::GameObject>> m_enemySpawners;
    skid::Connection m_onRaceStarted;
};

}  // namespace QNGameplay
