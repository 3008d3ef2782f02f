#pragma once

#include "core/services/AnalyticsNames.h"
#include "ui/popups/PopUpBase.h"

#include <functional>
#include <string>

namespace skid {
class Device;
}

namespace QNCore::UI {

// The popup the server client opens when the back-end refuses this version of the app. It tells
// the player to update and sends them to the store; it has no way out, since this version may send
// nothing more to the server for the rest of the run. On creation it reports itself to analytics
// with the app's version.
class PopupForceUpgrade final : public PopUpBase {
public:
    static constexpr const char* FORCE_UPGRADE_SHOWN = QNCore::AnalyticsNames::Events::FORCE_UPGRADE_SHOWN;
    static constexpr const char* GAME_EDITION_VERSION = QNCore::AnalyticsNames::Params::GAME_EDITION_VERSION;

    // Where the upgrade button sends the player, asked on each press (the settings document may
    // change while the popup is up). An empty answer, or no source: the button does nothing.
    void SetStoreLinkSource(std::function<std::string()> source) { m_storeLink = std::move(source); }
    // Opens the store link on the device; false when there was none or the device refused it.
    bool OnUpgradePressed();

    void OnCreate() override;

protected:
    bool AllowHardBackButtonPress() override { return false; }

private:
    // The device the start-up object answers for; none outside a booted game.
    skid::Device* FindDevice() const;

    std::function<std::string()> m_storeLink;
};

}  // namespace QNCore::UI
