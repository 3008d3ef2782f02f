#include "screens/PausePopUp.h"

#include "platform/time/Time.h"
#include "race/GameController.h"

namespace QNGameplay {

PausePopUp* PausePopUp::Show() {
    return PopUpBase::ShowPopup<PausePopUp>(RESOURCE_NAME);
}

void PausePopUp::OnCreate() {
    Freeze();
}

void PausePopUp::Freeze() {
    if (m_frozen) return;
    m_timeScale = skid::Time::timeScale();
    m_fixedDeltaTime = skid::Time::fixedDeltaTime();
    // The step is kept as it was: no physics step runs at scale 0 anyway, and the step comes back
    // exactly (a tutorial freeze, for one, keeps a step that is not scale x 0.02 s).
    skid::Time::SetTimeScale(0.0f);
    m_frozen = true;
}

void PausePopUp::Unfreeze() {
    if (!m_frozen) return;
    m_frozen = false;
    skid::Time::SetTimeScale(m_timeScale);
    skid::Time::SetFixedDeltaTime(m_fixedDeltaTime);
}

void PausePopUp::OnResumePressed() {
    Close();
}

void PausePopUp::OnRestartPressed() {
    if (IsClosing()) return;
    Unfreeze();
    // A new race begins at normal speed whatever the paused one ran at (slow motion mid-drag).
    skid::Time::SetTimeScaleAndStep(1.0f);
    if (auto* gameController = GameController::Find()) gameController->RestartRaceAfterFall();
    Close();
}

void PausePopUp::OnDestroy() {
    Unfreeze();
    PopUpBase::OnDestroy();
}

PausePopUp::~PausePopUp() {
    // A copy that never became active gets no OnDestroy; the game must not stay frozen.
    Unfreeze();
}

}  // namespace QNGameplay
