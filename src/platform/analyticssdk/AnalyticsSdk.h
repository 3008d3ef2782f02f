#pragma once

#include "platform/analyticssdk/SdkLog.h"

#include <functional>
#include <optional>
#include <string>

namespace skid {

// The three analytics SDKs a phone build links, as the game sees them. Each initialisation answers
// on a later frame; a call before the answer is refused.

// Game analytics: progression events.
class IGameAnalyticsSdk {
public:
    enum class ProgressionStatus { START, COMPLETE, FAIL };
    virtual ~IGameAnalyticsSdk() = default;
    virtual void Initialise() = 0;
    virtual bool IsInitialised() const = 0;
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                     const std::string& progression2, const std::string& progression3,
                                     std::optional<int> score) = 0;
};

// The social network: activation and app events, and the advertiser-tracking flag.
class ISocialNetworkSdk {
public:
    virtual ~ISocialNetworkSdk() = default;
    // `initialised` hears true once the SDK is ready (false when it failed).
    virtual void Initialise(std::function<void(bool initialised)> initialised) = 0;
    virtual bool IsInitialised() const = 0;
    virtual void ActivateApp() = 0;
    // valueToSum: none for events that add nothing up.
    virtual void LogAppEvent(const std::string& eventName, std::optional<double> valueToSum,
                             const SdkFields* parameters) = 0;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
};

// Install attribution: one connection with the game's key, and the advertiser-tracking flag.
class IInstallAttributionSdk {
public:
    virtual ~IInstallAttributionSdk() = default;
    virtual void Connect(const std::string& apiKey) = 0;
    virtual bool IsConnected() const = 0;
    virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
};

}  // namespace skid
