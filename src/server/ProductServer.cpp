/*
 * Requests the shop's products and passes the cached answer, the finished answer or the failure to
 * a delegate. A callback may run after this object is gone, so each one checks the alive token
 * first.
 */
#include "server/ProductServer.h"

#include "server/Product.h"
#include "server/ProductCategory.h"
#include "server/ProductRequests.h"
#include "server/ResponseObjectHandler.h"

namespace QNServer {

ProductServer::ProductServer(IDelegate& del, QNCore::IServer* server)
    : BaseServer("QNServer::ProductServer"), m_delegate(del), m_server(server) {}

void ProductServer::GetProducts(int cacheTime) {
    ProductRequests::GetProductsOptions options;
    options.requestGroupId = GetRequestGroup();
    options.cacheTimeOut = cacheTime;
    auto alive = AliveToken();
    // The lambdas capture this pointer and the token instead of `this`, so they touch no member of
    // a wrapper that may already be destroyed.
    IDelegate* del = &m_delegate;
    ProductRequests::GetProducts(options, CacheSearchCriteria::Of<Product>(),
                                 {CacheSearchCriteria::Of<ProductCategory>()},
                                 {[alive, del](const QNCore::JsonTable&) {
                                      // The error table is dropped; the delegate learns only that
                                      // the call failed.
                                      if (!alive.expired()) del->GetProductsFail();
                                  },
                                  [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                                      if (!alive.expired()) del->GetProductsSuccess(answer);
                                  },
                                  [alive, del](const std::shared_ptr<ResponseObjectHandler>& answer) {
                                      if (!alive.expired()) del->GetProductsCacheSuccess(answer);
                                  }},
                                 m_server);
}

}  // namespace QNServer
