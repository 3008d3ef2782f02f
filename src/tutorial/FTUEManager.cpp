/*
 * Drives the tutorial race as a cycle of freeze, flick and drive. StartTutorialLevel freezes the
 * game aimed at the first target; a flick lets the car go, and OnUpdate then watches for it to
 * come near the target, or to stall, and freezes again. m_active says whether the track and
 * settings allow a tutorial, m_started whether a run is on, and m_waitingForFlick whether that run
 * is frozen. A race's end or a lost m_active leads to Disable, while a restart ends the run but
 * leaves m_active as it is.
 */
#include "tutorial/FTUEManager.h"

#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "race/GameController.h"
#include "screens/GameScreen.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameplaySettings.h"
#include "track/TrackData.h"
#include "track/TrackManager.h"
#include "tutorial/FTUEBoostArrow.h"
#include "tutorial/GameplayFTUE.h"

#include <fmt/format.h>

namespace QNGameplay {
namespace {

bool SettingsAllowTheTutorial() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    return settings && settings->gameplaySettings && settings->gameplaySettings->doesInGameTutorialPlay;
}

// Height is ignored, so a target above or below the road still counts: (0, 5, 0) and (6, 0, 8) are
// 10 apart.
float HorizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

void FTUEManager::OnCreate() {
    MonoSingleton::OnCreate();
    // An instance that the base call has marked for destruction must not be offered to the scene
    // as its tutorial.
    if (!IsDestroyRequested()) SceneInterface<ITutorial>::Provide(*this);
}

void FTUEManager::Init() {
    m_onPlayerFlicked = GameplayEvents::PlayerFlicked.Subscribe([this] { OnPlayerFlicked(); });
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) {
        if (m_active || m_started) Disable();
    });
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe([this] { OnRestartedGame(); });
    m_onSettingsUpdated =
        QNSettings::GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { EvaluateActivity(); });
    // The track decides, and at boot it may be built after this manager starts.
    m_onTrackLoaded = TrackManager::SubscribeTrackLoaded([this] { OnTrackLoaded(); });
}

// A track loaded before the subscription in Init raises no event here, so the current one is read
// directly.
void FTUEManager::OnStart() {
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->Show(false);
    OnTrackLoaded();
}

// The callbacks capture this object, so their connections are dropped before it goes.
void FTUEManager::OnDestroy() {
    m_onPlayerFlicked = {};
    m_onRaceOver = {};
    m_onRestartedGame = {};
    m_onSettingsUpdated = {};
    m_onTrackLoaded = {};
}

// There may be no car yet, so StartTutorialLevel hands it over again.
void FTUEManager::SetBoostArrow(FTUEBoostArrow* arrow) {
    m_ftueBoostArrow = arrow;
    if (arrow) arrow->SetCar(GetCar());
}

void FTUEManager::SetGameplayFTUE(GameplayFTUE* gameplayFTUE) {
    m_gameplayFTUE = gameplayFTUE;
}

void FTUEManager::SetTargets(const std::vector<glm::vec3>& points) {
    // One child object per target, kept and moved from track to track.
    for (size_t i = 0; i < points.size(); ++i) {
        // A slot whose object has been destroyed reads as null and gets a new object in the same
        // place.
        skid::GameObject* target = i < m_targets.size() ? m_targets[i].Get() : nullptr;
        if (!target) {
            target = GetScene().CreateGameObject(fmt::format("Target{}", i), &GetTransform());
            if (i < m_targets.size())
                m_targets[i] = target;
            else
                m_targets.emplace_back(target);
        }
        target->GetTransform().SetPosition(points[i]);
    }
    // Going from five points to three moves objects 0 to 2, destroys 3 and 4, and then drops their
    // slots.
    for (size_t i = points.size(); i < m_targets.size(); ++i) GetScene().Destroy(m_targets[i].Get());
    m_targets.resize(points.size());
    // Keeps the corner a valid index when the new track has fewer targets; with none it rests at 0
    // and lookups check the range.
    if (m_corner >= static_cast<int>(m_targets.size())) m_corner = 0;
    // Comes last because an empty target list makes the tutorial inactive.
    EvaluateActivity();
}

// Without a current track the targets are cleared, which also turns m_active off.
void FTUEManager::OnTrackLoaded() {
    const TrackManager* tracks = TrackManager::Find();
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    SetTargets(track ? track->ftueTargets : std::vector<glm::vec3>{});
}

// Changes the flag alone. If it goes false during a run, the next OnUpdate sees that and calls
// Disable.
void FTUEManager::EvaluateActivity() {
    const TrackManager* tracks = TrackManager::Find();
    const TrackData* track = tracks ? tracks->GetCurrent() : nullptr;
    m_active = track && track->ftue && SettingsAllowTheTutorial() && !m_targets.empty();
}

Car* FTUEManager::GetCar() const {
    const GameController* controller = GameController::Find();
    return controller ? controller->GetCar() : nullptr;
}

bool FTUEManager::IsMainFTUEActive() const {
    const GameScreen* screen = GameScreen::GetGameScreen();
    return screen && screen->IsMainFTUEActive();
}

bool FTUEManager::IsHandFTUEActive() const {
    const GameScreen* screen = GameScreen::GetGameScreen();
    return screen && screen->IsHandFTUEActive();
}

void FTUEManager::HideHandTutorial() {
    if (GameScreen* screen = GameScreen::GetGameScreen()) screen->HideHandFTUE();
}

bool FTUEManager::IsBoostArrowMatched() const {
    const FTUEBoostArrow* arrow = m_ftueBoostArrow.Get();
    return arrow && arrow->matched();
}

// Falling back to the car's own position makes GetDirection come out as zero when there is no
// target.
glm::vec3 FTUEManager::CurrentTarget() const {
    if (m_corner >= 0 && m_corner < static_cast<int>(m_targets.size()))
        if (const skid::GameObject* target = m_targets[static_cast<size_t>(m_corner)].Get())
            return target->GetTransform().GetPosition();
    const Car* car = GetCar();
    return car ? car->GetTransform().GetPosition() : glm::vec3(0.0f);
}

// Not normalised: the length is the flat distance to the target. Zero means there is no direction
// to give, because no run is on, no car exists or the car is at the target.
glm::vec3 FTUEManager::GetDirection() const {
    const Car* car = GetCar();
    if (!m_started || !car) return glm::vec3(0.0f);
    glm::vec3 direction = CurrentTarget() - car->GetTransform().GetPosition();
    direction.y = 0.0f;  // along the road, never into it
    return direction;
}

void FTUEManager::StartTutorialLevel() {
    if (!m_active) return;
    // Disable switches the component off at the end of a run, so a later run has to switch it on
    // again.
    SetEnabled(true);
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->SetCar(GetCar());
    m_started = true;
    // Every tutorial race, a restart after a fall too, starts at the first target.
    m_corner = 0;
    FreezeAtTarget();
}

// Used for the start, for each newly reached target and for a stall. A stall leaves m_corner
// alone, so the player aims at the same target again.
void FTUEManager::FreezeAtTarget() {
    skid::Transform* target = nullptr;
    if (m_corner >= 0 && m_corner < static_cast<int>(m_targets.size()))
        if (skid::GameObject* object = m_targets[static_cast<size_t>(m_corner)].Get())
            target = &object->GetTransform();
    if (GameplayFTUE* prompts = m_gameplayFTUE.Get()) {
        prompts->EnablePrompts();
        prompts->SetTarget(target);
    }
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->SetTarget(target);
    skid::Log::Info("tutorial: frozen at target {} of {}", m_corner + 1, m_targets.size());
    GameController::SlowGameForTutorial();
    ShowCarBoostArrow(true);
    // Holds back the distance and stall checks in OnUpdate until OnPlayerFlicked clears it.
    m_waitingForFlick = true;
    m_stalledFor = 0.0f;
    // Takes the car out of the tutorial state, in which its flicks would be refused, so the player
    // can aim and shoot.
    if (Car* car = GetCar()) car->StartDriving();
}

void FTUEManager::ShowCarBoostArrow(bool shown) {
    const Car* car = GetCar();
    if (BoostArrow* arrow = car ? car->GetBoostArrow() : nullptr) arrow->GetGameObject().SetActive(shown);
}

void FTUEManager::OnUpdate() {
    if (!m_started) return;
    // The track or the settings may have changed since the last frame and ruled the tutorial out.
    if (!m_active) {
        Disable();
        return;
    }
    if (GameplayFTUE* prompts = m_gameplayFTUE.Get()) {
        // The release prompt needs both the right aim and a held pointer; letting go or drifting
        // off brings the match prompt back.
        if (IsBoostArrowMatched() && skid::Input::Pointer().held)
            prompts->ReleaseToShoot();
        else
            prompts->MatchArrow();
    }
    if (m_waitingForFlick) return;
    const Car* car = GetCar();
    if (!car) return;
    // The last target gets no arrival or stall check, so with three targets the race freezes for
    // corners 0, 1 and 2 and then runs on to its end.
    const bool last = m_corner + 1 >= static_cast<int>(m_targets.size());
    if (!last &&
        HorizontalDistance(car->GetTransform().GetPosition(), CurrentTarget()) < DISTANCE_THRESHOLD) {
        // Advanced before the freeze, so the arrow and prompts point at the next target and not
        // the one just reached.
        ++m_corner;
        FreezeAtTarget();
        return;
    }
    if (!last) WatchForStall();
}

// Adds up unbroken slow time. Four frames in a row of 0.25 s below STALL_SPEED reach 1 s and
// freeze the race again; one frame at or above that speed starts the count over.
void FTUEManager::WatchForStall() {
    const Car* car = GetCar();
    const skid::Rigidbody* body = car ? car->GetRigidbody() : nullptr;
    // Only the tutorial state counts, as that is where the player can't flick the car free.
    if (!body || car->State() != Car::CarState::TUTORIAL) {
        m_stalledFor = 0.0f;
        return;
    }
    if (glm::length(body->GetVelocity()) >= STALL_SPEED) {
        m_stalledFor = 0.0f;
        return;
    }
    m_stalledFor += skid::Time::deltaTime();
    if (m_stalledFor >= STALL_TIME) FreezeAtTarget();
}

// Flicks outside a run are ignored. Inside one, this ends the wait, hides both arrows and the
// prompts, and lets OnUpdate watch the drive.
void FTUEManager::OnPlayerFlicked() {
    if (!m_active || !m_started) return;
    m_waitingForFlick = false;
    m_stalledFor = 0.0f;
    ShowCarBoostArrow(false);
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->Show(false);
    if (GameplayFTUE* prompts = m_gameplayFTUE.Get()) prompts->TurnOffPrompts();
    StartCoroutine(BackToTutorialStateNextFrame());
}

// Leaves m_active and the component's enabled state alone, unlike Disable, so the restarted race
// can begin the tutorial again.
void FTUEManager::OnRestartedGame() {
    if (!m_started) return;
    m_started = false;
    m_waitingForFlick = false;
    ShowCarBoostArrow(true);
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->Show(false);
    if (GameplayFTUE* prompts = m_gameplayFTUE.Get()) prompts->TurnOffPrompts();
}

// The car and the run are checked after the wait, since a restart or the race's end may come in
// between. Just a car that is driving by then goes into the tutorial state, where further flicks
// are refused until the next freeze.
skid::Coroutine FTUEManager::BackToTutorialStateNextFrame() {
    co_await skid::NextFrame{};
    Car* car = GetCar();
    if (m_started && car && car->State() == Car::CarState::DRIVING) car->SetTutorial();
}

void FTUEManager::Disable() {
    // Read before the flags are cleared below, or the freeze would be forgotten and the game never
    // resumed.
    const bool wasFrozen = m_started && m_waitingForFlick;
    m_active = false;
    m_started = false;
    m_waitingForFlick = false;
    ShowCarBoostArrow(true);
    if (FTUEBoostArrow* arrow = m_ftueBoostArrow.Get()) arrow->Show(false);
    if (GameplayFTUE* prompts = m_gameplayFTUE.Get()) prompts->TurnOffPrompts();
    // Let go of a freeze without a flick: the race goes on in its slow motion, not stopped for good.
    if (wasFrozen) GameController::ResumeAfterTutorialFreeze();
    // A car left in its tutorial state would drive on with its flicks refused.
    if (Car* car = GetCar(); car && car->State() == Car::CarState::TUTORIAL) car->StartDriving();
    // The event connections stay, so a later track load or settings change can still set m_active
    // for another run.
    SetEnabled(false);
}

}  // namespace QNGameplay
