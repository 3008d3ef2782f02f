#pragma once

#include "analytics/AnalyticLocalStorage.h"
#include "analytics/Provider.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace QNAnalytics {

// The back-end's analytics: plain events with parameters, batched 30 at a time. Every batch is on
// disk from its first event (the local storage's open page) until the back-end has taken it.
class PeltoProvider : public Provider {
public:
    static constexpr const char* NAME = "Pelto";
    static constexpr size_t MAX_CACHE_ENTRY_COUNT = 30;

    // Record keys, in the order they are sent.
    static constexpr const char* CUMULATIVE_SESSION_TIME = "cumulative_session_time";
    static constexpr const char* EVENT_TYPE = "event_type";
    static constexpr const char* PARAMETERS = "parameters";
    static constexpr const char* DEVICE_TIME_MS = "device_time_ms";
    static constexpr const char* ORDER = "order";

    struct Services {
        AnalyticLocalStorage::Services storage;
        std::function<int64_t()> sessionSeconds;  // the player's accumulated session time; none: 0
    };

    explicit PeltoProvider(Services services);
    ~PeltoProvider() override;

    void StartSession() override { FlushCache(); }
    void FlushSession() override { FlushCache(); }
    void LogEventInternal(const std::string& eventName,
                          const std::optional<QNCore::AnalyticsParams>& parameters) override;
    void SetUserId(const std::optional<std::string>& userId) override;
    virtual void SetMandatoryList(std::optional<EventNames> mandatoryList) {
        m_peltoList = std::move(mandatoryList);
    }

    void SetRecordAnalytics(bool log) { m_logEvents = log; }
    bool GetRecordAnalytics() const { return m_logEvents; }
    bool IsEventOnPeltoMandatoryList(const std::string& eventName) const;
    QNCore::JsonTable CreateEvent(const std::string& eventName,
                                  const std::optional<QNCore::AnalyticsParams>& parameters);
    void CacheEvent(const std::string& eventName, const std::optional<QNCore::AnalyticsParams>& parameters);
    // Closes the batch as a page, and hands the pages to the queue while a player id exists.
    void FlushCache();

    size_t GetCachedCount() const { return m_eventCache.size(); }
    AnalyticLocalStorage& GetLocalStorage() { return m_localStorage; }

private:
    Services m_services;
    AnalyticLocalStorage m_localStorage;
    QNCore::JsonList m_eventCache;
    int32_t m_order = 0;
    bool m_logEvents = true;
    std::optional<EventNames> m_peltoList;
};

}  // namespace QNAnalytics
