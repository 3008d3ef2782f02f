#pragma once

#include "platform/analyticssdk/AnalyticsSdk.h"
#include "platform/analyticssdk/SdkStandIn.h"

namespace skid {

// The install-attribution SDK on the desktop: writes its connection (never the key) and the
// advertiser-tracking flag to "sdk_install_attribution.jsonl".
class InstallAttributionStandIn final : public IInstallAttributionSdk, public SdkStandIn {
public:
    static constexpr const char* NAME = "install_attribution";
    explicit InstallAttributionStandIn(const Files* files, Faults faults = {})
        : SdkStandIn(files, NAME, faults) {}

    void Connect(const std::string& apiKey) override;
    bool IsConnected() const override { return IsReady(); }
    void SetAdvertiserTrackingEnabled(bool enabled) override { WriteTrackingFlag(enabled); }
};

}  // namespace skid
