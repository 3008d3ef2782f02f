#pragma once

#include "core/services/Services.h"

#include <optional>
#include <string>
#include <vector>

namespace QNAnalytics {

using EventNames = std::vector<std::string>;

// One analytics service as the handler sees it. Its sampling lists decide which events it
// forwards: (no whitelist, or the name is on it) and (no blacklist, or the name is not on it).
class Provider {
public:
    explicit Provider(std::string providerName) : m_providerName(std::move(providerName)) {}
    virtual ~Provider() = default;
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    virtual void StartSession() {}
    virtual void FlushSession() {}
    virtual void SendProgressionEvent(int /*levelNumber*/, int /*stageNumber*/,
                                      QNCore::ProgressPhase /*progressPhase*/,
                                      QNCore::ProgressState /*progressState*/, int /*score*/) {}
    virtual void LogAdEventInternal(const std::string& /*eventName*/) {}
    virtual void LogEventInternal(const std::string& /*eventName*/,
                                  const std::optional<QNCore::AnalyticsParams>& /*parameters*/) {}
    virtual void LogErrorEventInternal(const std::string& /*eventName*/,
                                       const std::string& /*errorDescription*/) {}
    virtual void StartTimedEventInternal(const std::string& /*eventName*/,
                                         const std::optional<QNCore::AnalyticsParams>& /*parameters*/) {}
    virtual void StopTimedEventInternal(const std::string& /*eventName*/) {}
    virtual void SetUserId(const std::optional<std::string>& userId) { m_userId = userId; }
    // The advertiser-tracking flag, for the providers whose SDK takes one.
    virtual void SetTrackingPermission(bool /*allowed*/) {}

    const std::string& GetName() const { return m_providerName; }
    const std::optional<std::string>& GetUserId() const { return m_userId; }
    bool CanSendEvent(const std::string& eventName) const;

    void LogAdEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, const std::optional<QNCore::AnalyticsParams>& parameters);
    void LogErrorEvent(const std::string& eventName, const std::string& errorDescription);
    void StartTimedEvent(const std::string& eventName,
                         const std::optional<QNCore::AnalyticsParams>& parameters);
    void StopTimedEvent(const std::string& eventName);

    void ClearLists();
    void SetWhiteList(EventNames whiteList) { m_whiteList = std::move(whiteList); }
    void SetBlackList(EventNames blackList) { m_blackList = std::move(blackList); }
    bool IsEventOnWhiteList(const std::string& eventName) const;
    bool IsEventOnBlackList(const std::string& eventName) const;

protected:
    std::string m_providerName;
    std::optional<std::string> m_userId;
    std::optional<EventNames> m_whiteList;
    std::optional<EventNames> m_blackList;
};

}  // namespace QNAnalytics
