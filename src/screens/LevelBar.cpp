/*
 * Follows the car's progress once a flick has been seen, and stays full when the race is over.
 * Dropping the car reference at the finish is what stops OnUpdate from overwriting the full bar.
 */
#include "screens/LevelBar.h"

#include "cars/Car.h"
#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/math/SaturatingInt.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"
#include "track/TrackManager.h"

#include <string>

namespace QNGameplay {

void LevelBar::OnCreate() {
    SetFill(0.0f);
    m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) {
        m_playerCar.Reset();
        SetFill(1.0f);
    });
    m_onPlayerFlicked = GameplayEvents::PlayerFlicked.Subscribe([this] { m_playerMoved = true; });
}

void LevelBar::OnStart() {
    if (m_levelNumber)
        m_levelNumber->SetText(QNCore::Tessam::GetLocalisedText(
            LEVEL_KEY, {std::to_string(skid::SaturatingAdd(TrackManager::GetIndex(), m_levelOffset))}));
    // Looked up once: with no controller at this point, the bar stays empty until the finish fills
    // it.
    if (GameController* controller = GameController::Find()) m_playerCar = controller->GetCar();
}

void LevelBar::OnUpdate() {
    if (m_playerMoved && m_playerCar) SetFill(m_playerCar->GetPercentThroughRace());
}

void LevelBar::SetFill(float fill) {
    if (m_percentBar) m_percentBar->SetFillAmount(fill);
}

}  // namespace QNGameplay
