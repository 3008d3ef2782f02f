#pragma once

// The framework-core services that the Core accessor holds beside the save-data store and the use
// statistics. Their real forms live where they belong (the popup UI above core, the connection
// gate with the settings); core knows them by these interfaces.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace skid {
class GameObject;
}

namespace QNCore {

// The information popup and the canvas popups are placed on.
class ICoreUI {
public:
    virtual ~ICoreUI() = default;
    // Opens the information popup; a non-empty text replaces its body. `closed` runs when it closes.
    virtual void ShowPopUpInfo(std::function<void()> closed, const std::string& overrideBodyText) = 0;
    // The popup canvas, or none before the UI exists.
    virtual skid::GameObject* GetCanvas() = 0;
};

// The connection gate: whether the game may be played now, and the airplane-mode question.
class INetworkSettings {
public:
    virtual ~INetworkSettings() = default;
    // True when the player may play now. False when the gate holds the game: it then shows its
    // popup, and `closed` runs when the popup closes (the device is online again).
    virtual bool CheckForConnectionToPlay(std::function<void()> closed) = 0;
    virtual bool IsAirplaneMode() = 0;
};

// Notifications the platform shows while the game is in the background.
class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    virtual void Schedule(int64_t inMilliseconds, const std::string& title, const std::string& messageBody,
                          const std::string& cancelKey) = 0;
    virtual void CancelAll() = 0;
};

// The device questions the facade answers (language code already cleaned up).
class IDeviceSettings {
public:
    virtual ~IDeviceSettings() = default;
    virtual std::string GetLanguageCode() = 0;
    virtual std::string GetRegion() = 0;
    virtual bool HasInternetReachability() = 0;
    // Opens an https or mailto link in the platform's handler; false when it was refused or could
    // not be started. A device that cannot open links refuses them all.
    virtual bool OpenLink(const std::string& /*url*/) { return false; }
};

}  // namespace QNCore
