#pragma once

#include "platform/device/Device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skid {

// A device whose answers the test sets; links are recorded, not opened.
class FakeDevice final : public Device {
public:
    std::string languageCode = "en";
    std::string region = "US";  // outside the consent regions: nobody is asked unless a test says so
    std::string advertisingId = "00000000-0000-0000-0000-000000000000";
    bool trackingEnabled = true;
    std::string advertisingIdError;  // non-empty: the advertising service fails with it
    std::string deviceId = NOT_AVAILABLE;
    bool reachable = true;
    std::string appVersion = "1.1.1";
    std::string packageId = "com.skidline.game";
    uint64_t memoryBytes = uint64_t{4} << 30;
    std::vector<std::string> openedLinks;

    std::string LanguageCode() const override { return languageCode; }
    std::string Region() const override { return region; }
    std::string AdvertisingId() const override { return advertisingId; }
    AdvertisingIdentifier GetAdvertisingIdentifier() const override {
        if (!advertisingIdError.empty()) return {{}, false, advertisingIdError};
        return {advertisingId, trackingEnabled, {}};
    }
    std::string DeviceId() const override { return deviceId; }
    bool HasInternetReachability() const override { return reachable; }
    std::string AppVersion() const override { return appVersion; }
    std::string PackageId() const override { return packageId; }
    uint64_t MemoryBytes() const override { return memoryBytes; }
    bool OpenLink(const std::string& url) override {
        if (!IsOpenableLink(url)) return false;
        openedLinks.push_back(url);
        return true;
    }
};

}  // namespace skid
