/*
 * Journals app activations and events through helpers inherited from its base, and drops a call
 * before writing anything when Accept refuses it.
 */
#include "platform/analyticssdk/SocialNetworkStandIn.h"

namespace skid {

void SocialNetworkStandIn::Initialise(std::function<void(bool initialised)> initialised) {
    BeginInitialisation(std::move(initialised));
}

void SocialNetworkStandIn::ActivateApp() {
    if (!Accept("activate_app")) return;
    Journal().Write("activate_app", {{"advertiser_tracking", TrackingFlag()}});
}

void SocialNetworkStandIn::LogAppEvent(const std::string& eventName, std::optional<double> valueToSum,
                                       const SdkFields* parameters) {
    if (!Accept("app_event")) return;
    SdkFields fields{{"event", eventName}, {"advertiser_tracking", TrackingFlag()}};
    // The field is absent when no value was given, which keeps that case distinct from a sum of 0.
    if (valueToSum) fields.emplace_back("value_to_sum", *valueToSum);
    Journal().Write("app_event", fields, parameters, "parameters");
}

}  // namespace skid
