#include "race/GameController.h"

#include "camera/CameraController.h"
#include "camera/CameraShake.h"
#include "cars/Car.h"
#include "core/utils/NumberText.h"
#include "hazards/ObstacleManager.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Transform.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/time/Time.h"
#include "progression/CoinUtils.h"
#include "progression/GameManager.h"
#include "race/FTUEManager.h"
#include "race/GameplayEvents.h"
#include "race/RankedPlayer.h"
#include "race/Ranking.h"
#include "track/TrackManager.h"

#include <array>

namespace QNGameplay {

namespace {
// The reference top speed by level: piecewise linear, the last value holding past the last key.
constexpr std::array<float, 4> TOP_SPEED_LEVELS{0.0f, 6.0f, 20.0f, 1000.0f};
constexpr std::array<float, 4> TOP_SPEED_VALUES{90.0f, 110.0f, 140.0f, 160.0f};

// The spline's point at `tf` as the given interpolation draws it through the same control points.
glm::vec3 PointWith(const skid::Spline& spline, float tf, skid::SplineInterpolation interpolation) {
    if (spline.GetInterpolation() == interpolation) return spline.GetPoint(tf);
    return skid::SplineCurve(spline.Curve().Points(), interpolation).GetPoint(tf);
}
glm::quat OrientationWith(const skid::Spline& spline, float tf, skid::SplineInterpolation interpolation) {
    if (spline.GetInterpolation() == interpolation) return spline.GetOrientation(tf);
    return skid::SplineCurve(spline.Curve().Points(), interpolation).GetOrientation(tf);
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
    if (ObstacleManager::HasInstance()) ObstacleManager::Instance()->Generate();
    if (m_camera) m_camera->SetUpForStartLine();
}

void GameController::UpdateCar() {
    if (!IsActiveAndEnabled()) return;
    StartCoroutine(UpdateCarFrameWait());
}

skid::Coroutine GameController::UpdateCarFrameWait() {
    // The spline takes the new control points in its next frame update.
    co_await skid::NextFrame{};
    PlaceCarAndBarriers();
}

void GameController::PlaceCarAndBarriers() {
    const skid::Spline* spline = GetTrackSpline();
    if (!spline || spline->ControlPointCount() < 2) return;
    const TrackManager* tracks = TrackManager::HasInstance() ? TrackManager::Instance() : nullptr;
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    const float startTF = track ? track->startTF : 0.0f;

    if (Car* car = GetCar()) {
        car->ShowSelectedCarModel();
        skid::Transform& transform = car->GetTransform();
        transform.SetPositionAndRotation(
            PointWith(*spline, startTF, skid::SplineInterpolation::CATMULL_ROM),
            OrientationWith(*spline, startTF, skid::SplineInterpolation::CATMULL_ROM));
        car->SetUpForStartLine();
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

void GameController::ResetRace() {
    GameplayEvents::SendRestartGameEvent();
    if (m_camera) {
        m_camera->ResetCameraPosition();
        m_camera->SetUpForStartLine();
    }
}

float GameController::GetTrackWidth() {
    TrackManager* tracks = TrackManager::HasInstance() ? TrackManager::Instance() : nullptr;
    const TrackData* track = tracks != nullptr ? tracks->GetCurrent() : nullptr;
    return track != nullptr ? track->width : 0.0f;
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

bool GameController::CarHasFallenOff(const Car& car) const {
    const skid::BoxCollider* ground = m_groundCollider.Get();
    if (!ground) return false;
    return car.GetTransform().GetPosition().y < ground->GetWorldBounds().max.y - FALL_OFF_MARGIN;
}

void GameController::FinishedRace() {
    GameManager::CompleteLevel(GameManager::GetCurrentlevel());
}

float GameController::PlayerTopSpeed() {
    return PlayerTopSpeedForLevel(GameManager::GetCurrentlevel());
}

float GameController::PlayerTopSpeedForLevel(int32_t level) {
    return GameManager::EvaluateLerpCurve(TOP_SPEED_LEVELS, TOP_SPEED_VALUES, static_cast<float>(level));
}

bool GameController::PopupTutorialIsActive() {
    return FTUEManager::MainPopupIsActive();
}

void GameController::SlowGameForTutorial() {
    skid::Time::SetTimeScale(0.0f);
}

std::string GameController::PlaceText(int position) {
    return std::to_string(position) + QNCore::Utils::OrdinalSuffix(position);
}

void GameController::DoCameraShake(float intensity, float duration) {
    if (m_cameraShaker) m_cameraShaker->Shake(intensity, duration);
}

}  // namespace QNGameplay
