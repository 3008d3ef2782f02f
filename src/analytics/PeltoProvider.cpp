/*
 * Turns events into numbered records, gathers them in a memory batch and hands that batch to local
 * storage. LogEventInternal filters, CreateEvent builds the record, and CacheEvent either rewrites
 * the open page or, on a full batch, calls FlushCache. Session starts and flushes end the batch
 * early by the same route.
 */
#include "analytics/PeltoProvider.h"

#include "core/utils/TimeUtils.h"

#include <algorithm>

namespace QNAnalytics {

PeltoProvider::PeltoProvider(Services services)
    : Provider(NAME), m_services(std::move(services)), m_localStorage(m_services.storage) {
    m_localStorage.Init();
}

PeltoProvider::~PeltoProvider() {
    m_localStorage.Close();
}

void PeltoProvider::LogEventInternal(const std::string& eventName,
                                     const std::optional<QNCore::AnalyticsParams>& parameters) {
    // A name on the mandatory list is recorded even while recording is switched off.
    if (m_logEvents || IsEventOnPeltoMandatoryList(eventName)) CacheEvent(eventName, parameters);
}

void PeltoProvider::SetUserId(const std::optional<std::string>& userId) {
    // An empty id counts as no id, so has_value() below is false for both.
    Provider::SetUserId(userId && !userId->empty() ? userId : std::nullopt);
    m_localStorage.SetPlayerAvailable(m_userId.has_value());
    m_localStorage.GotUserID();
}

bool PeltoProvider::IsEventOnPeltoMandatoryList(const std::string& eventName) const {
    return m_peltoList &&
           std::find(m_peltoList->begin(), m_peltoList->end(), eventName) != m_peltoList->end();
}

QNCore::JsonTable PeltoProvider::CreateEvent(const std::string& eventName,
                                             const std::optional<QNCore::AnalyticsParams>& parameters) {
    QNCore::JsonTable record;
    record.Set(CUMULATIVE_SESSION_TIME, m_services.sessionSeconds ? m_services.sessionSeconds() : int64_t{0});
    record.Set(EVENT_TYPE, eventName);
    record.Set(PARAMETERS, parameters ? QNCore::JsonValue(*parameters) : QNCore::JsonValue());
    record.Set(DEVICE_TIME_MS, QNCore::Utils::TimeUtils::GetEpochTimeMills());
    // Flushing does not reset the counter: the first record gets 0, and the 31st, which opens the
    // second batch, gets 30.
    record.Set(ORDER, m_order++);
    return record;
}

void PeltoProvider::CacheEvent(const std::string& eventName,
                               const std::optional<QNCore::AnalyticsParams>& parameters) {
    m_eventCache.emplace_back(CreateEvent(eventName, parameters));
    if (m_eventCache.size() >= MAX_CACHE_ENTRY_COUNT) {
        FlushCache();
        return;
    }
    // Before the call returns the event is where a kill cannot take it.
    m_localStorage.WriteOpenPage(m_eventCache);
}

void PeltoProvider::FlushCache() {
    if (!m_eventCache.empty()) {
        m_localStorage.SaveEvents(m_eventCache);
        m_eventCache.clear();
    }
    // Called for an empty batch too, since pages saved earlier may still be waiting.
    m_localStorage.GotUserID();
}

}  // namespace QNAnalytics
