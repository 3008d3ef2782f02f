/*
 * Opens the forced-upgrade popup on request; while one is held, further calls do nothing, and a
 * call that cannot open it logs a warning and may be repeated.
 */
#include "server/ServerInterface.h"

#include "core/services/PopUpOpener.h"
#include "platform/log/Log.h"

namespace QNServer {

ServerInterface::ServerInterface(std::string forceUpgradePopUpTemplate)
    : m_forceUpgradePopUpTemplate(std::move(forceUpgradePopUpTemplate)) {}

// Defined here because unique_ptr needs the complete IOpenPopUp to delete it, and the header only
// forward-declares that type.
ServerInterface::~ServerInterface() = default;

void ServerInterface::RegisterServerObjects(ServerObjectFactory&) {
    // The game's records are all the framework's own.
}

void ServerInterface::ShowForceUpgradePopUp() {
    if (m_forceUpgradePopUp) return;
    if (m_forceUpgradePopUpTemplate.empty() || !m_popUps ||
        !m_popUps->HasPopUpTemplate(m_forceUpgradePopUpTemplate)) {
        skid::Log::Warn("server: this version is refused, and there is no forced-upgrade popup to say so");
        return;
    }
    m_forceUpgradePopUp = m_popUps->OpenPopUp(m_forceUpgradePopUpTemplate);
}

}  // namespace QNServer
