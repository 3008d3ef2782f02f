#pragma once

#include "core/services/CoreServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QNCore {

// Local notifications: scheduled when the game goes to the background, cancelled when it comes
// back. The desktop has no notification centre to hand them to, so this keeps what would be shown,
// for tests and the headless log.
class LocalPushNotification final : public ILocalNotifications {
public:
    struct Notification {
        int64_t inMilliseconds;
        std::string title;
        std::string messageBody;
        std::string cancelKey;
    };
    // What to schedule on a pause (the settings' notification list, localised); none by default.
    using PlanProvider = std::function<std::vector<Notification>()>;

    // Cancels everything left pending by an earlier run.
    void Initialise();
    void SetPlanProvider(PlanProvider provider) { m_planProvider = std::move(provider); }

    void Schedule(int64_t inMilliseconds, const std::string& title, const std::string& messageBody,
                  const std::string& cancelKey) override;
    void CancelAll() override { m_pending.clear(); }

    // Pause: schedule the plan; resume: cancel every pending notification.
    void DoOnApplicationPause(bool paused);

    const std::vector<Notification>& Pending() const { return m_pending; }

private:
    PlanProvider m_planProvider;
    std::vector<Notification> m_pending;
};

}  // namespace QNCore
