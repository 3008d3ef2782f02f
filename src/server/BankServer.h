#pragma once

#include "core/services/Services.h"
#include "server/BaseServer.h"

#include <memory>
#include <vector>

namespace QNServer {

class Currency;
class ResponseObjectHandler;

// The bank manager's requests: the player's bank and the currency catalogue, each outcome a call
// on the delegate (error tables are dropped).
class BankServer final : public BaseServer {
public:
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual void GetBankSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void GetBankCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void GetBankFail() = 0;
        // The hits in order; an unreadable hit keeps its place as none.
        virtual void GetCurrenciesSuccess(const std::vector<std::shared_ptr<Currency>>& currencies) = 0;
        virtual void GetCurrenciesFail() = 0;
    };

    // The delegate outlives the wrapper; `server` none: Umbrella's.
    explicit BankServer(IDelegate& del, QNCore::IServer* server = nullptr);

    // cacheTime: milliseconds a cached bank counts as fresh (0: it goes to the server, after the
    // cached one is delivered through GetBankCacheSuccess).
    void GetBank(int cacheTime);
    void GetCurrencies();

private:
    IDelegate& m_delegate;
    QNCore::IServer* m_server;
};

}  // namespace QNServer
