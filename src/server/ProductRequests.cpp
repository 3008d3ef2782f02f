/*
 * Builds the GET for the product list, attaches the cache searches and hands it to the shared
 * queueing helper.
 */
#include "server/ProductRequests.h"

#include "server/Request.h"

#include <utility>

namespace QNServer {

std::string ProductRequests::GetProducts(const GetProductsOptions& options,
                                         std::optional<CacheSearchCriteria> hitSearch,
                                         std::vector<CacheSearchCriteria> helperSearches,
                                         RequestCallbacks callbacks, QNCore::IServer* server) {
    auto request = CollectionRequest::Make(Request::GET, PRODUCTS, options);
    request->cacheToDisk = true;
    // The searches must be set before `Queue` below, because the request itself is moved away
    // there.
    request->hitCacheSearch = std::move(hitSearch);
    request->helperCacheSearch = std::move(helperSearches);
    return CollectionRequest::Queue(server, std::move(request), options.requestGroupId, options.cacheTimeOut,
                                    std::move(callbacks));
}

}  // namespace QNServer
