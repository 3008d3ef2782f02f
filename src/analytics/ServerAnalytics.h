#pragma once

#include "core/json/JsonValue.h"
#include "core/services/Services.h"
#include "server/BaseOptions.h"
#include "server/CollectionRequest.h"

#include <string>

namespace QNAnalytics {

// The back-end's analytics call: one batch of event records.
class ServerAnalytics {
public:
    static constexpr const char* ENDPOINT = "analytics_events";
    static constexpr const char* EVENTS = "events";
    static constexpr const char* FORCE_RECORD_ANALYTICS = "force_record_analytics";

    class AnalyticsOptions final : public QNServer::BaseOptions {
    public:
        AnalyticsOptions(QNCore::JsonList events, bool forceRecordAnalytics)
            : m_events(std::move(events)), m_forceRecordAnalytics(forceRecordAnalytics) {}

        // The common arguments, "events", and "force_record_analytics" only when it is true.
        void UpdateArgs(QNCore::JsonTable& args) const override;

    private:
        QNCore::JsonList m_events;
        bool m_forceRecordAnalytics;
    };

    // POST "analytics_events", kept on disk until answered and sent through a freeze, with no
    // response time-out and no cache callback. `server` none: Umbrella's. Returns the queue key, or
    // empty when nothing was queued.
    static std::string Send(const AnalyticsOptions& requestOptions, QNCore::ServerErrorCallback errorCallback,
                            QNCore::ServerAnswerCallback successCallback, QNCore::IServer* server = nullptr);
};

}  // namespace QNAnalytics
