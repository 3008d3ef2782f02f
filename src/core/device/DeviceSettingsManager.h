#pragma once

#include "core/services/CoreServices.h"
#include "platform/device/Device.h"
#include "platform/events/Event.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QNCore {

// The scene object that answers the platform questions of the facade: the language code in the
// framework's form, the region and reachability. The advertising id and the country code are asked
// for and answered on a later frame, as a phone's services answer. The device itself is not owned.
class DeviceSettingsManager final : public skid::Component, public IDeviceSettings {
public:
    // (id, tracking enabled, error text; empty when there is none)
    using AdvertisingIdCallback =
        std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;

    explicit DeviceSettingsManager(skid::Device& device) : m_device(device) {}

    // The device's country code, when it has one: raised on a later frame after RequestCountryCode.
    skid::Event<std::string> CountryCodeReceived;

    std::string GetLanguageCode() override { return CleanLanguageCode(m_device.LanguageCode()); }
    std::string GetRegion() override { return m_device.Region(); }
    bool HasInternetReachability() override { return m_device.HasInternetReachability(); }
    bool OpenLink(const std::string& url) override { return m_device.OpenLink(url); }
    // Nothing to ask on this platform: storage is always the app's own.
    bool HasStoragePermission() const { return true; }

    // Answered once, on a later frame.
    void RequestAdvertisingIdentifier(AdvertisingIdCallback callback);
    // Raises CountryCodeReceived on a later frame when the locale's region is a two-letter country;
    // an area ("419"), other text or no region raises nothing.
    void RequestCountryCode();

    void OnUpdate() override;

    skid::Device& GetDevice() const { return m_device; }

    // "zh..." becomes "zh_Hant" (with "Hant") or "zh_Hans"; otherwise the first two "-" parts are
    // joined with "_" ("pt-BR" → "pt_BR", "en" → "en").
    static std::string CleanLanguageCode(const std::string& code);
    // True for two ASCII letters: an ISO country code, not an area or other text.
    static bool IsCountryCode(const std::string& region);

private:
    int64_t FrameNow() const;

    skid::Device& m_device;
    // Each with the frame it was asked in; answered in a frame after it.
    std::vector<std::pair<int64_t, AdvertisingIdCallback>> m_advertisingIdRequests;
    std::vector<int64_t> m_countryCodeRequests;
};

}  // namespace QNCore
