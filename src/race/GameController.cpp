#include "race/GameController.h"

#include "camera/CameraController.h"
#include "camera/CameraShake.h"
#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "cars/CarVisuals.h"
#include "cars/FlickController.h"
#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "core/Tessam.h"
#include "core/services/AnalyticsNames.h"
#include "core/utils/NumberText.h"
#include "gameplay/GameSounds.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/ITutorial.h"
#include "gameplay/RaceHelpers.h"
#include "gameplay/SceneInterface.h"
#include "gameplay/UpgradeNames.h"
#include "hazards/ObstacleManager.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Transform.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/time/Time.h"
#include "progression/CarUnlockManager.h"
#include "progression/CoinUtils.h"
#include "progression/GameManager.h"
#include "progression/SimpleBank.h"
#include "progression/ThemeManager.h"
#include "progression/UpgradeManager.h"
#include "race/IRaceResultsView.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"

#include <cmath>

namespace QNGameplay {

namespace {
// The spline's point at `tf` as the given interpolation draws it through the same control points.
glm::vec3 PointWith(const skid::Spline& spline, float tf, skid::SplineInterpolation interpolation) {
    if (spline.GetInterpolation() == interpolation) return spline.GetPoint(tf);
    return skid::SplineCurve(spline.Curve().Points(), interpolation).GetPoint(tf);
}
glm::quat OrientationWith(const skid::Spline& spline, float tf, skid::SplineInterpolation interpolation) {
    if (spline.GetInterpolation() == interpolation) return spline.GetOrientation(tf);
    return skid::SplineCurve(spline.Curve().Points(), interpolation).GetOrientation(tf);
}

const TrackData* CurrentTrack() {
    const TrackManager* tracks = TrackManager::Find();
    return tracks ? tracks->GetCurrent() : nullptr;
}

int32_t UpgradeLevel(const char* upgrade) {
    const UpgradeManager* upgrades = UpgradeManager::Find();
    return upgrades ? upgrades->GetLevel(upgrade) : 0;
}
}  // namespace

void GameController::SetCar(Car* car) {
    m_car = car;
}
void GameController::SetTrackSpline(skid::Spline* spline) {
    m_trackSpline = spline;
}
void GameController::SetTrackExtruder(skid::SplineExtruder* extruder) {
    m_trackExtruder = extruder;
}
void GameController::SetGroundCollider(skid::BoxCollider* ground) {
    m_groundCollider = ground;
}
void GameController::SetCameraController(CameraController* camera) {
    m_camera = camera;
}
void GameController::SetBarriers(skid::GameObject* startLineBarrier, skid::GameObject* endBarrier) {
    m_startLineBarrier = startLineBarrier;
    m_endBarrier = endBarrier;
}
void GameController::SetCameraShaker(CameraShake* shaker) {
    m_cameraShaker = shaker;
}

Car* GameController::GetCar() const {
    return m_car.Get();
}
skid::Spline* GameController::GetTrackSpline() const {
    return m_trackSpline.Get();
}
skid::SplineExtruder* GameController::GetTrackExtruder() const {
    return m_trackExtruder.Get();
}
CameraController* GameController::GetCameraController() const {
    return m_camera.Get();
}
skid::Camera* GameController::Camera() const {
    return m_camera ? m_camera->Camera() : nullptr;
}

void GameController::OnCreate() {
    MonoSingleton::OnCreate();
    if (!IsDestroyRequested()) SceneInterface<IRaceControl>::Provide(*this);
}

void GameController::Init() {
    m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] { GameplayEvents_GameStarted(); });
    m_onTrackLoaded = TrackManager::SubscribeTrackLoaded([this] { UpdateCar(); });
}

void GameController::OnStart() {
    UpdateCar();
}

void GameController::OnUpdate() {
    m_currentPosition = GetPlayerPositionInRace();
}

void GameController::GameplayEvents_GameStarted() {
    CoinUtils::SetCachedCoins(0);
    StartCountdown();
}

void GameController::StartCountdown() {
    m_numberOfCarsFinished = 0;
    GameSounds::EndMusic();
    // A game started again before the last countdown ended runs one banner, not two.
    StopCoroutine(m_levelNumberSequence);
    StopCoroutine(m_splineSetUp);
    m_levelNumberSequence = StartCoroutine(LevelNumberSequence());
    m_splineSetUp = StartCoroutine(SplineDependentSetUp());
    if (auto* obstacleManager = ObstacleManager::Find()) obstacleManager->Generate();
    if (m_camera) m_camera->SetUpForStartLine();
    if (!ITutorial::TutorialIsActive())
        if (AICarManager* opponents = AICarManager::Find()) opponents->Generate();
}

skid::Coroutine GameController::LevelNumberSequence() {
    // This start's lights and camera. A tutorial freezes the game only once both are done: the
    // lights' RaceStarted sets slow motion, which would lift a freeze, and the camera's start move
    // runs in scaled time, so under a freeze it (and the flick input waiting for it) would stall.
    bool raceStarted = false;
    bool cameraReady = false;
    skid::Connection onRaceStarted =
        GameplayEvents::RaceStarted.Subscribe([&raceStarted] { raceStarted = true; });
    skid::Connection onCameraReady =
        GameplayEvents::CameraReady.Subscribe([&cameraReady] { cameraReady = true; });
    GameplayEvents::SendLevelNumberSequence(true);
    co_await skid::WaitRealSeconds{LEVEL_NUMBER_WHOOSH_DELAY};
    GameSounds::Play(GameSounds::WHOOSH);
    co_await skid::WaitRealSeconds{LEVEL_NUMBER_HOLD};
    m_time = skid::Time::fixedTime();
    if (!ITutorial::TutorialIsActive()) {
        GameplayEvents::SendLevelNumberSequence(false);
        co_return;
    }
    GameplayEvents::SendLevelNumberSequence(false);
    co_await skid::WaitUntil{[&raceStarted, &cameraReady] { return raceStarted && cameraReady; }};
    SlowGameForTutorial();
    co_await skid::WaitUntil{[] { return !PopupTutorialIsActive(); }};
    const TrackData* track = CurrentTrack();
    // Only a running tutorial may hold the game: a tutorial track with the tutorial switched off
    // would otherwise stay frozen at time scale 0 for good, with nothing saying to drag.
    if (ITutorial* tutorial = ITutorial::Find(); track && track->ftue && tutorial && tutorial->IsActive()) {
        tutorial->StartTutorialLevel();
        SlowGameForTutorial();
    } else {
        ResumeAfterTutorialFreeze();
    }
}

skid::Coroutine GameController::SplineDependentSetUp() {
    co_await skid::WaitUntil{[this] {
        const skid::Spline* spline = GetTrackSpline();
        return spline && spline->IsInitialized();
    }};
    Car* car = GetCar();
    ObstacleManager* obstacles = ObstacleManager::Find();
    if (car && obstacles) obstacles->AddPlayerCarObstacle(car->GetGameObject());
}

void GameController::UpdateCar() {
    if (!IsActiveAndEnabled()) return;
    StartCoroutine(UpdateCarFrameWait());
}

skid::Coroutine GameController::UpdateCarFrameWait() {
    // The spline takes the new control points in its next frame update.
    co_await skid::NextFrame{};
    PlaceCarAndBarriers();
    ++m_placements;
}

void GameController::PlaceCarAndBarriers() {
    const skid::Spline* spline = GetTrackSpline();
    if (!spline || spline->ControlPointCount() < 2) return;
    const TrackManager* tracks = TrackManager::Find();
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    const float startTF = track ? track->startTF : 0.0f;

    if (Car* car = GetCar()) {
        if (CarVisuals* visuals = car->GetVisuals()) visuals->ShowSelectedCarModel();
        skid::Transform& transform = car->GetTransform();
        transform.SetPositionAndRotation(
            PointWith(*spline, startTF, skid::SplineInterpolation::CATMULL_ROM),
            OrientationWith(*spline, startTF, skid::SplineInterpolation::CATMULL_ROM));
        car->SetUpForStartLine();
        if (m_camera) m_camera->SnapToPlayer();
    }
    if (skid::GameObject* barrier = m_startLineBarrier.Get())
        barrier->GetTransform().SetPositionAndRotation(
            PointWith(*spline, 0.0f, skid::SplineInterpolation::LINEAR),
            OrientationWith(*spline, 0.0f, skid::SplineInterpolation::LINEAR));
    if (skid::GameObject* barrier = m_endBarrier.Get()) {
        barrier->GetTransform().SetLocalPosition(PointWith(*spline, 1.0f, skid::SplineInterpolation::LINEAR));
        barrier->GetTransform().SetRotation(
            OrientationWith(*spline, 1.0f, skid::SplineInterpolation::LINEAR));
    }
}

void GameController::RaceStarted() {
    GameplayEvents::SendRaceStarted();
}

int GameController::GetPlayerPositionInRace() const {
    Ranking::ScoreChanged();
    const auto& ranked = Ranking::RankedPlayers();
    for (size_t i = 0; i < ranked.size(); ++i)
        if (ranked[i]->IsLocalPlayer()) return static_cast<int>(i);
    return -1;
}

void GameController::RestartRaceAfterFall() {
    const int placementsBefore = m_placements;
    ResetRace();
    StartCoroutine(RestartAfterPlacement(placementsBefore));
}

skid::Coroutine GameController::RestartAfterPlacement(int placementsBefore) {
    // The rebuilt track brings the car back to the start line one frame after it is loaded; the
    // race starts from there.
    co_await skid::WaitUntil{[this, placementsBefore] { return m_placements > placementsBefore; }};
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    GameplayEvents::SendGameStartedEvent();
}

void GameController::ResetRace() {
    // A drag held while the car fell would otherwise leave the next race, and its camera move, in
    // slow motion.
    FlickController::SetTimeScale(1.0f, true);
    GameplayEvents::SendRestartGameEvent();
    if (m_camera) {
        m_camera->ResetCameraPosition();
        m_camera->SetUpForStartLine();
    }
}

float GameController::TrackScaleAtTF(float tf) const {
    const skid::Spline* spline = GetTrackSpline();
    const skid::SplineExtruder* extruder = GetTrackExtruder();
    if (spline == nullptr || extruder == nullptr || extruder->Modules().empty()) return 1.0f;
    const float length = spline->GetLength();
    const auto& curve = extruder->Modules().front().scaleMultiplier;
    if (!(length > 0.0f) || curve.Empty()) return 1.0f;
    // The curve is keyed by the share of the track's length covered, not by TF.
    const float distance = spline->TfToDistance(skid::Mathf::Clamp01(tf));
    return curve.Evaluate(distance / length);
}

float GameController::GetTrackWidthAtTF(float tf) const {
    return TrackScaleAtTF(tf) * TrackManager::GetTrackWidth();
}

bool GameController::CarHasFallenOff(const Car& car) const {
    const skid::BoxCollider* ground = m_groundCollider.Get();
    if (!ground) return false;
    return car.GetTransform().GetPosition().y < ground->GetWorldBounds().max.y - FALL_OFF_MARGIN;
}

int GameController::FinishingPosition() const {
    const int index = GetPlayerPositionInRace();
    // A player missing from the standings comes in behind every car listed, never in place 0.
    if (index < 0) return static_cast<int>(Ranking::RankedPlayers().size()) + 1;
    return index + 1;
}

float GameController::RaceTime() const {
    return static_cast<float>(skid::Time::fixedTime() - m_time);
}

int GameController::CarFinished(bool isPlayer) {
    if (isPlayer) FinishedRace();
    return m_numberOfCarsFinished++;
}

void GameController::FinishedRace() {
    const int32_t level = TrackManager::GetIndex();
    GameManager::CompleteLevel(level);
    RaceResult result;
    result.level = level;
    if (const TrackData* track = CurrentTrack()) result.trackID = track->clientID;
    result.position = FinishingPosition();
    result.raceTime = RaceTime();
    // Before the finish sequence moves the track index on: the reward is the level just raced.
    result.coins = CoinUtils::GetCoinsForFinishingInPos(result.position);
    m_lastRaceResult = result;
    SendGameOverStats(result);
    StartCoroutine(FinishSequence(result.position));
}

skid::Coroutine GameController::FinishSequence(int position) {
    const int32_t level = TrackManager::GetIndex();
    const RaceHelpers::FinishedState state = RaceHelpers::GetFinishedState(position);
    for (int i = 0; i < NUM_FINISH_HAPTICS; ++i) {
        QNCore::Tessam::TriggerHaptics(QNCore::HapticType::MEDIUM);
        co_await skid::WaitSeconds{HAPTIC_DELAY};
    }
    GameManager::SetLevelResult(level, position);
    GameplayEvents::SendRaceOver(position);
    co_await skid::WaitRealSeconds{FINISH_MOMENT};
    if (auto* screen = dynamic_cast<IRaceResultsView*>(
            UI::GameScreenManager::ReplaceScreen(UI::ScreenID::LEVEL_COMPLETE)))
        screen->Config(position);
    // What the results pay, worked out as they do it, before the track index moves.
    const int32_t reward = CoinUtils::GetCoinsForFinishingInPos(position);
    if (state != RaceHelpers::FinishedState::LOST) {
        QNCore::Tessam::RecordNewPlay();
        TrackManager::IncAndSetIndex(1);
    }
    // The level has moved on: the reward waits for Collect in the saved data, written in the same
    // save, so a quit or a kill on the results screen keeps both.
    if (SimpleBank* bank = SimpleBank::Instance()) bank->HoldReward(reward);
    co_await skid::WaitSeconds{INTERSTITIAL_DELAY};
    GameSounds::StartMusic();
    QNCore::Tessam::ShowInterstitialAd(BEFORE_RESULTS_LOCATION);
}

void GameController::SendGameOverStats(const RaceResult& result) const {
    QNCore::AnalyticsParams params;
    params.Set(QNCore::AnalyticsNames::Params::LEVEL_NUMBER, result.level);
    params.Set(QNCore::AnalyticsNames::Params::LEVEL_ID, result.trackID);
    // Whole seconds of game time, truncated once.
    params.Set(QNCore::AnalyticsNames::Params::TIME, static_cast<int32_t>(std::trunc(result.raceTime)));
    params.Set(QNCore::AnalyticsNames::Params::POSITION, result.position);
    params.Set(QNCore::AnalyticsNames::Params::SPEED_LEVEL, UpgradeLevel(UpgradeNames::UPGRADE_SPEED));
    params.Set(QNCore::AnalyticsNames::Params::BONUS_LEVEL, UpgradeLevel(UpgradeNames::UPGRADE_BONUS_COINS));
    params.Set(QNCore::AnalyticsNames::Params::OFFLINE_LEVEL,
               UpgradeLevel(UpgradeNames::UPGRADE_OFFLINE_EARNINGS));
    params.Set(QNCore::AnalyticsNames::Params::CURRENCY_EARNED, result.coins);
    const ThemeManager* themes = ThemeManager::Find();
    params.Set(QNCore::AnalyticsNames::Params::THEME_ID, themes ? themes->GetCurrentThemeID() : "");
    const CarUnlockManager* cars = CarUnlockManager::Find();
    const CarData* car = cars ? cars->GetEquippedCosmetic() : nullptr;
    params.Set(QNCore::AnalyticsNames::Params::COSMETIC_ID, car ? car->clientID : "");
    QNCore::Tessam::SendEvent(GAME_OVER_STATS_EVENT, params);
}

bool GameController::PopupTutorialIsActive() {
    return ITutorial::MainPopupIsActive();
}

void GameController::SlowGameForTutorial() {
    skid::Time::SetTimeScaleAndStep(0.0f);
}

void GameController::ResumeAfterTutorialFreeze() {
    // The slow motion of a race waiting for its first flick, as the lights left it.
    if (skid::Time::timeScale() == 0.0f)
        FlickController::SetTimeScale(FlickController::SLO_MO_TIME_DELTA, true);
}

std::string GameController::PlaceText(int position) {
    return std::to_string(position) + QNCore::Utils::OrdinalSuffix(position);
}

void GameController::DoCameraShake(float intensity, float duration) {
    if (m_cameraShaker) m_cameraShaker->Shake(intensity, duration);
}

}  // namespace QNGameplay
