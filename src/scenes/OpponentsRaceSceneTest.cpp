#include "cars/AICarController.h"
#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/ObstacleManager.h"
#include "platform/spline/Spline.h"
#include "race/GameController.h"
#include "support/ProgressionTestScene.h"
#include "support/RaceSceneFixture.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace QNScenes {
namespace {

using QNGameplay::AICarController;
using QNGameplay::Car;

// Counts the opponents' touches of the obstacle it sits on.
class TouchCounter final : public skid::Component {
public:
    explicit TouchCounter(int& touches) : m_touches(touches) {}
    void OnCollisionEnter(const skid::Collision& collision) override {
        if (collision.gameObject && collision.gameObject->GetComponentInParent<AICarController>())
            ++m_touches;
    }

private:
    int& m_touches;
};

// The race scene on a catalogue track with a full field, as the game starts a race.
class OpponentsRaceSceneTest : public QNGameplay::testing::ProgressionTestScene {
protected:
    static constexpr double FRAME = 0.02;

    void StartRaceAtLevel(int32_t level) {
        ASSERT_TRUE(m_race.Load(level));
        m_race.StartGame();
        QNGameplay::AICarManager::Instance()->Generate();
        m_race.Frames(2);
        m_race.controller->RaceStarted();
        // As after the player's first flick: the race at full speed.
        QNGameplay::FlickController::SetTimeScale(1.0f, true);
    }

    // `minField`: the least field the level's density gives.
    void DriveAFullField(int32_t level, const char* clientID, size_t minField);

    testing::RaceSceneFixture m_race{m_engine, {.frameSeconds = FRAME}};
};

// A full field to the finish: every car that is not rammed off finishes on the road, and obstacles,
// moving ones too, are passed rather than hit.
void OpponentsRaceSceneTest::DriveAFullField(int32_t level, const char* clientID, size_t minField) {
    StartRaceAtLevel(level);
    const QNGameplay::TrackData& track = *QNGameplay::TrackManager::Instance()->GetCurrent();
    ASSERT_EQ(track.clientID, clientID);
    int movers = 0;
    for (const auto& obstacle : track.obstacles) movers += obstacle.pattern ? 1 : 0;
    ASSERT_GE(movers, 2) << "its movers are on the road too";
    ASSERT_GE(track.jumps.size(), 3u);
    const skid::Spline& spline = *QNGameplay::GameController::Instance()->GetTrackSpline();
    const std::vector<Car*> field = QNGameplay::AICarManager::Instance()->GetAICars();
    const float raceLength = spline.TfToDistance(track.finishTF) - spline.TfToDistance(track.startTF);
    ASSERT_EQ(field.size(), static_cast<size_t>(QNGameplay::AICarManager::CarCount(level, raceLength)));
    ASSERT_GE(field.size(), minField) << "the level's density";
    std::vector<skid::ObjectRef<Car>> cars(field.begin(), field.end());

    int touches = 0;
    const auto obstacles = m_engine.GetScene().FindObjectsOfType<QNGameplay::Obstacle>();
    ASSERT_GE(obstacles.size(), track.obstacles.size())
        << "every obstacle, moving ones too, counts its touches";
    for (QNGameplay::Obstacle* obstacle : obstacles)
        obstacle->GetGameObject().AddComponent<TouchCounter>(touches);

    const float halfWidth = track.width / 2.0f;
    float worstOffCentre = 0.0f;
    std::set<const Car*> jumped;
    std::set<const Car*> crashed;
    auto racing = [&] {
        for (const auto& car : cars)
            if (car && car->GetFinishingPosition() < 0) return true;
        return false;
    };
    int frames = 0;
    for (; frames < 3000 && racing(); ++frames) {
        m_engine.Tick(FRAME);
        for (const auto& ref : cars) {
            const Car* car = ref.Get();
            if (!car || !car->GetGameObject().IsActiveSelf() || crashed.contains(car)) continue;
            if (car->GetComponent<AICarController>()->GetState() == AICarController::AIState::CRASHING) {
                crashed.insert(car);  // rammed by another car: thrown off its wheels, rightly
                continue;
            }
            ASSERT_NE(car->State(), Car::CarState::FALLING)
                << car->GetRankedPlayerName() << " at frame " << frames;
            if (car->IsJumping()) {
                jumped.insert(car);
                continue;
            }
            const glm::vec3 position = car->GetTransform().GetPosition();
            const glm::vec3 nearest = spline.GetPoint(spline.GetNearestTf(position));
            worstOffCentre = std::max(worstOffCentre,
                                      glm::length(glm::vec2(position.x - nearest.x, position.z - nearest.z)));
        }
    }
    int finished = 0;
    for (const auto& car : cars) finished += car && car->GetFinishingPosition() >= 0 ? 1 : 0;
    EXPECT_EQ(finished + static_cast<int>(crashed.size()), static_cast<int>(field.size()))
        << "every opponent that was not rammed off the road finished, in " << frames * FRAME << " s";
    // Opponents do not steer round each other: a glancing blow between two of them at a
    // lane change crashes both, now and then.
    EXPECT_LE(crashed.size(), field.size() / 4);
    EXPECT_LT(worstOffCentre, halfWidth) << "every opponent kept to the road";
    EXPECT_GE(jumped.size(), 3u) << "the jumps flew some of them";
    RecordProperty("obstacle_touches", touches);
    RecordProperty("crashes", static_cast<int>(crashed.size()));
    EXPECT_LE(touches, 3) << "obstacles are passed, not hit";
}

TEST_F(OpponentsRaceSceneTest, AFullFieldDrivesACatalogueTrackToTheFinishOnTheRoad) {
    DriveAFullField(8, "track_09", 20);  // 0.02 cars a metre
}

TEST_F(OpponentsRaceSceneTest, AFullFieldDrivesPastACirclingConeToTheFinish) {
    DriveAFullField(9, "track_10", 8);
}

}  // namespace
}  // namespace QNScenes
