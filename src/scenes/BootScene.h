#pragma once

#include "boot/Bootstrap.h"
#include "boot/ServerConnection.h"
#include "platform/device/Device.h"
#include "platform/scene/Resources.h"

#include <filesystem>

namespace QNScenes {

// The first scene: the start-up object, which creates every service, and then the game's objects
// (GameScene), so the game opens on its first screen.
struct BootSceneSetup {
    std::filesystem::path dataDirectory;
    std::filesystem::path assetsDirectory;
    skid::Device* device = nullptr;           // not owned; none: the desktop's
    QNCore::ServerConnection server{};        // none: no back-end
    QNCore::AdNetworkSetup ads{};             // no network: a simulated one from its seed
    QNCore::IAnalytics* analytics = nullptr;  // not owned; none: the game's analytics handler
};

// The simulated ad network's full-screen ad: its colours and, in the player's language, its texts.
skid::SimulatedAdSdk::Style AdScreenStyle();

inline constexpr const char* BOOT_SCENE = "Boot";
inline constexpr const char* BOOTSTRAP_OBJECT = "Bootstrap";
// The popup shown when the back-end refuses this version of the app.
inline constexpr const char* FORCE_UPGRADE_POPUP = "Prefabs/Popups/PopupForceUpgrade";
// Built in place of the game's objects when start-up refused to go on.
inline constexpr const char* START_FAILURE_OBJECT = "StartFailure";

void RegisterBootScene(skid::Resources& resources, const BootSceneSetup& setup);

}  // namespace QNScenes
