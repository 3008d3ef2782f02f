/*
 * Checks an event's name against the sampling lists, then passes the call to the matching Internal
 * hook, which a subclass overrides. A refused event is dropped silently.
 */
#include "analytics/Provider.h"

#include <algorithm>

namespace QNAnalytics {

namespace {
bool Holds(const std::optional<EventNames>& list, const std::string& eventName) {
    // An unset list holds no name, so callers that must tell unset from empty test the optional
    // themselves.
    return list && std::find(list->begin(), list->end(), eventName) != list->end();
}
}  // namespace

bool Provider::CanSendEvent(const std::string& eventName) const {
    // Both tests must pass, so a name on both lists is refused. An empty whitelist refuses every
    // name, while an empty blacklist refuses none.
    return (!m_whiteList || IsEventOnWhiteList(eventName)) &&
           (!m_blackList || !IsEventOnBlackList(eventName));
}

void Provider::LogAdEvent(const std::string& eventName) {
    if (CanSendEvent(eventName)) LogAdEventInternal(eventName);
}

void Provider::LogEvent(const std::string& eventName,
                        const std::optional<QNCore::AnalyticsParams>& parameters) {
    if (CanSendEvent(eventName)) LogEventInternal(eventName, parameters);
}

void Provider::LogErrorEvent(const std::string& eventName, const std::string& errorDescription) {
    if (CanSendEvent(eventName)) LogErrorEventInternal(eventName, errorDescription);
}

void Provider::StartTimedEvent(const std::string& eventName,
                               const std::optional<QNCore::AnalyticsParams>& parameters) {
    if (CanSendEvent(eventName)) StartTimedEventInternal(eventName, parameters);
}

void Provider::StopTimedEvent(const std::string& eventName) {
    if (CanSendEvent(eventName)) StopTimedEventInternal(eventName);
}

void Provider::ClearLists() {
    // Unset, not emptied: an empty whitelist would block everything.
    m_whiteList.reset();
    m_blackList.reset();
}

bool Provider::IsEventOnWhiteList(const std::string& eventName) const {
    return Holds(m_whiteList, eventName);
}

bool Provider::IsEventOnBlackList(const std::string& eventName) const {
    return Holds(m_blackList, eventName);
}

}  // namespace QNAnalytics
