#pragma once

#include "core/services/Services.h"
#include "market/BankManager.h"
#include "market/InventoryItemManager.h"
#include "market/MutationHistoryManager.h"
#include "market/ProductManager.h"

#include <memory>
#include <string>

namespace skid {
class PreferenceStore;
}

namespace QNMarket {

// What the scene hands the market; nothing today.
struct MarketInterface {};

// The front of the framework's economy: the catalogue, the bank, the inventory and the ledger of
// changes not yet confirmed, behind core's market interface.
class MarketManager final : public QNCore::IMarket {
public:
    // `services`: what the ledger and the request wrappers run on (all Umbrella's when empty).
    explicit MarketManager(MutationHistoryManager::Services services);
    MarketManager();
    ~MarketManager() override;

    // Creates the managers, loads and sends the stored changes, then asks for the bank, the
    // inventory and the catalogue. `preferences` keeps the ledger and outlives the market.
    void Initialise(const MarketInterface& del, skid::PreferenceStore& preferences);
    // The market sends no analytics event; the link is kept for the game code that may.
    void SetAnalyticsHandler(QNCore::IAnalytics* analytics) { m_analytics = analytics; }
    QNCore::IAnalytics* GetAnalyticsHandler() const { return m_analytics; }

    int64_t GetBalanceForCurrency(const std::string& currencyCode) override;
    // An amount outside a change's 32-bit range is refused (false, logged); 0 records nothing.
    bool DoCurrencyTransaction(const std::string& currencyCode, int64_t amount,
                               const std::string& description) override;
    bool CanAffordProduct(const std::shared_ptr<QNServer::Product>& product) override;
    bool HasPurchasedProduct(const std::shared_ptr<QNServer::Product>& product) override;
    bool HasPurchasedProductWithClientID(const std::string& clientID) override;
    std::shared_ptr<QNServer::Product> GetProductWithClientID(const std::string& clientID) override;
    std::shared_ptr<QNServer::Product> GetProductWithCode(const std::string& code) override;
    void BuyProduct(const std::shared_ptr<QNServer::Product>& product,
                    QNCore::PurchaseCallback finished) override;

    ProductManager* GetProductManager() const { return m_productManager.get(); }
    BankManager* GetBankManager() const { return m_bankManager.get(); }
    InventoryItemManager* GetInventoryItemManager() const { return m_inventoryItemManager.get(); }
    MutationHistoryManager* GetMutationHistoryManager() const { return m_mutationHistoryManager.get(); }

private:
    MutationHistoryManager::Services m_services;
    MarketInterface m_delegate;
    QNCore::IAnalytics* m_analytics = nullptr;
    std::unique_ptr<ProductManager> m_productManager;
    std::unique_ptr<BankManager> m_bankManager;
    std::unique_ptr<InventoryItemManager> m_inventoryItemManager;
    std::unique_ptr<MutationHistoryManager> m_mutationHistoryManager;
};

}  // namespace QNMarket
