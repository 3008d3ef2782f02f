#include "screens/GameScreen.h"

#include "cars/AICarManager.h"
#include "platform/math/SaturatingInt.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Text.h"
#include "progression/GameManager.h"
#include "race/FTUEManager.h"
#include "race/GameController.h"
#include "race/GameplayEvents.h"
#include "screens/PositionNumber.h"
#include "ui/screens/ScreenManager.h"

#include <string>

namespace QNGameplay {

void GameScreen::Configure(const Fields& fields) {
    m_finishedSequence = fields.finishedSequence;
    m_finishedPositionText = fields.finishedPositionText;
    m_levelNumberSequence = fields.levelNumberSequence;
    m_startingSequence = fields.startingSequence;
    m_levelNumberSequenceText = fields.levelNumberSequenceText;
    m_realTimeRankingAnimator = fields.realTimeRankingAnimator;
    m_handTutorial = fields.handTutorial;
    m_popupTutorial = fields.popupTutorial;
    m_positionNumber = fields.positionNumber;
    m_AIHUDTransform = fields.AIHUDTransform ? &fields.AIHUDTransform->GetGameObject() : nullptr;
}

GameScreen* GameScreen::GetGameScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::HasInstance() ? UI::ScreenManager::Instance() : nullptr;
    return screens ? dynamic_cast<GameScreen*>(screens->GetCurrentScreen()) : nullptr;
}

skid::Transform* GameScreen::GetAIHUDTransform() const {
    skid::GameObject* parent = m_AIHUDTransform.Get();
    return parent ? &parent->GetTransform() : nullptr;
}

void GameScreen::OnCreate() {
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int position) { OnRaceOver(position); });
    m_onLevelNumberSequence =
        GameplayEvents::LevelNumberSequence.Subscribe([this](bool show) { OnLevelNumberSequence(show); });
    m_onFirstInput = GameplayEvents::FirstInputOfThisRace.Subscribe([this] { OnFirstInput(); });
    SetShown(m_startingSequence, true);
}

void GameScreen::OnStart() {
    if (AICarManager::HasInstance()) AICarManager::Instance()->PopulateGameScreenHUD(GetAIHUDTransform());
    if (FTUEManager::TutorialIsActive()) ShowMainFTUE();
}

void GameScreen::OnUpdate() {
    if (m_positionNumber && GameController::HasInstance())
        m_positionNumber->UpdatePosition(GameController::Instance()->GetCurrentPosition());
}

void GameScreen::OnDestroy() {
    m_onRaceOver = {};
    m_onLevelNumberSequence = {};
    m_onFirstInput = {};
}

void GameScreen::OnLevelNumberSequence(bool show) {
    if (m_levelNumberSequenceText)
        m_levelNumberSequenceText->SetText(
            std::to_string(skid::SaturatingAdd(GameManager::GetCurrentlevel(), 1)));
    SetShown(m_levelNumberSequence, show);
}

void GameScreen::OnFirstInput() {
    if (m_positionNumber) m_positionNumber->MoveIntoScreen();
    if (m_realTimeRankingAnimator) m_realTimeRankingAnimator->PlayAnimation(ANIM_INTRO);
}

void GameScreen::OnRaceOver(int position) {
    if (m_positionNumber) m_positionNumber->MoveOffScreen();
    if (m_finishedPositionText) m_finishedPositionText->SetText(GameController::PlaceText(position));
    SetShown(m_finishedSequence, true);
}

void GameScreen::SetShown(const skid::ObjectRef<skid::GameObject>& object, bool shown) {
    if (skid::GameObject* target = object.Get()) target->SetActive(shown);
}

bool GameScreen::IsShown(const skid::ObjectRef<skid::GameObject>& object) {
    const skid::GameObject* target = object.Get();
    return target && target->IsActiveSelf();
}

}  // namespace QNGameplay
