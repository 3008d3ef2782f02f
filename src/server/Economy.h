#pragma once

#include "server/BaseOptions.h"
#include "server/CacheSearchCriteria.h"
#include "server/CollectionRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace QNServer {

// The economy's calls: the player's bank and inventory, the catalogue's currencies, items and
// products, and a purchase. Each fills a request and queues it on the given server (Umbrella's when
// none); each returns the queue key, or empty when nothing was queued.
class Economy {
public:
    static constexpr const char* BANK = "bank";
    static constexpr const char* CURRENCIES = "currencies";
    static constexpr const char* INVENTORY_ITEMS = "inventory-items";
    static constexpr const char* INVENTORY = "inventory";
    static constexpr const char* PRODUCTS = "products";
    static constexpr const char* PURCHASE = "purchase";

    // Kept on disk, sent through a freeze.
    static std::string GetBank(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                               std::vector<CacheSearchCriteria> helperSearches, RequestCallbacks callbacks,
                               QNCore::IServer* server = nullptr);
    // Kept on disk.
    static std::string GetCurrencies(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                     RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
    // Kept on disk.
    static std::string GetInventoryItems(const BaseOptions& options,
                                         std::optional<CacheSearchCriteria> hitSearch,
                                         std::vector<CacheSearchCriteria> helperSearches,
                                         RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
    // Kept on disk, sent through a freeze.
    static std::string GetInventory(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                    std::vector<CacheSearchCriteria> helperSearches,
                                    RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
    // Kept on disk. This game asks for products through ProductRequests.
    static std::string GetProducts(const BaseOptions& options, std::optional<CacheSearchCriteria> hitSearch,
                                   RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
    // POST "products/<code>/purchase", sent through a freeze; no cache callback. Not used by this game.
    static std::string RequestPurchase(const std::string& productCode, const BaseOptions& options,
                                       RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
};

}  // namespace QNServer
