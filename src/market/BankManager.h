#pragma once

#include "core/services/Services.h"
#include "platform/events/Event.h"
#include "server/BankServer.h"

#include <memory>
#include <string>
#include <vector>

namespace QNServer {
class Player;
}

namespace QNMarket {

// The player's bank as the server last sent it, and the currency catalogue's arrival.
class BankManager final : public QNServer::BankServer::IDelegate {
public:
    // `server` none: Umbrella's.
    explicit BankManager(QNCore::IServer* server = nullptr);

    // Asks for the bank and the currencies, now and for every new player.
    void Initialise();
    // The server's balance of the code; 0 without an answer, a bank record or an entry.
    int32_t GetCurrencyBalance(const std::string& currencyCode) const;
    bool HasBank() const { return m_responseObjectHandler != nullptr; }

    void GetBankSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void GetBankCacheSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void GetBankFail() override {}
    void GetCurrenciesSuccess(const std::vector<std::shared_ptr<QNServer::Currency>>& currencies) override;
    void GetCurrenciesFail() override {}
    void HandleNewPlayer(const std::shared_ptr<QNServer::Player>& player);

private:
    void RequestAll();

    QNCore::IServer* m_server;
    std::unique_ptr<QNServer::BankServer> m_bankServer;
    std::shared_ptr<QNServer::ResponseObjectHandler> m_responseObjectHandler;
    skid::Connection m_newPlayer;
};

}  // namespace QNMarket
