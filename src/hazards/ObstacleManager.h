#pragma once

#include "cars/IObstacleAvoidance.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "platform/spline/Spline.h"

#include <string>
#include <vector>

namespace skid {
class GameObject;
}  // namespace skid

namespace QNGameplay {

// The race's register of what computer-driven cars steer around, and the owner of the finishing
// line. The track builder hands it each obstacle it places; for each it keeps how far along the
// track spline the obstacle lies and how far it sits across the track from the centre line.
//
// Across the track is measured along the spline's right vector at the obstacle's nearest point,
// positive to the right: the same sideways offset the opponents steer by, whichever way the track
// heads.
class ObstacleManager : public skid::MonoSingleton<ObstacleManager>, public IObstacleAvoidance {
public:
    static constexpr float MIN_PASSING_DISTANCE = 8.0f;  // from an obstacle to a detour candidate
    static constexpr float MIN_HITTING_DISTANCE = 7.6f;  // this close or closer across hits it
    static constexpr float OBSTACLE_WIDTH = 8.0f;
    static constexpr float CAR_WIDTH = 8.0f;
    // The query window, metres along the spline from the asking car, both ends excluded.
    static constexpr float WINDOW_BEHIND = 18.0f;
    static constexpr float WINDOW_AHEAD = 70.0f;
    // The finishing line's scale per metre of track width.
    static constexpr float FINISHING_LINE_SCALE_PER_METRE = 0.025f;

    struct ObstacleData {
        skid::ObjectRef<skid::GameObject> obstacle;
        float distance = 0.0f;  // metres along the spline to the obstacle's nearest point
        float x_offset = 0.0f;  // metres across the track from that point, positive to the right
    };

    // Scene references, set by the race scene.
    void SetTrackSpline(skid::Spline* spline) { m_trackSpline = spline; }
    skid::Spline* GetTrackSpline() const { return m_trackSpline.Get(); }
    void SetFinishingLineTemplate(std::string templateName) {
        m_finishingLineTemplate = std::move(templateName);
    }

    void AddObstacle(skid::GameObject& object);
    void SortObstacleList();
    void ClearAllObstacle();
    // Marks where the player's car stands now, on the centre line; never updated afterwards.
    void AddPlayerCarObstacle(skid::GameObject& car);
    const std::vector<ObstacleData>& GetObstacleList() const { return m_obstacleList; }

    // Replaces the finishing line: the old one goes now, the new one stands at the current track's
    // finish one frame later.
    void Generate();
    skid::GameObject* GetFinishingLine() const { return m_finishedingLine.Get(); }

    // The sideways offset a computer-driven car at `distance` along the spline, steering for
    // `currentCarXOffset`, should steer for to stay clear of the obstacles near it.
    float AIAvoidObstacles(float distance, float currentCarXOffset) override;

    void OnCreate() override;
    // Moving obstacles are measured again every frame, so cars steer round them where they are.
    void OnUpdate() override;

private:
    skid::Coroutine SpawnFinishingLine();
    ObstacleData Measure(skid::GameObject& object) const;
    void AICheckObstacle(const ObstacleData& record, float currentCarXOffset, float trackWidth, bool& hit);
    void CheckXOffsetAgainstObstacles(float candidate, float currentCarXOffset);
    bool AIWillHitObstacle(float xOffset, const ObstacleData& record) const;
    static bool IsLive(const ObstacleData& record);

    skid::ObjectRef<skid::Spline> m_trackSpline;
    std::string m_finishingLineTemplate;
    std::vector<ObstacleData> m_obstacleList;
    std::vector<const ObstacleData*> m_obstaclesInRange;  // scratch, reused by every query
    skid::ObjectRef<skid::GameObject> m_finishedingLine;
    float m_bestAIXOffset = 0.0f;
    float m_bestDiversion = 0.0f;
};

}  // namespace QNGameplay
