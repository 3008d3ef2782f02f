/*
 * Holds pending notifications in memory: a pause adds what the plan provider returns, if one is
 * set, and a resume empties the list.
 */
#include "core/notifications/LocalPushNotification.h"

#include "platform/log/Log.h"

namespace QNCore {

void LocalPushNotification::Initialise() {
    CancelAll();
}

void LocalPushNotification::Schedule(int64_t inMilliseconds, const std::string& title,
                                     const std::string& messageBody, const std::string& cancelKey) {
    // The platform takes whole seconds.
    int64_t seconds = inMilliseconds / 1000;
    skid::Log::Info("local notification in {} s: \"{}\"", seconds, title);
    // The delay is kept rounded down to whole seconds, so 1999 ms is stored as 1000.
    m_pending.push_back({seconds * 1000, title, messageBody, cancelKey});
}

void LocalPushNotification::DoOnApplicationPause(bool paused) {
    if (!paused) {
        CancelAll();
        return;
    }
    if (!m_planProvider) return;
    for (const auto& planned : m_planProvider())
        Schedule(planned.inMilliseconds, planned.title, planned.messageBody, planned.cancelKey);
}

}  // namespace QNCore
