/*
 * Runs the new car popup from its setup to the one close that unlocks the car, tells the waiting
 * caller and takes the stage down.
 */
#include "screens/PopUpNewCar.h"

#include "core/events/CoreEvents.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "progression/CarUnlockManager.h"
#include "screens/NewCarUnlockStage.h"

namespace QNGameplay {

void PopUpNewCar::OnCreate() {
    // The base's own back handling is turned off for this popup, so this subscription is what
    // makes back work.
    m_backPressed = QNCore::Events::CoreEvents::SystemBackPressed.Subscribe([this] {
        // As the base does: with popups stacked the back action is not this one's.
        if (NumPopupsActive() == 1) OnCloseButtonPressed();
    });
}

void PopUpNewCar::Configure(NewCarUnlockStage* stage, std::string clientID, std::function<void()> closed) {
    m_stage = stage;
    m_clientID = std::move(clientID);
    m_closed = std::move(closed);
    if (skid::ui::SceneView* view = m_stageView.Get())
        view->SetCamera(stage ? stage->GetGameObject().GetComponentInChildren<skid::Camera>() : nullptr);
}

void PopUpNewCar::OnCloseButtonPressed() {
    if (m_closeHandled || IsClosing()) return;
    m_closeHandled = true;
    if (CarUnlockManager* cars = CarUnlockManager::Instance()) cars->UnlockCarWithClientID(m_clientID);
    // The callback is moved out before it runs, so nothing it sets off can run it again.
    std::function<void()> closed = std::move(m_closed);
    m_closed = nullptr;
    if (closed) closed();
    Close();
}

void PopUpNewCar::OnDestroy() {
    // The stage is a separate object and would otherwise outlive the popup.
    if (NewCarUnlockStage* stage = m_stage.Get()) GetScene().Destroy(&stage->GetGameObject());
    PopUpBase::OnDestroy();
}

}  // namespace QNGameplay
