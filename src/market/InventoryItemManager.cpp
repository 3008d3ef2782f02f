/*
 * Answers what items exist and what the player owns. The catalogue arrives through
 * SetInventoryItems and is indexed for lookups; the player's inventory arrives as a server answer
 * and is read on demand. Ownership and quantities combine that answer with the changes held by the
 * MutationHistoryManager, so a purchase recorded there counts before the server's inventory shows
 * it. Initialise must come first for requests to be sent and for those changes to be seen.
 */
#include "market/InventoryItemManager.h"

#include "market/MarketEvents.h"
#include "market/MutationHistoryManager.h"
#include "server/Inventory.h"
#include "server/InventoryCategory.h"
#include "server/InventoryExtensions.h"
#include "server/InventoryGroup.h"
#include "server/InventoryItem.h"
#include "server/ItemRarity.h"
#include "server/Product.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"

#include <algorithm>
#include <cstdint>

namespace QNMarket {

InventoryItemManager::InventoryItemManager(QNCore::IServer* server) : m_server(server) {}

void InventoryItemManager::Initialise(MutationHistoryManager& mutationHistoryManager) {
    // Kept as a plain pointer, so the history manager must outlive this object.
    m_mutationHistoryManager = &mutationHistoryManager;
    m_inventoryServer = std::make_unique<QNServer::InventoryServer>(*this, m_server);
    RequestAll();
    m_newPlayer = QNServer::ServerEvents::NewPlayer.Subscribe(
        [this](std::shared_ptr<QNServer::Player> player) { HandleNewPlayer(player); });
}

void InventoryItemManager::RequestAll() {
    m_inventoryServer->GetInventoryItems(0);
    m_inventoryServer->GetInventory(0);
}

void InventoryItemManager::HandleNewPlayer(const std::shared_ptr<QNServer::Player>&) {
    // Can be called before Initialise, when there is no server object to ask through.
    if (m_inventoryServer) RequestAll();
}

void InventoryItemManager::InventorySuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    m_responseObjectHandler = answer;
    MarketEvents::SendInventoryFetched();
}

void InventoryItemManager::InventoryCacheSuccess(
    const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
    // Stored without an event, so listeners hear of an inventory only when the server itself has
    // answered.
    m_responseObjectHandler = answer;
}

void InventoryItemManager::SetInventoryItems(
    const std::vector<ItemPtr>& inventoryitems,
    const std::vector<std::shared_ptr<QNServer::InventoryGroup>>& inventoryGroups,
    const std::vector<std::shared_ptr<QNServer::InventoryCategory>>& inventoryCategories,
    const std::vector<std::shared_ptr<QNServer::ItemRarity>>& itemRarities) {
    // Makes the list exist even if it stays empty, which tells a fetched but empty catalogue from
    // one not yet fetched. Null entries are dropped here and below, so the lookups can use each
    // entry unchecked.
    m_inventoryItems.emplace();
    m_inventoryItemsByCode.clear();
    for (const ItemPtr& item : inventoryitems) {
        if (!item) continue;
        m_inventoryItems->push_back(item);
        // Keeps the first item of a repeated code, while the full list keeps both. For groups and
        // categories the last one wins.
        m_inventoryItemsByCode.try_emplace(item->code, item);
    }
    m_inventoryGroups.clear();
    for (const auto& group : inventoryGroups)
        if (group) m_inventoryGroups[group->objectID] = group;
    m_inventoryCategories.clear();
    for (const auto& category : inventoryCategories)
        if (category) m_inventoryCategories[category->code] = category;
    m_itemRarities.clear();
    for (const auto& rarity : itemRarities)
        if (rarity) m_itemRarities.push_back(rarity);
    // Sent last, so a listener that looks something up at once finds all the tables filled.
    MarketEvents::SendInventoryItemsFetched();
}

int32_t InventoryItemManager::GetServerBalance(const std::string& code) const {
    if (!m_responseObjectHandler) return 0;
    auto inventory = m_responseObjectHandler->GetHitFromIndex<QNServer::Inventory>(0);
    // The inventory may be the answer's first hit or a helper to another record.
    if (!inventory) inventory = m_responseObjectHandler->GetHelperObject<QNServer::Inventory>();
    return inventory ? QNServer::InventoryExtensions::GetInventoryItemBalance(*inventory, code) : 0;
}

bool InventoryItemManager::OwnsCode(const std::string& code) {
    const int32_t pending =
        m_mutationHistoryManager ? m_mutationHistoryManager->GetInventoryItemBalance(code) : 0;
    // Either source is enough and the two are not summed: server 0 with pending 1 counts as owned.
    return GetServerBalance(code) != 0 || pending != 0;
}

int32_t InventoryItemManager::GetPlayerInventoryQuantityOfInventoryItem(
    const QNServer::InventoryItem& invItem) {
    const int64_t pending =
        m_mutationHistoryManager ? m_mutationHistoryManager->GetInventoryMutation(invItem.code) : 0;
    // Added in 64 bits and then clamped, so a balance of 2147483647 with 5 pending stays at
    // 2147483647 instead of overflowing.
    const int64_t sum = GetServerBalance(invItem.code) + pending;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

bool InventoryItemManager::GetPlayerOwnsInventoryItem(const ItemPtr& invItem) {
    return invItem && OwnsCode(invItem->code);
}

bool InventoryItemManager::HasPurchasedProduct(const std::shared_ptr<QNServer::Product>& product) {
    // A product without side effects must be turned away here, since the loop below would pass an
    // empty list as fully owned.
    if (!product || !product->sideEffects || product->sideEffects->empty()) return false;
    // Every effect's code must be owned, whatever its quantity, and a null entry counts as not
    // owned.
    for (const auto& effect : *product->sideEffects)
        if (!effect || !OwnsCode(effect->relatedCode)) return false;
    return true;
}

// Records each side effect with the history manager, the same source OwnsCode reads; the server's
// answer is left untouched. Without a history manager nothing happens.
void InventoryItemManager::PurchaseInventoryItemsFromProduct(const QNServer::Product& product) {
    if (!product.sideEffects || !m_mutationHistoryManager) return;
    for (const auto& effect : *product.sideEffects)
        if (effect) m_mutationHistoryManager->DoInventoryTransaction(effect->relatedCode, effect->quantity);
}

InventoryItemManager::ItemPtr InventoryItemManager::GetInventoryItem(const std::string& code) const {
    auto found = m_inventoryItemsByCode.find(code);
    return found != m_inventoryItemsByCode.end() ? found->second : nullptr;
}

InventoryItemManager::ItemPtr InventoryItemManager::GetInventoryItemWithClientID(
    const std::string& clientID) const {
    // No catalogue has arrived yet. Once it has, the first item with the client id is returned, by
    // a walk through the list, as no index is kept for it.
    if (!m_inventoryItems) return nullptr;
    for (const ItemPtr& item : *m_inventoryItems)
        if (item->clientID == clientID) return item;
    return nullptr;
}

std::vector<InventoryItemManager::ItemPtr> InventoryItemManager::GetInventoryItemsByCategory(
    const std::string& categoryCode) const {
    std::vector<ItemPtr> items;
    auto category = m_inventoryCategories.find(categoryCode);
    if (!m_inventoryItems || category == m_inventoryCategories.end()) return items;
    // Items refer to their category by object id, so the code is first turned into a category and
    // its id compared.
    for (const ItemPtr& item : *m_inventoryItems)
        if (item->categoryID == category->second->objectID) items.push_back(item);
    return items;
}

std::string InventoryItemManager::GetCategoryCode(const std::string& categoryID) const {
    // The map is keyed by code, so going from id to code means walking it. An unknown id gives an
    // empty string.
    for (const auto& [code, category] : m_inventoryCategories)
        if (category->objectID == categoryID) return category->code;
    return {};
}

std::vector<InventoryItemManager::ItemPtr> InventoryItemManager::GetInventoryItemsByRarity(
    const std::string& rarity) const {
    std::vector<ItemPtr> items;
    if (!m_inventoryItems) return items;
    std::shared_ptr<QNServer::ItemRarity> chosen;
    // The loop runs to the end, so the last rarity of a repeated code is the one used.
    for (const auto& candidate : m_itemRarities)
        if (candidate->code == rarity) chosen = candidate;
    if (!chosen) return items;  // no rarity of that code: nothing is of it
    for (const ItemPtr& item : *m_inventoryItems)
        if (item->itemRarityID == chosen->objectID) items.push_back(item);
    return items;
}

std::shared_ptr<QNServer::ItemRarity> InventoryItemManager::GetInventoryItemRarietyWithID(
    const std::string& id) const {
    for (const auto& rarity : m_itemRarities)
        if (rarity->objectID == id) return rarity;
    return nullptr;
}

// The client id is the item's, not the rarity's. If a matching item refers to an unknown rarity,
// the search goes on to the next item with that client id.
std::shared_ptr<QNServer::ItemRarity> InventoryItemManager::GetInventoryItemRarietyWithClientID(
    const std::string& clientID) const {
    if (!m_inventoryItems) return nullptr;
    for (const ItemPtr& item : *m_inventoryItems)
        if (item->clientID == clientID)
            if (auto rarity = GetInventoryItemRarietyWithID(item->itemRarityID)) return rarity;
    return nullptr;
}

std::shared_ptr<QNServer::InventoryGroup> InventoryItemManager::GetInventoryItemGroupWithGroupID(
    const std::string& groupID) const {
    auto found = m_inventoryGroups.find(groupID);
    return found != m_inventoryGroups.end() ? found->second : nullptr;
}

}  // namespace QNMarket
