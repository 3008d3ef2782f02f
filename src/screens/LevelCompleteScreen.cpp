#include "screens/LevelCompleteScreen.h"

#include "core/Tessam.h"
#include "core/utils/NumberText.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "progression/CoinUtils.h"
#include "progression/SimpleBank.h"
#include "race/GameController.h"
#include "screens/BankDisplay.h"
#include "ui/screens/GameScreenManager.h"

#include <string>

namespace QNGameplay {
namespace {

void SetAll(const std::vector<skid::ObjectRef<skid::ui::Text>>& texts, const std::string& value) {
    for (const auto& text : texts)
        if (text) text->SetText(value);
}

std::vector<skid::ObjectRef<skid::ui::Text>> Refs(const std::vector<skid::ui::Text*>& texts) {
    return {texts.begin(), texts.end()};
}

}  // namespace

void LevelCompleteScreen::SetMoneyEarnedTexts(std::vector<skid::ui::Text*> texts) {
    m_moneyEarned = Refs(texts);
}
void LevelCompleteScreen::SetPositionTexts(std::vector<skid::ui::Text*> texts) {
    m_position = Refs(texts);
}
void LevelCompleteScreen::SetPositionExtTexts(std::vector<skid::ui::Text*> texts) {
    m_positionExt = Refs(texts);
}
void LevelCompleteScreen::SetFinishTopXText(skid::ui::Text* text) {
    m_finishTopX = text;
}
void LevelCompleteScreen::SetRetryButton(skid::GameObject* button) {
    m_retryButton = button;
    if (button) button->SetActive(false);
}
void LevelCompleteScreen::SetEarnedDisplay(BankDisplay* display) {
    m_earnedDisplay = display;
}

void LevelCompleteScreen::Config(int position) {
    m_finishedPos = position;
    m_finishedState = RaceHelpers::GetFinishedState(position);
    m_moneyToGive = CoinUtils::GetCoinsForFinishingInPos(position);
    SetAll(m_moneyEarned, CoinUtils::Format(m_moneyToGive, false));
    SetAll(m_position, std::to_string(position));
    SetAll(m_positionExt, QNCore::Utils::OrdinalSuffix(position));
    if (m_finishTopX) {
        m_finishTopX->SetText(QNCore::Tessam::GetLocalisedText(
            TOP_X_FINISH_KEY, {std::to_string(RaceHelpers::WinRequirement())}));
        // What it takes to pass is news only to a player who did not.
        m_finishTopX->GetGameObject().SetActive(m_finishedState == RaceHelpers::FinishedState::LOST);
    }
    if (BankDisplay* earned = m_earnedDisplay.Get()) earned->ShowAmount(m_moneyToGive);
    if (skid::GameObject* retry = m_retryButton.Get())
        retry->SetActive(m_finishedState == RaceHelpers::FinishedState::LOST);
}

void LevelCompleteScreen::OnStart() {
    if (QNCore::UI::UIAnimator* animator = GetUIAnimator())
        animator->PlayAnimation(ANIMS[static_cast<size_t>(m_finishedState)]);
}

void LevelCompleteScreen::OnCollectPressed() {
    // A second tap while the gift or the ad is up must not pay the reward again.
    if (m_collected) return;
    m_collected = true;
    if (SimpleBank* bank = SimpleBank::Instance()) bank->PayReward(m_moneyToGive);
    if (auto* gameController = GameController::Find()) gameController->ResetRace();
    if (m_finishedState == RaceHelpers::FinishedState::LOST || !CarUnlockManager::Find()) {
        Continue();
        return;
    }
    // The continuation needs nothing of this screen, which the gift popup may outlive.
    CarUnlockManager::Instance()->TryGetNextUnlock(&LevelCompleteScreen::Continue);
}

void LevelCompleteScreen::OnRetryPressed() {
    if (m_collected || m_finishedState != RaceHelpers::FinishedState::LOST) return;
    m_collected = true;
    if (SimpleBank* bank = SimpleBank::Instance()) bank->PayReward(m_moneyToGive);
    // The lost race left the track index where it was: the race that starts is the same track's,
    // from the start line once the rebuilt track has the car on it.
    if (auto* gameController = GameController::Find()) gameController->RestartRaceAfterFall();
}

void LevelCompleteScreen::Continue() {
    // The ad is asked for and the start screen put up at once: no ad holds up the way back.
    QNCore::Tessam::ShowInterstitialAd(AFTER_RESULTS_LOCATION);
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::START_SCREEN);
}

}  // namespace QNGameplay
