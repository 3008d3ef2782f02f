/*
 * Builds the four managers of the economy and answers the market interface by combining or
 * forwarding to them. A balance is the server's bank plus the ledger's pending changes, and
 * affordability is judged on that sum; currency changes go to the ledger, while purchases and
 * catalogue lookups go to the product manager. The managers do not exist until Initialise, so the
 * forwarding methods check for them first.
 */
#include "market/MarketManager.h"

#include "platform/log/Log.h"
#include "server/Product.h"
#include "server/ProductExtensions.h"

#include <algorithm>
#include <limits>

namespace QNMarket {

MarketManager::MarketManager(MutationHistoryManager::Services services) : m_services(std::move(services)) {}

MarketManager::MarketManager() : MarketManager(MutationHistoryManager::Services()) {}

MarketManager::~MarketManager() = default;

void MarketManager::Initialise(const MarketInterface& del, skid::PreferenceStore& preferences) {
    m_delegate = del;
    // All four are created before any is initialised, because the later Initialise calls take
    // references to the others.
    m_productManager = std::make_unique<ProductManager>(m_services.server);
    m_bankManager = std::make_unique<BankManager>(m_services.server);
    m_inventoryItemManager = std::make_unique<InventoryItemManager>(m_services.server);
    m_mutationHistoryManager = std::make_unique<MutationHistoryManager>(preferences, m_services);

    // The ledger goes first, so stored changes are loaded before the bank and inventory are asked
    // for. The product manager goes last, as it is given the inventory manager, the ledger and
    // this market.
    m_mutationHistoryManager->Initialise();
    m_bankManager->Initialise();
    m_inventoryItemManager->Initialise(*m_mutationHistoryManager);
    m_productManager->Initialise(*m_inventoryItemManager, *m_mutationHistoryManager, *this);
}

int64_t MarketManager::GetBalanceForCurrency(const std::string& currencyCode) {
    if (!m_bankManager) return 0;
    // Added in 64 bits, so a large balance and a large pending change cannot overflow a 32-bit
    // sum.
    const int64_t balance = static_cast<int64_t>(m_bankManager->GetCurrencyBalance(currencyCode)) +
                            m_mutationHistoryManager->GetBankMutation(currencyCode);
    // A bank of 5 with -8 pending shows as 0, not -3.
    return std::max<int64_t>(0, balance);
}

bool MarketManager::DoCurrencyTransaction(const std::string& currencyCode, int64_t amount,
                                          const std::string& description) {
    if (!m_mutationHistoryManager || amount == 0) return false;
    // Checked before the cast below, which would otherwise cut the amount: 2^32 would become 0.
    if (amount < std::numeric_limits<int32_t>::min() || amount > std::numeric_limits<int32_t>::max()) {
        skid::Log::Warn("market: a change of {} to \"{}\" is out of range and is refused", amount,
                        currencyCode);
        return false;
    }
    return m_mutationHistoryManager->DoBankTransaction(currencyCode, static_cast<int32_t>(amount),
                                                       description);
}

bool MarketManager::CanAffordProduct(const std::shared_ptr<QNServer::Product>& product) {
    if (!product) return false;
    const std::string currency = QNServer::ProductExtensions::GetCostCurrency(*product);
    // A product without a cost currency counts as not affordable, not as free.
    if (currency.empty()) return false;
    // An exact match is enough: a balance of 100 covers a cost of 100 but not 101.
    return GetBalanceForCurrency(currency) >= QNServer::ProductExtensions::GetCost(*product);
}

bool MarketManager::HasPurchasedProduct(const std::shared_ptr<QNServer::Product>& product) {
    return m_inventoryItemManager && m_inventoryItemManager->HasPurchasedProduct(product);
}

bool MarketManager::HasPurchasedProductWithClientID(const std::string& clientID) {
    return m_productManager && m_productManager->HasPurchasedProductWithClientID(clientID);
}

std::shared_ptr<QNServer::Product> MarketManager::GetProductWithClientID(const std::string& clientID) {
    return m_productManager ? m_productManager->GetProductWithClientID(clientID) : nullptr;
}

std::shared_ptr<QNServer::Product> MarketManager::GetProductWithCode(const std::string& code) {
    return m_productManager ? m_productManager->GetProductWithCode(code) : nullptr;
}

void MarketManager::BuyProduct(const std::shared_ptr<QNServer::Product>& product,
                               QNCore::PurchaseCallback finished) {
    if (m_productManager) m_productManager->BuyProduct(product, std::move(finished));
}

}  // namespace QNMarket
