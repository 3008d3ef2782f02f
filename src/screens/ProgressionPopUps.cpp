/*
 * Turns two progression events, an offline payment due and a new car unlocked, into popups. Init
 * must have run for either to be heard. If a popup cannot be shown, the handler logs it and leaves
 * the event's data as it was.
 */
#include "screens/ProgressionPopUps.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "screens/NewCarUnlockStage.h"
#include "screens/OfflineEarningsPopUp.h"
#include "screens/PopUpNewCar.h"
#include "ui/popups/PopUpBase.h"

namespace QNGameplay {

void ProgressionPopUps::Init() {
    m_onOfflinePaymentDue = OfflineEarningsClock::OfflinePaymentDue.Subscribe(
        [this](const OfflineEarningsClock::Payment& payment) { ShowOfflineEarnings(payment); });
    m_onNewCarUnlocked = CarUnlockManager::NewCarUnlocked.Subscribe(
        [this](CarUnlockManager::NewCarGift& gift) { ShowNewCar(gift); });
}

void ProgressionPopUps::ShowOfflineEarnings(const OfflineEarningsClock::Payment& payment) {
    // A check made while the popup is up changes nothing on it.
    if (OfflineEarningsPopUp::IsShowing()) return;
    auto* popup = QNCore::UI::PopUpBase::ShowPopup<OfflineEarningsPopUp>(OfflineEarningsPopUp::RESOURCE_NAME);
    if (!popup) {
        skid::Log::Warn("offline earnings: the popup could not be shown; the time away stays for later");
        return;
    }
    popup->Configure(payment.secondsAway, payment.earningsPerMinute, payment.videoRewardButtonSettings);
}

void ProgressionPopUps::ShowNewCar(CarUnlockManager::NewCarGift& gift) {
    // The gift is shared with the sender, and a set flag means it is already on show.
    if (gift.shown) return;
    const CarData& car = gift.car;
    skid::GameObject* stageObject = GetScene().Instantiate(m_unlockStage);
    NewCarUnlockStage* stage = stageObject ? stageObject->GetComponent<NewCarUnlockStage>() : nullptr;
    if (!stage) {
        skid::Log::Warn("new car \"{}\": no stage to show it on; it is given without the popup",
                        car.clientID);
        if (stageObject) GetScene().Destroy(stageObject);
        return;
    }
    stageObject->GetTransform().SetPosition(CAR_STAGE_SPAWN);
    stage->Config(car.carGo);
    PopUpNewCar* popup = QNCore::UI::PopUpBase::ShowPopup<PopUpNewCar>(PopUpNewCar::RESOURCE_NAME);
    if (!popup) {
        skid::Log::Warn("new car \"{}\": the popup could not be shown; it is given without it", car.clientID);
        // The popup would have taken the stage over in Configure; without one it has to be removed
        // here.
        GetScene().Destroy(stageObject);
        return;
    }
    // Set only once both stage and popup exist. On the earlier returns the flag stays false and
    // the callback stays in the gift, so the sender can still use it.
    gift.shown = true;
    popup->Configure(stage, car.clientID, std::move(gift.closed));
}

}  // namespace QNGameplay
