/*
 * Sends the bank and currency requests through Economy and turns each outcome into a delegate
 * call. The callbacks capture a weak alive token and a plain delegate pointer, not the wrapper
 * itself, so one that runs after the wrapper is gone touches nothing. They are passed in the order
 * failure, server answer, cached answer.
 */
#include "server/BankServer.h"

#include "server/Bank.h"
#include "server/Currency.h"
#include "server/Economy.h"
#include "server/ResponseObjectHandler.h"

namespace QNServer {

BankServer::BankServer(IDelegate& del, QNCore::IServer* server)
    : BaseServer("QNServer::BankServer"), m_delegate(del), m_server(server) {}

void BankServer::GetBank(int cacheTime) {
    BaseOptions options;
    options.requestGroupId = GetRequestGroup();
    options.cacheTimeOut = cacheTime;
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    // Bank is given both as the search for the cached copy and in the list that follows.
    Economy::GetBank(options, CacheSearchCriteria::Of<Bank>(), {CacheSearchCriteria::Of<Bank>()},
                     {[alive, del](const QNCore::JsonTable&) {
                          if (!alive.expired()) del->GetBankFail();
                      },
                      [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                          if (!alive.expired()) del->GetBankSuccess(answer);
                      },
                      [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                          if (!alive.expired()) del->GetBankCacheSuccess(answer);
                      }},
                     m_server);
}

void BankServer::GetCurrencies() {
    auto alive = AliveToken();
    IDelegate* del = &m_delegate;
    // Serves both the server's and the cached answer, so the delegate cannot tell them apart and
    // may get the list twice. A null answer gives an empty list, not a failure.
    auto currencies = [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
        if (alive.expired()) return;
        std::vector<std::shared_ptr<Currency>> list;
        if (answer)
            for (size_t i = 0; i < answer->GetNumHits(); ++i)
                list.push_back(answer->GetHitFromIndex<Currency>(i));
        del->GetCurrenciesSuccess(list);
    };
    Economy::GetCurrencies(BaseOptions(), CacheSearchCriteria::Of<Currency>(),
                           {[alive, del](const QNCore::JsonTable&) {
                                if (!alive.expired()) del->GetCurrenciesFail();
                            },
                            currencies, currencies},
                           m_server);
}

}  // namespace QNServer
