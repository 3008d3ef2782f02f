/*
 * Holds the latest item definitions and the latest inventory answer in memory and answers queries
 * from them. Replies enter through the IDelegate overrides, which announce them with
 * InventoryItemsFetched and InventoryFetched; definitions and inventory arrive separately, so
 * either may be present without the other. Ownership adds the server's count to the pending
 * changes in the ledger given to Initialise, so Initialise must come before any ownership query.
 */
#pragma once

#include "core/services/Services.h"
#include "platform/events/Event.h"
#include "server/InventoryServer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {
class Player;
class Product;
}  // namespace QNServer

namespace QNMarket {

class MutationHistoryManager;

// The item definitions and the player's inventory as the server last sent them; owning an item
// also counts the changes not yet confirmed.
class InventoryItemManager final : public QNServer::InventoryServer::IDelegate {
public:
    using ItemPtr = std::shared_ptr<QNServer::InventoryItem>;

    // `server` none: Umbrella's.
    explicit InventoryItemManager(QNCore::IServer* server = nullptr);

    // Asks for the definitions and then the inventory, now and for every new player.
    void Initialise(MutationHistoryManager& mutationHistoryManager);
    bool HasInventory() const { return m_responseObjectHandler != nullptr; }
    // Owning part of the contents is not enough: with hat at 1 and cap at 0, a product giving both
    // is not purchased. A product without side effects is not purchased either.
    bool HasPurchasedProduct(const std::shared_ptr<QNServer::Product>& product);
    bool GetPlayerOwnsInventoryItem(const ItemPtr& invItem);
    // May be negative, as no floor is applied: a server count of 1 with +2 and -5 pending gives
    // -2.
    int32_t GetPlayerInventoryQuantityOfInventoryItem(const QNServer::InventoryItem& invItem);
    void PurchaseInventoryItemsFromProduct(const QNServer::Product& product);
    // The server's count of the code; 0 without an answer, an inventory record or an entry.
    int32_t GetServerBalance(const std::string& code) const;

    // Definition queries.
    const std::optional<std::vector<ItemPtr>>& GetInventoryItems() const { return m_inventoryItems; }
    ItemPtr GetInventoryItem(const std::string& code) const;
    // Client IDs may repeat; the first definition carrying the ID wins.
    ItemPtr GetInventoryItemWithClientID(const std::string& clientID) const;
    std::vector<ItemPtr> GetInventoryItemsByCategory(const std::string& categoryCode) const;
    std::string GetCategoryCode(const std::string& categoryID) const;
    // Takes the rarity's code, not its ID.
    std::vector<ItemPtr> GetInventoryItemsByRarity(const std::string& rarity) const;
    std::shared_ptr<QNServer::ItemRarity> GetInventoryItemRarietyWithID(const std::string& id) const;
    std::shared_ptr<QNServer::ItemRarity> GetInventoryItemRarietyWithClientID(
        const std::string& clientID) const;
    std::shared_ptr<QNServer::InventoryGroup> GetInventoryItemGroupWithGroupID(
        const std::string& groupID) const;

    void InventorySuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void InventoryCacheSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) override;
    void FailedInventory() override {}
    void SetInventoryItems(
        const std::vector<ItemPtr>& inventoryitems,
        const std::vector<std::shared_ptr<QNServer::InventoryGroup>>& inventoryGroups,
        const std::vector<std::shared_ptr<QNServer::InventoryCategory>>& inventoryCategories,
        const std::vector<std::shared_ptr<QNServer::ItemRarity>>& itemRarities) override;
    void FailedInventoryItems() override {}
    void HandleNewPlayer(const std::shared_ptr<QNServer::Player>& player);

private:
    void RequestAll();
    bool OwnsCode(const std::string& code);

    QNCore::IServer* m_server;
    // Not owned; null until Initialise.
    MutationHistoryManager* m_mutationHistoryManager = nullptr;
    std::unique_ptr<QNServer::InventoryServer> m_inventoryServer;
    std::shared_ptr<QNServer::ResponseObjectHandler> m_responseObjectHandler;
    // No value means no definitions have arrived yet, which differs from an empty list.
    std::optional<std::vector<ItemPtr>> m_inventoryItems;
    std::map<std::string, ItemPtr> m_inventoryItemsByCode;
    std::map<std::string, std::shared_ptr<QNServer::InventoryGroup>> m_inventoryGroups;
    std::map<std::string, std::shared_ptr<QNServer::InventoryCategory>> m_inventoryCategories;
    // Order matters: when rarities share a code, the last one is used.
    std::vector<std::shared_ptr<QNServer::ItemRarity>> m_itemRarities;
    // Declared last and so destroyed first, which ends the subscription before the fields above go
    // away.
    skid::Connection m_newPlayer;
};

}  // namespace QNMarket
