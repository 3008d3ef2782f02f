/*
 * Builds and queues the economy's requests. The five reads share one local helper and differ in
 * endpoint, in their cache searches and in whether they pass a freeze. The purchase is built
 * apart, because it is a POST with a longer path and is not kept on disk. Each returns the key
 * that CollectionRequest::Queue gives back.
 */
#include "server/Economy.h"

#include "server/Request.h"

#include <utility>

namespace QNServer {

namespace {

// The steps shared by the reads: the request is made, its flags and searches are filled in, and
// only then is it queued, since Queue takes it over.
std::string Get(const char* endpoint, const BaseOptions& options,
                std::optional<CacheSearchCriteria> hitSearch, std::vector<CacheSearchCriteria> helperSearches,
                bool ignoreFreeze, RequestCallbacks callbacks, QNCore::IServer* server) {
    auto request = CollectionRequest::Make(Request::GET, endpoint, options);
    request->cacheToDisk = true;
    request->ignoreFrozenRequestsFlag = ignoreFreeze;
    request->hitCacheSearch = std::move(hitSearch);
    request->helperCacheSearch = std::move(helperSearches);
    // Group and cache time-out are read from the options again here, as Make only writes the
    // options' arguments into the request.
    return CollectionRequest::Queue(server, std::move(request), options.requestGroupId, options.cacheTimeOut,
                                    std::move(callbacks));
}

}  // namespace

std::string Economy::GetBank(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                             std::vector<CacheSearchCriteria> helperSearches, RequestCallbacks callbacks,
                             QNCore::IServer* server) {
    // The bare true lets the request through a freeze. Of the reads, only this one and
    // GetInventory pass it.
    return Get(BANK, options, std::move(hitSearch), std::move(helperSearches), true, std::move(callbacks),
               server);
}

std::string Economy::GetCurrencies(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                   RequestCallbacks callbacks, QNCore::IServer* server) {
    // This call takes no helper searches, so the helper gets an empty list.
    return Get(CURRENCIES, options, std::move(hitSearch), {}, false, std::move(callbacks), server);
}

std::string Economy::GetInventoryItems(const BaseOptions& options,
                                       std::optional<CacheSearchCriteria> hitSearch,
                                       std::vector<CacheSearchCriteria> helperSearches,
                                       RequestCallbacks callbacks, QNCore::IServer* server) {
    return Get(INVENTORY_ITEMS, options, std::move(hitSearch), std::move(helperSearches), false,
               std::move(callbacks), server);
}

std::string Economy::GetInventory(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                  std::vector<CacheSearchCriteria> helperSearches, RequestCallbacks callbacks,
                                  QNCore::IServer* server) {
    return Get(INVENTORY, options, std::move(hitSearch), std::move(helperSearches), true,
               std::move(callbacks), server);
}

std::string Economy::GetProducts(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                 RequestCallbacks callbacks, QNCore::IServer* server) {
    return Get(PRODUCTS, options, std::move(hitSearch), {}, false, std::move(callbacks), server);
}

std::string Economy::RequestPurchase(const std::string& productCode, const BaseOptions& options,
                                     RequestCallbacks callbacks, QNCore::IServer* server) {
    auto request = CollectionRequest::Make(Request::POST, PRODUCTS, options);
    // The code and the action follow the endpoint in the path: "coins_1" gives
    // "products/coins_1/purchase".
    request->uriObject = productCode;
    request->action = PURCHASE;
    request->ignoreFrozenRequestsFlag = true;
    // Drops a cache callback even if the caller gave one, so a stale stored answer is not reported
    // for a purchase. The error and success callbacks are kept.
    callbacks.cache = nullptr;
    return CollectionRequest::Queue(server, std::move(request), options.requestGroupId, options.cacheTimeOut,
                                    std::move(callbacks));
}

}  // namespace QNServer
