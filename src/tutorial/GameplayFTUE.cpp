/*
 * Switches the tutorial's on-screen prompts between aiming and releasing. It registers itself with
 * FTUEManager on start; the manager then turns the prompts on at a freeze, picks one of the two
 * sets on each update of a run and turns them off after a flick.
 */
#include "tutorial/GameplayFTUE.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "tutorial/FTUEManager.h"

namespace QNGameplay {

void GameplayFTUE::Configure(const Fields& fields) {
    m_ftue1 = fields.ftue1;
    m_hand = fields.hand;
    m_matchArrow = fields.matchArrow;
    m_releaseToShoot = fields.releaseToShoot;
}

void GameplayFTUE::OnStart() {
    if (FTUEManager* manager = FTUEManager::Find()) manager->SetGameplayFTUE(this);
    TurnOffPrompts();
}

// Starts on the aiming prompt. The hand is left as it was until MatchArrow or ReleaseToShoot sets
// it.
void GameplayFTUE::EnablePrompts() {
    SetShown(m_ftue1, true);
    SetShown(m_matchArrow, true);
    SetShown(m_releaseToShoot, false);
}

void GameplayFTUE::MatchArrow() {
    SetShown(m_hand, true);
    SetShown(m_matchArrow, true);
    SetShown(m_releaseToShoot, false);
}

void GameplayFTUE::ReleaseToShoot() {
    SetShown(m_hand, false);
    SetShown(m_matchArrow, false);
    SetShown(m_releaseToShoot, true);
}

// Hides m_ftue1 alone; the other three objects keep their own active flags until the next call
// that sets them.
void GameplayFTUE::TurnOffPrompts() {
    SetShown(m_ftue1, false);
}

void GameplayFTUE::SetTarget(skid::Transform* target) {
    m_target = target ? &target->GetGameObject() : nullptr;
}

// Objects that were never configured or have since been destroyed are skipped.
void GameplayFTUE::SetShown(const skid::ObjectRef<skid::GameObject>& object, bool shown) {
    if (skid::GameObject* target = object.Get()) target->SetActive(shown);
}

bool GameplayFTUE::IsShown(const skid::ObjectRef<skid::GameObject>& object) {
    const skid::GameObject* target = object.Get();
    return target && target->IsActiveSelf();
}

}  // namespace QNGameplay
