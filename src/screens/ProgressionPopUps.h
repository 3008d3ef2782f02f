#pragma once

#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "progression/CarUnlockManager.h"
#include "progression/OfflineEarningsClock.h"

#include <glm/vec3.hpp>

#include <string>

namespace QNGameplay {

// Opens the popups the economy announces: the offline earnings when a payment for the time away is
// due, and the new car, on its stage, when one is given. The scene builder creates it with the
// economy's managers.
class ProgressionPopUps final : public skid::MonoSingleton<ProgressionPopUps> {
public:
    // Far below the play area, where nothing of the race can be seen with it.
    static constexpr glm::vec3 CAR_STAGE_SPAWN{0.0f, -400.0f, 0.0f};

    // Editor value: the template of the new car's stage.
    void SetUnlockStage(std::string stageTemplate) { m_unlockStage = std::move(stageTemplate); }

    void Init() override;

private:
    // One offline-earnings popup at a time; a payment that finds none can be shown waits for a later
    // check, since nothing is paid until the popup's continue.
    void ShowOfflineEarnings(const OfflineEarningsClock::Payment& payment);
    // Puts the car's stage up and opens the popup; the gift stays unshown when either cannot be.
    void ShowNewCar(CarUnlockManager::NewCarGift& gift);

    std::string m_unlockStage;
    skid::Connection m_onOfflinePaymentDue;
    skid::Connection m_onNewCarUnlocked;
};

}  // namespace QNGameplay
