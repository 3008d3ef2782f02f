/*
 * Keeps an in-memory catalogue of products and categories and makes purchases from it. A server
 * reply, fresh or cached, replaces the whole catalogue through ReadCatalogue, which then raises an
 * event; the lookups read whatever that last left behind. BuyProduct turns away nested purchases
 * and reports the outcome, while Purchase checks and records a single one. Initialise has to run
 * first: until then a catalogue request does nothing and a purchase is turned down as
 * unaffordable.
 */
#include "market/ProductManager.h"

#include "market/InventoryItemManager.h"
#include "market/MarketEvents.h"
#include "market/MutationHistoryManager.h"
#include "platform/log/Log.h"
#include "server/Product.h"
#include "server/ProductCategory.h"
#include "server/ProductExtensions.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"

#include <utility>

namespace QNMarket {

using QNServer::ProductExtensions;

ProductManager::ProductManager(QNCore::IServer* server) : m_server(server) {}

// The three collaborators are kept as plain pointers and not owned, so they must outlive their use
// here. They are set before the first request, so a reply arriving during it would find them in
// place.
void ProductManager::Initialise(InventoryItemManager& inventoryItemManager,
                                MutationHistoryManager& mutationHistory, QNCore::IMarket& market) {
    m_inventoryItemManager = &inventoryItemManager;
    m_mutationHistory = &mutationHistory;
    m_market = &market;
    m_productServer = std::make_unique<QNServer::ProductServer>(*this, m_server);
    GetServerProducts(0);
    // The handler captures this, which is why the connection is kept as a member beside the state
    // it reaches.
    m_newPlayer = QNServer::ServerEvents::NewPlayer.Subscribe(
        [this](std::shared_ptr<QNServer::Player> player) { HandleNewPlayer(player); });
}

void ProductManager::GetServerProducts(int time) {
    if (m_productServer) m_productServer->GetProducts(time);
}

void ProductManager::HandleNewPlayer(const std::shared_ptr<QNServer::Player>&) {
    GetServerProducts(0);
}

void ProductManager::GetProductsSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler) {
    ReadCatalogue(objHandler);
}

void ProductManager::GetProductsCacheSuccess(
    const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler) {
    ReadCatalogue(objHandler);
}

// A null handler leaves the catalogue empty, yet the event still goes out, so a listener cannot
// assume there are products. A failed request never comes here and leaves the previous catalogue
// standing.
void ProductManager::ReadCatalogue(const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler) {
    m_productCategories.clear();
    m_products.clear();
    if (objHandler) {
        for (auto& category : objHandler->GetHelperObjects<QNServer::ProductCategory>())
            m_productCategories[category->objectID] = category;
        for (size_t i = 0; i < objHandler->GetNumHits(); ++i)
            if (auto product = objHandler->GetHitFromIndex<QNServer::Product>(i))
                m_products.push_back(product);
    }
    MarketEvents::SendProductsFetched();
}

std::vector<ProductManager::ProductPtr> ProductManager::GetAllShopProducts(bool includeInactive) const {
    std::vector<ProductPtr> list;
    for (const ProductPtr& product : m_products)
        if (product->showInShop && (includeInactive || product->active)) list.push_back(product);
    return list;
}

// The argument is a category's code, while product->category holds a category's object ID, so the
// map is needed to get from one to the other.
std::vector<ProductManager::ProductPtr> ProductManager::GetAllShopProducts(const std::string& category,
                                                                           bool includeInactive) const {
    std::vector<ProductPtr> list;
    for (const ProductPtr& product : GetAllShopProducts(includeInactive)) {
        auto found = m_productCategories.find(product->category);
        if (found != m_productCategories.end() && found->second->code == category) list.push_back(product);
    }
    return list;
}

// Searches the whole catalogue, including products that are inactive or not shown in the shop. If
// two share an ID, the first one received wins.
ProductManager::ProductPtr ProductManager::GetProductWithClientID(const std::string& clientID) const {
    for (const ProductPtr& product : m_products)
        if (product->clientID == clientID) return product;
    return nullptr;
}

ProductManager::ProductPtr ProductManager::GetProductWithCode(const std::string& code) const {
    for (const ProductPtr& product : m_products)
        if (product->code == code) return product;
    return nullptr;
}

bool ProductManager::HasPurchasedProductWithClientID(const std::string& clientID) {
    ProductPtr product = GetProductWithClientID(clientID);
    return product && m_inventoryItemManager && m_inventoryItemManager->HasPurchasedProduct(product);
}

// A null product returns without calling the callback, so a caller waiting for an answer has to
// check that first.
void ProductManager::BuyProduct(const ProductPtr& product, QNCore::PurchaseCallback finishedCallback) {
    if (!product) return;
    if (m_purchaseInProgress) {
        // A purchase from inside another (a balance listener): the first keeps its callback.
        skid::Log::Warn("market: \"{}\" was asked for while another purchase was being made", product->code);
        if (finishedCallback) finishedCallback(product, PurchaseResult::ERROR);
        return;
    }
    m_finishedCallback = std::move(finishedCallback);
    m_purchaseInProgress = product;
    const PurchaseResult result = Purchase(product);
    // Cleared before the callback runs, or a purchase begun inside the callback would be refused
    // as nested.
    m_purchaseInProgress = nullptr;
    if (result == PurchaseResult::NONE) return;
    // Taken out first, so a purchase started from inside it begins cleanly.
    QNCore::PurchaseCallback callback = std::exchange(m_finishedCallback, nullptr);
    if (callback) callback(product, result);
}

ProductManager::PurchaseResult ProductManager::Purchase(const ProductPtr& product) {
    if (!m_market || !m_mutationHistory || !m_market->CanAffordProduct(product))
        return PurchaseResult::CANNOT_AFFORD;
    using Type = MutationHistoryManager::ObjectType;
    // Both sides of the trade go in one list: what the product gives, then its price as a negative
    // amount. A product costing 50 that gives 3 of an item yields +3 in INVENTORY and -50 in BANK.
    std::vector<MutationHistoryManager::Change> changes;
    if (product->sideEffects)
        for (const auto& effect : *product->sideEffects)
            if (effect) changes.push_back({Type::INVENTORY, effect->relatedCode, effect->quantity});
    const std::string currency = ProductExtensions::GetCostCurrency(*product);
    changes.push_back({Type::BANK, currency, -ProductExtensions::GetCost(*product)});
    // All or nothing: a purchase whose price or contents could not all be recorded is not made.
    if (!m_mutationHistory->WouldRecordAll(changes)) {
        skid::Log::Warn("market: \"{}\" would take a balance past its floor; nothing is recorded",
                        product->code);
        return PurchaseResult::ERROR;
    }
    if (m_inventoryItemManager) m_inventoryItemManager->PurchaseInventoryItemsFromProduct(*product);
    // The price was pushed last, so changes.back() is the bank entry, already negative.
    m_mutationHistory->DoBankTransaction(currency, changes.back().amount, product->name);
    return PurchaseResult::SUCCESS;
}

}  // namespace QNMarket
