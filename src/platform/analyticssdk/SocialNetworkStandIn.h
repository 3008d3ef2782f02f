#pragma once

#include "platform/analyticssdk/AnalyticsSdk.h"
#include "platform/analyticssdk/SdkStandIn.h"

namespace skid {

// The social-network SDK on the desktop: writes what it receives to "sdk_social_network.jsonl",
// each app event with the advertiser-tracking flag it would go out with.
class SocialNetworkStandIn final : public ISocialNetworkSdk, public SdkStandIn {
public:
    static constexpr const char* NAME = "social_network";
    explicit SocialNetworkStandIn(const Files* files, Faults faults = {}) : SdkStandIn(files, NAME, faults) {}

    void Initialise(std::function<void(bool initialised)> initialised) override;
    bool IsInitialised() const override { return IsReady(); }
    void ActivateApp() override;
    void LogAppEvent(const std::string& eventName, std::optional<double> valueToSum,
                     const SdkFields* parameters) override;
    void SetAdvertiserTrackingEnabled(bool enabled) override { WriteTrackingFlag(enabled); }
};

}  // namespace skid
