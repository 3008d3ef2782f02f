/*
 * Keeps the race overlay in step with gameplay events and a check on each update. Configure stores
 * the scene references, OnCreate subscribes the handlers and OnDestroy empties the connections.
 * The race-started and race-over events open and close m_racing, and only in between can the fall
 * message appear or the back action pause. Visibility goes through SetShown and IsShown, which
 * accept a reference that holds nothing.
 */
#include "screens/GameScreen.h"

#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/ITutorial.h"
#include "platform/math/SaturatingInt.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"
#include "screens/LevelBar.h"
#include "screens/PausePopUp.h"
#include "screens/PositionNumber.h"
#include "track/TrackManager.h"
#include "ui/popups/PopUpBase.h"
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
    // Held as the game object, not the transform; GetAIHUDTransform goes back from one to the
    // other, and a null field stays null.
    m_AIHUDTransform = fields.AIHUDTransform ? &fields.AIHUDTransform->GetGameObject() : nullptr;
    m_dragHint = fields.dragHint;
    m_fellOffMessage = fields.fellOffMessage;
}

GameScreen* GameScreen::GetGameScreen() {
    UI::ScreenManager* screens = UI::ScreenManager::Find();
    // The cast gives null while another kind of screen is current, so callers must check the
    // result.
    return screens ? dynamic_cast<GameScreen*>(screens->GetCurrentScreen()) : nullptr;
}

skid::Transform* GameScreen::GetAIHUDTransform() const {
    skid::GameObject* parent = m_AIHUDTransform.Get();
    return parent ? &parent->GetTransform() : nullptr;
}

void GameScreen::OnCreate() {
    // The handlers capture this, so their connections are kept in members that OnDestroy empties.
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int position) { OnRaceOver(position); });
    m_onLevelNumberSequence =
        GameplayEvents::LevelNumberSequence.Subscribe([this](bool show) { OnLevelNumberSequence(show); });
    m_onFirstInput = GameplayEvents::FirstInputOfThisRace.Subscribe([this] { OnFirstInput(); });
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { OnRaceStarted(); });
    m_onSystemBack = QNCore::Events::CoreEvents::SystemBackPressed.Subscribe([this] { OnSystemBack(); });
    SetShown(m_startingSequence, true);
}

void GameScreen::OnStart() {
    // Configure must have run by now, or the HUD parent passed here is null.
    if (auto* aICarManager = AICarManager::Find()) aICarManager->PopulateGameScreenHUD(GetAIHUDTransform());
    if (ITutorial::TutorialIsActive()) ShowMainFTUE();
}

void GameScreen::OnUpdate() {
    const GameController* controller = GameController::Find();
    if (m_positionNumber && controller) m_positionNumber->UpdatePosition(controller->GetCurrentPosition());
    ShowFellOffWhenThePlayerFalls();
}

void GameScreen::ShowFellOffWhenThePlayerFalls() {
    // The visible message doubles as the latch: once it is up, later frames stop here even though
    // the car is still falling.
    if (!m_racing || IsShown(m_fellOffMessage)) return;
    const GameController* controller = GameController::Find();
    const Car* car = controller ? controller->GetCar() : nullptr;
    if (!car || car->State() != Car::CarState::FALLING) return;
    // Shown until the race starts again on a fresh game screen.
    SetShown(m_fellOffMessage, true);
    SetShown(m_dragHint, false);
}

bool GameScreen::CanPause() const {
    // With a popup already up, back must not put the pause popup over it.
    if (!m_racing || QNCore::UI::PopUpBase::IsTherePopupActive()) return false;
    const GameController* controller = GameController::Find();
    const Car* car = controller ? controller->GetCar() : nullptr;
    if (!car) return false;
    switch (car->State()) {
        case Car::CarState::WAITING_FOR_INPUT:
        case Car::CarState::DRIVING:
        case Car::CarState::JUMPING:
            return true;
        // States not listed, FALLING among them, refuse the pause, so a new state cannot pause
        // until it is added above.
        default:
            return false;
    }
}

void GameScreen::OnSystemBack() {
    if (CanPause()) PausePopUp::Show();
}

void GameScreen::OnDestroy() {
    m_onRaceStarted = {};
    m_onSystemBack = {};
    m_onRaceOver = {};
    m_onLevelNumberSequence = {};
    m_onFirstInput = {};
}

void GameScreen::OnLevelNumberSequence(bool show) {
    // Track index 2 gives "3"; the saturating add stays at the largest int instead of overflowing.
    // The text is set before the banner's visibility changes, so it never appears with an old
    // number.
    if (m_levelNumberSequenceText) {
        // "Level 3" rather than a bare number; the number alone where the texts lack the key.
        const std::string number = std::to_string(skid::SaturatingAdd(TrackManager::GetIndex(), 1));
        const std::string banner = QNCore::Tessam::GetLocalisedText(LevelBar::LEVEL_KEY, {number});
        m_levelNumberSequenceText->SetText(banner.empty() ? number : banner);
    }
    SetShown(m_levelNumberSequence, show);
}

void GameScreen::OnRaceStarted() {
    m_racing = true;
    // A flick that came before this event has already set m_hasFlicked, which keeps the hint from
    // appearing too late. The flag is not cleared again in this class.
    if (!m_hasFlicked && !ITutorial::TutorialIsActive()) SetShown(m_dragHint, true);
}

void GameScreen::OnFirstInput() {
    m_hasFlicked = true;
    SetShown(m_dragHint, false);
    if (m_positionNumber) m_positionNumber->MoveIntoScreen();
    if (m_realTimeRankingAnimator) m_realTimeRankingAnimator->PlayAnimation(ANIM_INTRO);
}

void GameScreen::OnRaceOver(int position) {
    // Cleared first, so a car that falls after the finish brings up no message and back no longer
    // pauses.
    m_racing = false;
    SetShown(m_dragHint, false);
    if (m_positionNumber) m_positionNumber->MoveOffScreen();
    if (m_finishedPositionText) m_finishedPositionText->SetText(GameController::PlaceText(position));
    SetShown(m_finishedSequence, true);
}

void GameScreen::SetShown(const skid::ObjectRef<skid::GameObject>& object, bool shown) {
    if (skid::GameObject* target = object.Get()) target->SetActive(shown);
}

bool GameScreen::IsShown(const skid::ObjectRef<skid::GameObject>& object) {
    const skid::GameObject* target = object.Get();
    // A missing object counts as hidden.
    return target && target->IsActiveSelf();
}

}  // namespace QNGameplay
