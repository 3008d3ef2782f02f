#pragma once

#include "cars/IRaceControl.h"
#include "core/services/AnalyticsNames.h"
#include "gameplay/RaceResult.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <optional>
#include <string>

namespace skid {
class BoxCollider;
class Camera;
class GameObject;
class Spline;
class SplineExtruder;
}  // namespace skid

namespace QNGameplay {

class Car;
class CameraController;
class CameraShake;

// The race controller: one per race scene. It owns the race's fixed scene objects, runs the
// countdown and the finish sequence, places the player's car and the barriers whenever a track is
// built, keeps the player's standing, restarts the race after a fall and answers the track-geometry
// questions other parts of the race ask.
class GameController : public skid::MonoSingleton<GameController>, public IRaceControl {
public:
    static constexpr int NUM_FINISH_HAPTICS = 3;
    static constexpr float HAPTIC_DELAY = 0.2f;  // seconds between the finish pulses
    // Real seconds: slow motion must not stretch the banner.
    static constexpr float LEVEL_NUMBER_WHOOSH_DELAY = 0.1f;
    static constexpr float LEVEL_NUMBER_HOLD = 2.9f;
    static constexpr float INTERSTITIAL_DELAY = 1.5f;  // game seconds after the results are up
    // Real seconds the finish is on show (the game screen's "Finished" panel, the position number
    // leaving, the full progress bar, the camera's swoop) before the results replace it.
    static constexpr float FINISH_MOMENT = 1.6f;
    static constexpr const char* BEFORE_RESULTS_LOCATION = "before_results";
    static constexpr const char* GAME_OVER_STATS_EVENT = QNCore::AnalyticsNames::Events::ZELVORO_GAME_OVER;
    // Metres below the ground collider's top at which a car has left the track for good.
    static constexpr float FALL_OFF_MARGIN = 2.0f;

    // Scene references, set by the race scene.
    void SetCar(Car* car);
    void SetTrackSpline(skid::Spline* spline);
    void SetTrackExtruder(skid::SplineExtruder* extruder);
    void SetGroundCollider(skid::BoxCollider* ground);
    void SetCameraController(CameraController* camera);
    void SetBarriers(skid::GameObject* startLineBarrier, skid::GameObject* endBarrier);
    void SetCameraShaker(CameraShake* shaker);

    Car* GetCar() const override;
    skid::Spline* GetTrackSpline() const override;
    skid::SplineExtruder* GetTrackExtruder() const;
    CameraController* GetCameraController() const;
    // The race camera's viewing camera; none without a rig.
    skid::Camera* Camera() const;

    void OnCreate() override;
    void Init() override;
    void OnStart() override;
    void OnUpdate() override;

    void GameplayEvents_GameStarted();
    void StartCountdown();
    // Places the player's car and the barriers at the current track, one frame from now.
    void UpdateCar();
    // The start lights have gone out.
    void RaceStarted();
    // After the player's car fell: the track is rebuilt and the race starts again the way a new race
    // starts, from the start line with the gameplay screen's start lights.
    void RestartRaceAfterFall() override;

    // 0 for the leader, -1 when the player is not in the standings. Asks for a sort, so the answer
    // is the order of the previous sort.
    int GetPlayerPositionInRace() const;
    int GetCurrentPosition() const { return m_currentPosition; }
    void ResetRace();

    // The track surface's width multiplier at `tf`: the extruder's first module's scale-multiplier
    // curve at the distance along the spline divided by the spline's length. 1 without an extruder,
    // a curve or a spline with length.
    float TrackScaleAtTF(float tf) const;
    // Metres across the track at `tf`.
    float GetTrackWidthAtTF(float tf) const;
    // More than FALL_OFF_MARGIN below the ground collider's top; never without a ground collider.
    bool CarHasFallenOff(const Car& car) const override;

    // The player's car has crossed the finish line (before it takes its finishing index).
    void FinishedRace();
    // The player's finishing place now, 1 for first; a player missing from the standings is last.
    int FinishingPosition() const;
    // The latest finished race; none before the first finish.
    const std::optional<RaceResult>& GetLastRaceResult() const { return m_lastRaceResult; }
    // Game seconds since the level-number banner closed.
    float RaceTime() const;
    // The player's finish runs FinishedRace first; each car takes the next finishing index.
    int CarFinished(bool isPlayer) override;
    int NumberOfCarsFinished() const { return m_numberOfCarsFinished; }
    void SetNumberOfCarsFinished(int count) { m_numberOfCarsFinished = count; }

    static bool PopupTutorialIsActive();
    static void SlowGameForTutorial();
    // A tutorial that lets go of a freeze without a flick leaves the race in its slow motion.
    static void ResumeAfterTutorialFreeze();
    // The position followed by its English ordinal suffix: "1st", "12th", "22nd".
    static std::string PlaceText(int position);
    void DoCameraShake(float intensity, float duration);

private:
    skid::Coroutine UpdateCarFrameWait();
    void PlaceCarAndBarriers();
    skid::Coroutine LevelNumberSequence();
    skid::Coroutine SplineDependentSetUp();
    skid::Coroutine FinishSequence(int position);
    skid::Coroutine RestartAfterPlacement(int placementsBefore);
    void SendGameOverStats(const RaceResult& result) const;

    skid::ObjectRef<Car> m_car;
    skid::ObjectRef<skid::Spline> m_trackSpline;
    skid::ObjectRef<skid::BoxCollider> m_groundCollider;
    skid::ObjectRef<skid::SplineExtruder> m_trackExtruder;
    skid::ObjectRef<CameraController> m_camera;
    skid::ObjectRef<skid::GameObject> m_startLineBarrier;
    skid::ObjectRef<skid::GameObject> m_endBarrier;
    skid::ObjectRef<CameraShake> m_cameraShaker;
    int m_numberOfCarsFinished = 0;
    int m_currentPosition = 0;
    // The physics clock when the banner closed, kept whole: the race's time is truncated once, at
    // the finish, not as the difference of two truncated clocks.
    double m_time = 0.0;
    int m_placements = 0;  // car placements so far, for the restart after a fall to wait on
    std::optional<RaceResult> m_lastRaceResult;
    skid::CoroutineHandle m_levelNumberSequence;
    skid::CoroutineHandle m_splineSetUp;
    skid::Connection m_onGameStarted;
    skid::Connection m_onTrackLoaded;
};

}  // namespace QNGameplay
