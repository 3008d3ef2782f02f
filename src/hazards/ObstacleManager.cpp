/*
 * Turns objects into a distance and a sideways offset along the track spline, and uses those
 * records to pick a sideways offset for a computer-driven car. Measure fills a record; AddObstacle
 * stores it and OnUpdate renews it for movers. AIAvoidObstacles gathers the live records near the
 * car, tries a detour on either side of each and keeps the smallest one that clears them all. A
 * query works in member variables, so two queries must not overlap.
 */
#include "hazards/ObstacleManager.h"

#include "hazards/Obstacle.h"

#include "gameplay/SceneInterface.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "track/TrackManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QNGameplay {

void ObstacleManager::OnCreate() {
    MonoSingleton::OnCreate();
    // The base call may mark this instance for destruction, and one that is going must not be
    // offered to the cars.
    if (!IsDestroyRequested()) SceneInterface<IObstacleAvoidance>::Provide(*this);
}

ObstacleManager::ObstacleData ObstacleManager::Measure(skid::GameObject& object) const {
    ObstacleData record;
    record.obstacle = &object;
    const skid::Spline* spline = GetTrackSpline();
    if (!spline) return record;
    // The spline object stays at the identity transform, so its space is the world's.
    const glm::vec3 position =
        spline->GetTransform().InverseTransformPoint(object.GetTransform().GetPosition());
    const float tf = spline->GetNearestTf(position);
    record.distance = std::clamp(spline->TfToDistance(tf), 0.0f, spline->GetLength());
    const glm::vec3 right = spline->GetOrientation(tf) * glm::vec3(1.0f, 0.0f, 0.0f);
    record.x_offset = glm::dot(position - spline->GetPoint(tf), right);
    return record;
}

void ObstacleManager::AddObstacle(skid::GameObject& object) {
    if (!GetTrackSpline())
        skid::Log::Error("obstacle manager: no track spline; \"{}\" is registered at 0", object.GetName());
    m_obstacleList.push_back(Measure(object));
}

void ObstacleManager::OnUpdate() {
    bool moved = false;
    for (ObstacleData& record : m_obstacleList) {
        skid::GameObject* object = record.obstacle.Get();
        const Obstacle* obstacle = object ? object->GetComponent<Obstacle>() : nullptr;
        if (!obstacle || !obstacle->IsMover()) continue;
        record = Measure(*object);
        moved = true;
    }
    // Sorting waits until the loop is done, since it would move records the loop is still
    // visiting.
    if (moved) SortObstacleList();
}

void ObstacleManager::SortObstacleList() {
    std::stable_sort(m_obstacleList.begin(), m_obstacleList.end(),
                     [](const ObstacleData& a, const ObstacleData& b) { return a.distance < b.distance; });
}

void ObstacleManager::ClearAllObstacle() {
    m_obstacleList.clear();
    // These point into the list just cleared, so they must go with it.
    m_obstaclesInRange.clear();
}

void ObstacleManager::AddPlayerCarObstacle(skid::GameObject& car) {
    ObstacleData record = Measure(car);
    record.x_offset = 0.0f;
    m_obstacleList.push_back(record);
}

void ObstacleManager::Generate() {
    if (skid::GameObject* old = m_finishedingLine.Get()) GetScene().Destroy(old);
    m_finishedingLine.Reset();
    StartCoroutine(SpawnFinishingLine());
}

skid::Coroutine ObstacleManager::SpawnFinishingLine() {
    co_await skid::NextFrame{};
    const TrackManager* tracks = TrackManager::Find();
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    const skid::Spline* spline = GetTrackSpline();
    if (!track || !spline) {
        skid::Log::Error("obstacle manager: no current track or spline; no finishing line");
        co_return;
    }
    skid::GameObject* line = GetScene().Instantiate(m_finishingLineTemplate, &GetTransform());
    if (!line) co_return;
    skid::Transform& transform = line->GetTransform();
    // Spline-space values serve as world ones here, which holds while the spline object stays at
    // the identity transform.
    transform.SetPositionAndRotation(spline->GetPoint(track->finishTF),
                                     spline->GetOrientation(track->finishTF));
    // A 40 m wide track gives 40 x 0.025, a scale of 1.
    transform.SetLocalScale(glm::vec3(TrackManager::GetTrackWidth() * FINISHING_LINE_SCALE_PER_METRE));
    m_finishedingLine = line;
}

bool ObstacleManager::IsLive(const ObstacleData& record) {
    // A crate that bursts in the race stops counting at once, not only at the end of the frame.
    const skid::GameObject* object = record.obstacle.Get();
    return object && !object->IsDestroyRequested();
}

bool ObstacleManager::AIWillHitObstacle(float xOffset, const ObstacleData& record) const {
    return std::fabs(xOffset - record.x_offset) <= MIN_HITTING_DISTANCE;
}

void ObstacleManager::CheckXOffsetAgainstObstacles(float candidate, float currentCarXOffset) {
    // One record in the way rules the candidate out. The obstacle it was derived from does not, as
    // 8 m clears the 7.6 m hitting distance.
    for (const ObstacleData* record : m_obstaclesInRange)
        if (AIWillHitObstacle(candidate, *record)) return;
    const float diversion = std::fabs(candidate - currentCarXOffset);
    // Strictly less, so of two equal diversions the first one tried stays.
    if (diversion < m_bestDiversion) {
        m_bestAIXOffset = candidate;
        m_bestDiversion = diversion;
    }
}

void ObstacleManager::AICheckObstacle(const ObstacleData& record, float currentCarXOffset, float trackWidth,
                                      bool& hit) {
    if (AIWillHitObstacle(currentCarXOffset, record)) hit = true;
    const float halfWidth = trackWidth / 2.0f;
    // A detour has to lie strictly inside the track: at width 40, an obstacle at 12 gives 20,
    // which is refused, and 4, which is tried.
    if (record.x_offset + MIN_PASSING_DISTANCE < halfWidth)
        CheckXOffsetAgainstObstacles(record.x_offset + MIN_PASSING_DISTANCE, currentCarXOffset);
    if (record.x_offset - MIN_PASSING_DISTANCE > -halfWidth)
        CheckXOffsetAgainstObstacles(record.x_offset - MIN_PASSING_DISTANCE, currentCarXOffset);
}

float ObstacleManager::AIAvoidObstacles(float distance, float currentCarXOffset) {
    m_obstaclesInRange.clear();
    // A car at 100 considers records above 82 and below 170. Pointers into the list are kept, so
    // the list must not change during the query.
    for (const ObstacleData& record : m_obstacleList)
        if (IsLive(record) && distance - WINDOW_BEHIND < record.distance &&
            record.distance - distance < WINDOW_AHEAD)
            m_obstaclesInRange.push_back(&record);

    m_bestAIXOffset = currentCarXOffset;
    m_bestDiversion = std::numeric_limits<float>::max();
    const float trackWidth = TrackManager::GetTrackWidth();
    bool hit = false;
    for (const ObstacleData* record : m_obstaclesInRange)
        AICheckObstacle(*record, currentCarXOffset, trackWidth, hit);
    // With the car at 0, an obstacle at 2 and width 40 there is a hit; 10 and -6 are tried, and -6
    // wins as the shorter diversion. When no candidate is clear, the best offset is still the one
    // it started from, so the car holds its line.
    return hit ? m_bestAIXOffset : currentCarXOffset;
}

}  // namespace QNGameplay
