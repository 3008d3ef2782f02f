#pragma once

#include "core/services/ClientABTestScriptable.h"
#include "platform/scene/Component.h"
#include "server/Server.h"

#include <memory>
#include <optional>
#include <string>

namespace QNCore {
class IOpenPopUp;
class IPopUpOpener;
}  // namespace QNCore

namespace QNServer {

// The first scene's side of the server client: the game's own record types (none in this game) and
// the forced-upgrade popup, opened from its template when the back-end refuses this version.
class ServerInterface final : public skid::Component, public Server::IDelegate {
public:
    // The popup template; empty for none.
    explicit ServerInterface(std::string forceUpgradePopUpTemplate = {});
    ~ServerInterface() override;

    // Start-up links the opener before the server starts; none: the popup cannot be shown.
    void SetPopUpOpener(QNCore::IPopUpOpener* popUps) { m_popUps = popUps; }
    const std::string& GetForceUpgradePopUp() const { return m_forceUpgradePopUpTemplate; }
    bool IsForceUpgradePopUpShown() const { return m_forceUpgradePopUp != nullptr; }

    // The designers' client A/B tests; none: no tests.
    void SetClientAB(QNCore::ClientABTestScriptable clientAB) { m_clientAB = std::move(clientAB); }
    const std::optional<QNCore::ClientABTestScriptable>& GetClientAB() const { return m_clientAB; }

    void RegisterServerObjects(ServerObjectFactory& factory) override;
    void ShowForceUpgradePopUp() override;

private:
    std::string m_forceUpgradePopUpTemplate;
    QNCore::IPopUpOpener* m_popUps = nullptr;
    std::optional<QNCore::ClientABTestScriptable> m_clientAB;
    // Never closed by the game: this version may send nothing more.
    std::unique_ptr<QNCore::IOpenPopUp> m_forceUpgradePopUp;
};

}  // namespace QNServer
