#pragma once

#include "core/services/AnalyticsNames.h"
#include "core/services/CoreServices.h"
#include "core/services/PopUpOpener.h"
#include "platform/coroutine/CoroutineScheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QNSettings {

// The connection gate. Offline, once the player has booted, played sessions and played races as
// often as the settings' force-connection section asks (the Android variant first), the game is
// held behind the force-connection popup until the device is online again; in every other case
// (online, no popup template, no settings, no section, a disabled one, a threshold not reached)
// the player may play. Reads reachability and the use statistics through the Core accessor and the
// settings through the GameSettings accessor. Main thread only.
class NetworkSettingsManager final : public QNCore::INetworkSettings {
public:
    // The popup template the core UI configuration names by default.
    static constexpr const char* FORCE_CONNECTION_POPUP = "Prefabs/Popups/PopUpForceConnection";
    static constexpr const char* NO_INTERNET_CONNECTION_EVENT =
        QNCore::AnalyticsNames::Events::NO_INTERNET_CONNECTION;
    // real seconds between reachability checks while the popup is up
    static constexpr float REACHABILITY_CHECK_SECONDS = 1.0f;

    explicit NetworkSettingsManager(skid::CoroutineScheduler& scheduler);
    ~NetworkSettingsManager() override;

    // popUps: where the popup opens (none until the screen stack exists: the gate then never holds);
    // popUpTemplate: the template it is made from.
    void Initialise(QNCore::IPopUpOpener* popUps, std::string popUpTemplate = FORCE_CONNECTION_POPUP);

    bool CheckForConnectionToPlay(std::function<void()> closed) override;
    // The desktop has no airplane mode to ask about.
    bool IsAirplaneMode() override { return false; }

    bool IsForceConnectionPopUpOpen() const { return m_popUp != nullptr; }

private:
    // Whether the settings and the counters ask for a connection (reachability aside).
    bool ConnectionRequired() const;
    // False when the popup could not be opened.
    bool ShowForceConnectionPopUp(std::function<void()> closed);
    skid::Coroutine WaitForConnection();

    QNCore::IPopUpOpener* m_popUps = nullptr;
    std::string m_popUpTemplate = FORCE_CONNECTION_POPUP;
    std::unique_ptr<QNCore::IOpenPopUp> m_popUp;
    std::vector<std::function<void()>> m_closedCallbacks;
    skid::RoutineHost m_routines;
};

}  // namespace QNSettings
