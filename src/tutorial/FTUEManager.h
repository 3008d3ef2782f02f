#pragma once

#include "gameplay/ITutorial.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <vector>

namespace skid {
class GameObject;
class Transform;
}  // namespace skid

namespace QNGameplay {

class BoostArrow;
class Car;
class FTUEBoostArrow;
class GameplayFTUE;

// The first-race tutorial. On a tutorial track (with the settings allowing it and targets to aim
// at) it freezes the race at each target, shows a guide arrow from the car to the next one, prompts
// the player to line the car's boost arrow up with it and release, and sends the boost straight at
// the target. It ends with the race.
class FTUEManager final : public skid::MonoSingleton<FTUEManager>, public ITutorial {
public:
    // The scene's manager (ITutorial::Find answers the same object as the interface).
    using MonoSingleton<FTUEManager>::Find;

    // Units from a target within which it counts as reached.
    static constexpr float DISTANCE_THRESHOLD = 10.0f;
    // A car slower than this (metres per second) for STALL_TIME game seconds on its way to a target
    // is stuck (on a wall, say): the tutorial freezes and aims it again, since its flicks are refused
    // while it drives between targets.
    static constexpr float STALL_SPEED = 1.0f;
    static constexpr float STALL_TIME = 1.0f;

    void OnCreate() override;
    void Init() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Scene set-up.
    void SetBoostArrow(FTUEBoostArrow* arrow);
    void SetGameplayFTUE(GameplayFTUE* gameplayFTUE);
    // The targets, in order, as points in the world (the current track's, on each track load).
    void SetTargets(const std::vector<glm::vec3>& points);

    // ITutorial.
    bool IsActive() const override { return m_active; }
    bool IsMainFTUEActive() const override;
    bool IsBoostArrowMatched() const override;
    void StartTutorialLevel() override;
    glm::vec3 GetDirection() const override;

    bool IsHandFTUEActive() const;
    void HideHandTutorial();

    bool IsStarted() const { return m_started; }
    // Frozen at a target, waiting for the player's flick.
    bool IsWaitingForFlick() const { return m_started && m_waitingForFlick; }
    int GetCorner() const { return m_corner; }
    size_t TargetCount() const { return m_targets.size(); }
    // The current target's world position; the car's own without targets.
    glm::vec3 CurrentTarget() const;
    FTUEBoostArrow* GetGuideArrow() const { return m_ftueBoostArrow.Get(); }
    GameplayFTUE* GetGameplayFTUE() const { return m_gameplayFTUE.Get(); }

private:
    void EvaluateActivity();
    void OnTrackLoaded();
    void OnPlayerFlicked();
    // A fall ends this run of the tutorial; the restarted race starts it again from the first target.
    void OnRestartedGame();
    void Disable();
    // Freezes at the current target: prompts on, both arrows shown, the car free to be aimed.
    void FreezeAtTarget();
    void ShowCarBoostArrow(bool shown);
    void WatchForStall();
    skid::Coroutine BackToTutorialStateNextFrame();
    Car* GetCar() const;

    skid::ObjectRef<FTUEBoostArrow> m_ftueBoostArrow;
    std::vector<skid::ObjectRef<skid::GameObject>> m_targets;
    skid::ObjectRef<GameplayFTUE> m_gameplayFTUE;
    int m_corner = 0;
    bool m_active = false;
    bool m_started = false;
    bool m_waitingForFlick = false;
    float m_stalledFor = 0.0f;  // game seconds
    skid::Connection m_onPlayerFlicked;
    skid::Connection m_onRaceOver;
    skid::Connection m_onRestartedGame;
    skid::Connection m_onSettingsUpdated;
    skid::Connection m_onTrackLoaded;
};

}  // namespace QNGameplay
