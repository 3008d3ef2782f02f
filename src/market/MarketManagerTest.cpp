// The market's front over a recording server: balances, affordability, purchases and the catalogue.
#include "market/MarketManager.h"

#include "market/MarketEvents.h"
#include "platform/storage/PreferenceStore.h"
#include "server/EconomyRecordTypes.h"
#include "server/Product.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNMarket {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using QNCore::PurchaseResult;
using QNServer::Product;

// Costs are (value, currency code) pairs and side effects are (quantity, code) pairs. The name
// doubles as the code. Both lists get a value even when empty, so a product without costs has an
// empty list, not a missing one.
std::shared_ptr<Product> MakeProduct(const std::string& name, std::vector<std::pair<int, std::string>> costs,
                                     std::vector<std::pair<int, std::string>> sideEffects) {
    auto product = std::make_shared<Product>();
    product->name = name;
    product->code = name;
    product->costs.emplace();
    for (auto& [value, code] : costs) {
        auto cost = std::make_shared<Product::Cost>();
        cost->value = value;
        cost->relatedCode = code;
        product->costs->push_back(cost);
    }
    product->sideEffects.emplace();
    for (auto& [quantity, code] : sideEffects) {
        auto effect = std::make_shared<Product::SideEffect>();
        effect->quantity = quantity;
        effect->relatedCode = code;
        product->sideEffects->push_back(effect);
    }
    return product;
}

// Runs a complete market on a temporary store and a recording server. Server answers are passed
// directly to the managers' success methods, and the pending changes are read back from the
// ledger.
class MarketManagerTest : public ::testing::Test {
protected:
    MarketManagerTest() : m_store(m_dir.Path() / "preferences.db") {
        QNServer::EconomyRecordTypes::Register(m_factory);
        MutationHistoryManager::Services services;
        services.server = &m_server;
        // A fixed clock keeps the ledger's time the same in every run.
        services.now = [] { return int64_t{1'000'000}; };
        // Reads the member at each call, so a test can go offline and come back partway through.
        services.reachable = [this] { return m_online; };
        services.settings = [] { return nullptr; };
        m_market = std::make_unique<MarketManager>(services);
        m_market->Initialise(MarketInterface{}, m_store);
    }
    // Subscriptions on the static events would otherwise outlive the fixture.
    ~MarketManagerTest() override { MarketEvents::ClearAll(); }

    // Builds an answer in the server's shape. Hits are stored by object ID, with "order" keeping
    // the sequence in which they were passed; helpers, such as categories, go into a table of
    // their own and are not part of that order.
    std::shared_ptr<QNServer::ResponseObjectHandler> Answer(std::vector<JsonTable> hitObjects,
                                                            std::vector<JsonTable> helpers = {}) {
        JsonTable hits;
        JsonList order;
        for (auto& object : hitObjects) {
            // The ID is copied out before the object is moved into the table below. Both helpers
            // and hits must have an "object_id", since the result of Find is used unchecked.
            const std::string id = object.Find("object_id")->AsString();
            order.emplace_back(id);
            hits.Set(id, std::move(object));
        }
        JsonTable helperTable;
        for (auto& helper : helpers) {
            const std::string id = helper.Find("object_id")->AsString();
            helperTable.Set(id, std::move(helper));
        }
        JsonTable resources{{"hits", std::move(hits)},
                            {"order", std::move(order)},
                            {"helper_objects", std::move(helperTable)}};
        return std::make_shared<QNServer::ResponseObjectHandler>(JsonValue(std::move(resources)), m_cache);
    }
    // Delivers a bank holding only coins. Each call raises updated_on, so a later bank is newer
    // than the one before it.
    void ServerBank(int coins) {
        m_market->GetBankManager()->GetBankSuccess(
            Answer({JsonTable{{"object_id", "bank_1"},
                              {"object_type", "bank"},
                              {"updated_on", int64_t{++m_updated}},
                              {"balances", JsonTable{{"coin", coins}}}}}));
    }
    std::vector<MutationHistoryManager::Mutation> Pending() {
        return m_market->GetMutationHistoryManager()->GetPendingMutations();
    }

    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store;
    QNServer::RecordingServer m_server;
    QNServer::ServerObjectFactory m_factory;
    QNServer::ServerTime m_time;
    QNServer::ServerCache m_cache{m_factory, m_time};
    // Declared after the store, the server and the cache, so it is destroyed before them.
    std::unique_ptr<MarketManager> m_market;
    bool m_online = true;
    int m_updated = 0;
};

TEST_F(MarketManagerTest, ABalanceIsTheServerBankPlusPendingChangesNeverBelowZero) {
    ServerBank(5);
    EXPECT_EQ(m_market->GetBalanceForCurrency("coin"), 5);
    EXPECT_TRUE(m_market->DoCurrencyTransaction("coin", -8, "spend"));
    // 5 - 8 is -3, shown as 0. The change itself was accepted: the market does not refuse to
    // overspend here.
    EXPECT_EQ(m_market->GetBalanceForCurrency("coin"), 0);
    // A currency missing from the bank reads as 0.
    EXPECT_EQ(m_market->GetBalanceForCurrency("gem"), 0);
    // The interface's wide amounts are refused outside a change's range, never cut.
    EXPECT_FALSE(m_market->DoCurrencyTransaction("coin", int64_t{1} << 32, ""));
    EXPECT_FALSE(m_market->DoCurrencyTransaction("coin", 0, ""));
    // Only the -8 is recorded; neither refused call left an entry behind.
    EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(MarketManagerTest, AProductIsPricedByItsFirstCostAndAffordableUpToTheBalance) {
    ServerBank(100);
    EXPECT_TRUE(m_market->CanAffordProduct(MakeProduct("exact", {{100, "coin"}}, {})));
    EXPECT_FALSE(m_market->CanAffordProduct(MakeProduct("more", {{101, "coin"}}, {})));
    // Only the first cost, 10, is compared with the balance; the second, 1000, would be too much.
    EXPECT_TRUE(m_market->CanAffordProduct(MakeProduct("two", {{10, "coin"}, {1000, "coin"}}, {})));
    // With no cost there is no currency to compare, so the answer is false even though nothing
    // would be charged.
    EXPECT_FALSE(m_market->CanAffordProduct(MakeProduct("free", {}, {{1, "hat"}})));
    EXPECT_FALSE(m_market->CanAffordProduct(nullptr));
}

TEST_F(MarketManagerTest, APurchaseRecordsItsSideEffectsThenItsPriceAndHearsSuccess) {
    ServerBank(100);
    // Two costs and two side effects, one of which is a currency, to show which of them reach the
    // ledger and in what order.
    auto product = MakeProduct("Hat pack", {{30, "coin"}, {5, "gem"}}, {{1, "hat"}, {50, "coin"}});
    std::vector<PurchaseResult> heard;
    m_market->BuyProduct(product, [&](std::shared_ptr<Product> bought, PurchaseResult result) {
        EXPECT_EQ(bought, product);
        heard.push_back(result);
    });
    // Checked straight after the call: the callback has already run by the time BuyProduct
    // returns.
    EXPECT_EQ(heard, std::vector<PurchaseResult>{PurchaseResult::SUCCESS});
    auto pending = Pending();
    // Two side effects and one price. The second cost, 5 gems, is not recorded.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].objectType, MutationHistoryManager::ObjectType::INVENTORY);
    EXPECT_EQ(pending[0].objectKey, "hat");
    // A currency given by a product is an inventory change too.
    EXPECT_EQ(pending[1].objectType, MutationHistoryManager::ObjectType::INVENTORY);
    EXPECT_EQ(pending[1].objectKey, "coin");
    EXPECT_EQ(pending[2].objectType, MutationHistoryManager::ObjectType::BANK);
    // A price is recorded as a negative bank change, described by the product's name.
    EXPECT_EQ(pending[2].amount, -30);
    EXPECT_EQ(pending[2].description, "Hat pack");
    // 100 - 30 = 70. The 50 coins among the side effects are an inventory change and do not raise
    // the bank balance.
    EXPECT_EQ(m_market->GetBalanceForCurrency("coin"), 70);
    // Both contents count as owned from the pending changes alone, since no inventory answer was
    // delivered.
    EXPECT_TRUE(m_market->HasPurchasedProduct(product));

    heard.clear();
    // One coin more than the 70 left after the first purchase.
    m_market->BuyProduct(MakeProduct("dear", {{71, "coin"}}, {{1, "crown"}}),
                         [&](std::shared_ptr<Product>, PurchaseResult result) { heard.push_back(result); });
    EXPECT_EQ(heard, std::vector<PurchaseResult>{PurchaseResult::CANNOT_AFFORD});
    EXPECT_EQ(Pending().size(), 3u) << "an unaffordable purchase records nothing";
}

TEST_F(MarketManagerTest, APurchaseFromInsideTheCallbackStartsCleanly) {
    ServerBank(100);
    auto first = MakeProduct("first", {{10, "coin"}}, {{1, "a"}});
    auto second = MakeProduct("second", {{10, "coin"}}, {{1, "b"}});
    std::vector<std::string> heard;
    // The second purchase is made inside the first one's callback, so it succeeds only if the
    // first has stopped counting as under way before its callback is called.
    m_market->BuyProduct(first, [&](std::shared_ptr<Product> bought, PurchaseResult result) {
        heard.push_back(bought->name + ":" + std::to_string(static_cast<int>(result)));
        m_market->BuyProduct(second, [&](std::shared_ptr<Product> again, PurchaseResult inner) {
            heard.push_back(again->name + ":" + std::to_string(static_cast<int>(inner)));
        });
    });
    // The first result is noted before the nested purchase starts, hence the order.
    EXPECT_EQ(heard, (std::vector<std::string>{"first:1", "second:1"}));
    // Both prices were taken: 100 - 10 - 10 = 80.
    EXPECT_EQ(m_market->GetBalanceForCurrency("coin"), 80);
}

TEST_F(MarketManagerTest, APurchaseFailsWithErrorWhenItCannotBeRecordedWholeOrAnotherIsUnderWay) {
    ServerBank(100);
    // Offline with a floor on the item: the price would pass, the contents would not.
    m_online = false;
    // The limit applies to the hat, not to the coins, so it is the contents that make the purchase
    // fail.
    m_market->GetMutationHistoryManager()->SetMutationCap("hat",
                                                          MutationHistoryManager::ObjectType::INVENTORY, 2);
    std::vector<std::string> heard;
    m_market->BuyProduct(MakeProduct("capped", {{10, "coin"}}, {{1, "hat"}}),
                         [&](std::shared_ptr<Product> p, PurchaseResult r) {
                             heard.push_back(p->name + ":" + std::to_string(static_cast<int>(r)));
                         });
    EXPECT_EQ(heard, std::vector<std::string>{"capped:4"});
    // Neither the hat nor the price of 10 remains, so a failed purchase costs the player nothing.
    EXPECT_TRUE(Pending().empty()) << "nothing of a half purchase is recorded";
    // Back online, so that the next refusal can come only from the purchases overlapping.
    m_online = true;

    // A purchase asked for by a balance listener while the first is being recorded.
    heard.clear();
    auto inner = MakeProduct("inner", {{1, "coin"}}, {{1, "x"}});
    bool asked = false;
    // The event is raised after an accepted bank change, which is when the outer purchase records
    // its price and is still under way. The flag lets the listener ask just once, however many
    // currency events follow.
    auto connection = MarketEvents::CurrencyUpdated.Subscribe([&] {
        if (asked) return;
        asked = true;
        m_market->BuyProduct(inner, [&](std::shared_ptr<Product> p, PurchaseResult r) {
            heard.push_back(p->name + ":" + std::to_string(static_cast<int>(r)));
        });
    });
    m_market->BuyProduct(MakeProduct("outer", {{10, "coin"}}, {{1, "y"}}),
                         [&](std::shared_ptr<Product> p, PurchaseResult r) {
                             heard.push_back(p->name + ":" + std::to_string(static_cast<int>(r)));
                         });
    // The inner purchase is refused on the spot, while the outer one reports only after everything
    // is recorded, so the inner result is heard first.
    EXPECT_EQ(heard, (std::vector<std::string>{"inner:4", "outer:1"}));
    // Only the outer price was taken: 100 - 10 = 90. The refused purchases took nothing.
    EXPECT_EQ(m_market->GetBalanceForCurrency("coin"), 90);

    // The null market still calls the callback, with the same result as a refused purchase, so a
    // caller is not left waiting.
    QNCore::NullMarket none;
    heard.clear();
    none.BuyProduct(inner, [&](std::shared_ptr<Product> p, PurchaseResult r) {
        heard.push_back(p->name + ":" + std::to_string(static_cast<int>(r)));
    });
    EXPECT_EQ(heard, std::vector<std::string>{"inner:4"});
}

TEST_F(MarketManagerTest, TheCatalogueKeepsTheAnswersOrderAndFiltersTheShopByCategory) {
    // The ID serves as the code too, so a product can be checked by either.
    auto product = [](const char* id, const char* clientId, const char* category, bool active, bool shown) {
        return JsonTable{{"object_id", id},  {"object_type", "product"}, {"updated_on", 1},
                         {"code", id},       {"client_id", clientId},    {"category_id", category},
                         {"active", active}, {"show_in_shop", shown}};
    };
    int fetched = 0;
    auto connection = MarketEvents::ProductsFetched.Subscribe([&] { ++fetched; });
    // Four products cover the cases: p1 and p2 share a client ID, p3 is inactive, and p4 names a
    // category that has no helper object.
    m_market->GetProductManager()->GetProductsSuccess(
        Answer({product("p1", "same", "cat_a", true, true), product("p2", "same", "cat_b", true, true),
                product("p3", "other", "cat_a", false, true), product("p4", "hidden", "cat_zz", true, true)},
               {JsonTable{{"object_id", "cat_a"},
                          {"object_type", "product_category"},
                          {"updated_on", 1},
                          {"code", "boosts"}},
                JsonTable{{"object_id", "cat_b"},
                          {"object_type", "product_category"},
                          {"updated_on", 1},
                          {"code", "cars"}}}));
    EXPECT_EQ(fetched, 1);
    auto& products = *m_market->GetProductManager();
    // With a shared client ID, the product that comes first in the answer wins.
    EXPECT_EQ(m_market->GetProductWithClientID("same")->code, "p1");
    // Lookup by code also finds an inactive product; being inactive matters only for the shop
    // lists.
    EXPECT_EQ(m_market->GetProductWithCode("p3")->clientID, "other");
    EXPECT_EQ(m_market->GetProductWithCode("nope"), nullptr);
    // Without inactive products p3 drops out, leaving 3 of 4. p4 stays in although its category is
    // unknown.
    EXPECT_EQ(products.GetAllShopProducts(false).size(), 3u);
    EXPECT_EQ(products.GetAllShopProducts(true).size(), 4u);
    auto boosts = products.GetAllShopProducts("boosts", true);
    // "boosts" is the code of cat_a, which p1 and p3 carry. Passing true lets the inactive p3 in,
    // and the answer's order is kept.
    ASSERT_EQ(boosts.size(), 2u);
    EXPECT_EQ(boosts[1]->code, "p3");
    // Leaving out the inactive p3 keeps only p1.
    EXPECT_EQ(products.GetAllShopProducts("boosts", false).size(), 1u);
    // A failed request does not discard the catalogue received earlier.
    products.GetProductsFail();
    EXPECT_TRUE(products.HasProducts());
    EXPECT_FALSE(m_market->HasPurchasedProductWithClientID("same")) << "no side effects: nothing to own";
}

}  // namespace
}  // namespace QNMarket
