#pragma once

#include "analytics/Provider.h"

namespace skid {
class IInstallAttributionSdk;
}

namespace QNAnalytics {

// The install-attribution SDK: its start-up connection and the advertiser-tracking flag, nothing
// else.
class TenjinProvider final : public Provider {
public:
    static constexpr const char* NAME = "Tenjin";
    // A placeholder build setting (32 upper-case letters and digits); the store build sets its own.
    static constexpr const char* API_KEY = "SKIDLINEDESKTOPPLACEHOLDERKEY000";

    explicit TenjinProvider(skid::IInstallAttributionSdk* sdk);
    void SetTrackingPermission(bool allowed) override;

private:
    skid::IInstallAttributionSdk* m_sdk;  // not owned
};

}  // namespace QNAnalytics
