#pragma once

#include "core/services/Services.h"
#include "platform/events/Event.h"
#include "server/ProductServer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNServer {
class Player;
class Product;
class ProductCategory;
}  // namespace QNServer

namespace QNMarket {

class InventoryItemManager;
class MutationHistoryManager;

// The shop's catalogue as the server last sent it, and buying a product with a game currency.
class ProductManager final : public QNServer::ProductServer::IDelegate {
public:
    using ProductPtr = std::shared_ptr<QNServer::Product>;
    using PurchaseResult = QNCore::PurchaseResult;

    // `server` none: Umbrella's.
    explicit ProductManager(QNCore::IServer* server = nullptr);

    // `market` answers whether a product is affordable; the ledger records the purchase.
    void Initialise(InventoryItemManager& inventoryItemManager, MutationHistoryManager& mutationHistory,
                    QNCore::IMarket& market);
    bool HasProducts() const { return !m_products.empty(); }
    void GetServerProducts(int time);
    std::vector<ProductPtr> GetAllShopProducts(bool includeInactive) const;
    // Products of a category missing from the category map are left out.
    std::vector<ProductPtr> GetAllShopProducts(const std::string& category, bool includeInactive) const;
    ProductPtr GetProductWithClientID(const std::string& clientID) const;
    ProductPtr GetProductWithCode(const std::string& code) const;
    bool HasPurchasedProductWithClientID(const std::string& clientID);
    // The outcome reaches `finishedCallback` before the call returns. A purchase asked for while
    // another is being made (from a balance notification it raised) fails at once with ERROR.
    void BuyProduct(const ProductPtr& product, QNCore::PurchaseCallback finishedCallback);

    void GetProductsSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler) override;
    void GetProductsCacheSuccess(const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler) override;
    void GetProductsFail() override {}
    void HandleNewPlayer(const std::shared_ptr<QNServer::Player>& player);

private:
    void ReadCatalogue(const std::shared_ptr<QNServer::ResponseObjectHandler>& objHandler);
    PurchaseResult Purchase(const ProductPtr& product);

    QNCore::IServer* m_server;
    InventoryItemManager* m_inventoryItemManager = nullptr;
    MutationHistoryManager* m_mutationHistory = nullptr;
    QNCore::IMarket* m_market = nullptr;
    std::unique_ptr<QNServer::ProductServer> m_productServer;
    std::vector<ProductPtr> m_products;
    std::map<std::string, std::shared_ptr<QNServer::ProductCategory>> m_productCategories;
    ProductPtr m_purchaseInProgress;
    QNCore::PurchaseCallback m_finishedCallback;
    skid::Connection m_newPlayer;
};

}  // namespace QNMarket
