#include "screens/PopUpNewCar.h"

#include "platform/scene/Scene.h"
#include "progression/CarUnlockManager.h"
#include "screens/NewCarUnlockStage.h"

namespace QNGameplay {

void PopUpNewCar::Configure(NewCarUnlockStage* stage, std::string clientID, std::function<void()> closed) {
    m_stage = stage;
    m_clientID = std::move(clientID);
    m_closed = std::move(closed);
}

void PopUpNewCar::OnCloseButtonPressed() {
    if (m_closeHandled || IsClosing()) return;
    m_closeHandled = true;
    if (CarUnlockManager* cars = CarUnlockManager::Instance()) cars->UnlockCarWithClientID(m_clientID);
    std::function<void()> closed = std::move(m_closed);
    m_closed = nullptr;
    if (closed) closed();
    Close();
}

void PopUpNewCar::OnDestroy() {
    if (NewCarUnlockStage* stage = m_stage.Get()) GetScene().Destroy(&stage->GetGameObject());
    PopUpBase::OnDestroy();
}

}  // namespace QNGameplay
