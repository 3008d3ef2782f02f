/*
 * Reports the popup to analytics when it is created and, on a button press, asks for the store
 * link and has the device open it.
 */
#include "ui/popups/PopupForceUpgrade.h"

#include "core/device/DeviceSettingsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/scene/Scene.h"

namespace QNCore::UI {

void PopupForceUpgrade::OnCreate() {
    skid::Device* device = FindDevice();
    // Without a device in the scene the event is still sent, with an empty version.
    Umbrella::Instance().Analytics().SendEvent(FORCE_UPGRADE_SHOWN, GAME_EDITION_VERSION,
                                               JsonValue(device ? device->AppVersion() : std::string()));
}

bool PopupForceUpgrade::OnUpgradePressed() {
    // The source is tested first because calling an empty std::function throws. It is asked on
    // every press and its answer is not kept.
    const std::string link = m_storeLink ? m_storeLink() : std::string();
    if (link.empty()) {
        skid::Log::Warn("forced upgrade: the settings give no store link to open");
        return false;
    }
    // The device opens https links only, without a shell.
    if (!Umbrella::Instance().Core().OpenLink(link)) {
        skid::Log::Warn("forced upgrade: the store link could not be opened");
        return false;
    }
    return true;
}

skid::Device* PopupForceUpgrade::FindDevice() const {
    const auto* settings = GetScene().FindObjectOfType<DeviceSettingsManager>();
    return settings ? &settings->GetDevice() : nullptr;
}

}  // namespace QNCore::UI
