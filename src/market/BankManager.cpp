/*
 * Keeps the latest bank answer and reads balances out of it on demand. Initialise creates the
 * server object that the requests go through, and answers come back through the delegate
 * callbacks, which replace the stored one. An answer from the server is announced; a cached one is
 * stored silently.
 */
#include "market/BankManager.h"

#include "market/MarketEvents.h"
#include "server/Bank.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"

namespace QNMarket {

BankManager::BankManager(QNCore::IServer* server) : m_server(server) {}

void BankManager::Initialise() {
    m_bankServer = std::make_unique<QNServer::BankServer>(*this, m_server);
    RequestAll();
    m_newPlayer = QNServer::ServerEvents::NewPlayer.Subscribe(
        [this](std::shared_ptr<QNServer::Player> player) { HandleNewPlayer(player); });
}

void BankManager::RequestAll() {
    m_bankServer->GetBank(0);
    m_bankServer->GetCurrencies();
}

void BankManager::HandleNewPlayer(const std::shared_ptr<QNServer::Player>&) {
    // This can be called from outside before Initialise, when there is nothing to ask through yet.
    if (m_bankServer) RequestAll();
}

void BankManager::GetBankSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    m_responseObjectHandler = answer;
    MarketEvents::SendBankFetched();
}

void BankManager::GetBankCacheSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    m_responseObjectHandler = answer;
}

void BankManager::GetCurrenciesSuccess(const std::vector<std::shared_ptr<QNServer::Currency>>& currencies) {
    // One event per entry, null entries included: a list of three sends three.
    for (size_t i = 0; i < currencies.size(); ++i) MarketEvents::SendCurrencyUpdated();
}

int32_t BankManager::GetCurrencyBalance(const std::string& currencyCode) const {
    if (!m_responseObjectHandler) return 0;
    // The bank may be the answer's main record or come along as a helper to another, so both
    // places are tried.
    auto bank = m_responseObjectHandler->GetHitFromIndex<QNServer::Bank>(0);
    if (!bank) bank = m_responseObjectHandler->GetHelperObject<QNServer::Bank>();
    if (!bank || !bank->balances) return 0;
    auto found = bank->balances->find(currencyCode);
    return found != bank->balances->end() ? found->second : 0;
}

}  // namespace QNMarket
