#pragma once

#include "analytics/Provider.h"

namespace skid {
class ISocialNetworkSdk;
}

namespace QNAnalytics {

// The social-network SDK: plain events with parameters and ad events, once it is initialised
// (events before that are dropped, not queued); the app activation when it says it is.
class FacebookProvider final : public Provider {
public:
    static constexpr const char* NAME = "Facebook";

    explicit FacebookProvider(skid::ISocialNetworkSdk* sdk);
    ~FacebookProvider() override;

    void LogEventInternal(const std::string& eventName,
                          const std::optional<QNCore::AnalyticsParams>& parameters) override;
    void LogAdEventInternal(const std::string& eventName) override;
    void SetTrackingPermission(bool allowed) override;

private:
    skid::ISocialNetworkSdk* m_sdk;  // not owned; none: nothing is reported
};

}  // namespace QNAnalytics
