#pragma once

#include "core/services/Services.h"
#include "server/BaseServer.h"

#include <memory>

namespace QNServer {

class ResponseObjectHandler;

// The product manager's request: the shop's products with their categories.
class ProductServer final : public BaseServer {
public:
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual void GetProductsCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void GetProductsSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) = 0;
        virtual void GetProductsFail() = 0;
    };

    // The delegate outlives the wrapper; `server` none: Umbrella's.
    explicit ProductServer(IDelegate& del, QNCore::IServer* server = nullptr);

    // cacheTime: milliseconds a cached answer counts as fresh.
    void GetProducts(int cacheTime);

private:
    IDelegate& m_delegate;
    QNCore::IServer* m_server;
};

}  // namespace QNServer
