#include "platform/analyticssdk/InstallAttributionStandIn.h"

#include "platform/log/Log.h"

namespace skid {

void InstallAttributionStandIn::Connect(const std::string& apiKey) {
    // The key is a build setting: only whether one was given reaches the log.
    if (apiKey.empty()) Log::Warn("analytics SDK {}: connected without a key", NAME);
    BeginInitialisation([this](bool connected) {
        if (connected) Journal().Write("connected", {{"advertiser_tracking", TrackingFlag()}});
    });
}

}  // namespace skid
