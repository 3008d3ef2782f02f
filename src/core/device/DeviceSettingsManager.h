#pragma once

#include "core/services/CoreServices.h"
#include "platform/device/Device.h"
#include "platform/scene/Component.h"

#include <string>

namespace QNCore {

// The scene object that answers the platform questions of the facade: the language code in the
// framework's form, the region and reachability. The device itself is not owned.
class DeviceSettingsManager final : public skid::Component, public IDeviceSettings {
public:
    explicit DeviceSettingsManager(skid::Device& device) : m_device(device) {}

    std::string GetLanguageCode() override { return CleanLanguageCode(m_device.LanguageCode()); }
    std::string GetRegion() override { return m_device.Region(); }
    bool HasInternetReachability() override { return m_device.HasInternetReachability(); }
    // Nothing to ask on this platform: storage is always the app's own.
    bool HasStoragePermission() const { return true; }

    skid::Device& GetDevice() const { return m_device; }

    // "zh..." becomes "zh_Hant" (with "Hant") or "zh_Hans"; otherwise the first two "-" parts are
    // joined with "_" ("pt-BR" → "pt_BR", "en" → "en").
    static std::string CleanLanguageCode(const std::string& code);

private:
    skid::Device& m_device;
};

}  // namespace QNCore
