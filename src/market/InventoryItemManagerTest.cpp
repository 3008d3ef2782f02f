// The item definitions' queries and owning an item, from the server's inventory and the ledger.
#include "market/InventoryItemManager.h"

#include "market/MarketEvents.h"
#include "market/MutationHistoryManager.h"
#include "platform/storage/PreferenceStore.h"
#include "server/EconomyRecordTypes.h"
#include "server/InventoryCategory.h"
#include "server/InventoryGroup.h"
#include "server/InventoryItem.h"
#include "server/ItemRarity.h"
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

// Fits any record type with an objectID and a code, so groups, categories, rarities and items
// share one builder.
template <typename T>
std::shared_ptr<T> Named(const std::string& id, const std::string& code) {
    auto record = std::make_shared<T>();
    record->objectID = id;
    record->code = code;
    return record;
}

// The object ID differs from the code ("hat" gets "item_hat"), so a lookup that mixed up the two
// would find nothing.
std::shared_ptr<QNServer::InventoryItem> Item(const std::string& code, const std::string& clientId,
                                              const std::string& category, const std::string& rarity) {
    auto item = Named<QNServer::InventoryItem>("item_" + code, code);
    item->clientID = clientId;
    item->categoryID = category;
    item->itemRarityID = rarity;
    return item;
}

// Runs the inventory manager against a real ledger and a recording server. Definitions and
// inventories are handed straight to the delegate methods, so no test waits for a request to be
// answered.
class InventoryItemManagerTest : public ::testing::Test {
protected:
    InventoryItemManagerTest() : m_store(m_dir.Path() / "preferences.db") {
        // The cache is built on this factory, so the record types are registered before a test
        // passes any JSON through it.
        QNServer::EconomyRecordTypes::Register(m_factory);
        MutationHistoryManager::Services services;
        services.server = &m_server;
        // The ledger is told that the server cannot be reached; the ownership test counts its
        // changes as still pending.
        services.reachable = [] { return false; };
        services.settings = [] { return nullptr; };
        m_ledger = std::make_unique<MutationHistoryManager>(m_store, services);
        // The ledger is set up before the inventory manager receives it, the same order as in
        // MarketManager::Initialise.
        m_ledger->Initialise();
        m_inventory.Initialise(*m_ledger);
    }
    // The events are static and outlive the fixture, so subscriptions left over would otherwise
    // carry into the next test.
    ~InventoryItemManagerTest() override { MarketEvents::ClearAll(); }

    // Builds an answer with a single inventory record: "hits" holds the record under its object ID
    // and "order" lists that ID. `balances` maps item codes to counts.
    void ServerInventory(JsonTable balances) {
        JsonTable inventory{{"object_id", "inventory_1"},
                            {"object_type", "base_inventory"},
                            {"updated_on", 1},
                            {"balances", std::move(balances)}};
        JsonTable resources{{"hits", JsonTable{{"inventory_1", std::move(inventory)}}},
                            {"order", JsonList{"inventory_1"}}};
        m_inventory.InventorySuccess(
            std::make_shared<QNServer::ResponseObjectHandler>(JsonValue(std::move(resources)), m_cache));
    }

    // Declared before the store, so the directory is removed only after the store whose file lies
    // in it has been destroyed.
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store;
    QNServer::RecordingServer m_server;
    QNServer::ServerObjectFactory m_factory;
    QNServer::ServerTime m_time;
    // Built from the factory and the clock, so it has to be declared after both.
    QNServer::ServerCache m_cache{m_factory, m_time};
    std::unique_ptr<MutationHistoryManager> m_ledger;
    InventoryItemManager m_inventory{&m_server};
};

TEST_F(InventoryItemManagerTest, TheDefinitionQueriesAnswerFromTheLastDefinitions) {
    // Before any answer the optional has no value, so a caller can tell "not asked yet" from "no
    // items".
    EXPECT_FALSE(m_inventory.GetInventoryItems().has_value());
    EXPECT_TRUE(m_inventory.GetInventoryItemsByRarity("gold").empty());
    int fetched = 0;
    auto connection = MarketEvents::InventoryItemsFetched.Subscribe([&] { ++fetched; });
    // The data holds the awkward cases: a null item, two items sharing client ID c1, two rarities
    // sharing the code "gold", and a boot whose rarity is not in the list.
    m_inventory.SetInventoryItems(
        {Item("hat", "c1", "cat_1", "rar_plain"), nullptr, Item("cap", "c1", "cat_2", "rar_gold_b"),
         Item("boot", "c3", "cat_1", "rar_unknown")},
        {Named<QNServer::InventoryGroup>("group_1", "wear")},
        {Named<QNServer::InventoryCategory>("cat_1", "heads"),
         Named<QNServer::InventoryCategory>("cat_2", "feet")},
        {Named<QNServer::ItemRarity>("rar_plain", "plain"), Named<QNServer::ItemRarity>("rar_gold_a", "gold"),
         Named<QNServer::ItemRarity>("rar_gold_b", "gold")});
    EXPECT_EQ(fetched, 1);
    ASSERT_TRUE(m_inventory.GetInventoryItems());
    // Four entries went in and the null one was dropped, leaving three.
    EXPECT_EQ(m_inventory.GetInventoryItems()->size(), 3u) << "an unreadable hit is left out";
    EXPECT_EQ(m_inventory.GetInventoryItem("cap")->clientID, "c1");
    EXPECT_EQ(m_inventory.GetInventoryItem("nope"), nullptr);
    // Both hat and cap carry c1; hat comes first in the definitions and wins.
    EXPECT_EQ(m_inventory.GetInventoryItemWithClientID("c1")->code, "hat");
    // The category code is matched through its record: "heads" belongs to cat_1, which hat and
    // boot carry, and they come back in definition order.
    auto heads = m_inventory.GetInventoryItemsByCategory("heads");
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1]->code, "boot");
    EXPECT_TRUE(m_inventory.GetInventoryItemsByCategory("hands").empty());
    EXPECT_EQ(m_inventory.GetCategoryCode("cat_2"), "feet");
    // An unknown category ID gives an empty string rather than an error.
    EXPECT_EQ(m_inventory.GetCategoryCode("cat_9"), "");
    // Two rarities share "gold": the last one counts.
    auto gold = m_inventory.GetInventoryItemsByRarity("gold");
    // The code resolves to rar_gold_b, the ID that cap carries. Taking rar_gold_a instead would
    // give an empty list.
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_EQ(gold[0]->code, "cap");
    EXPECT_TRUE(m_inventory.GetInventoryItemsByRarity("mythic").empty());
    EXPECT_EQ(m_inventory.GetInventoryItemRarietyWithID("rar_plain")->code, "plain");
    EXPECT_EQ(m_inventory.GetInventoryItemRarietyWithClientID("c1")->objectID, "rar_plain");
    EXPECT_EQ(m_inventory.GetInventoryItemRarietyWithClientID("c3"), nullptr) << "its rarity is unknown";
    EXPECT_EQ(m_inventory.GetInventoryItemGroupWithGroupID("group_1")->code, "wear");
    EXPECT_EQ(m_inventory.GetInventoryItemGroupWithGroupID("group_2"), nullptr);
}

TEST_F(InventoryItemManagerTest, OwningCountsTheServerCopyAndTheUnconfirmedChanges) {
    int fetched = 0;
    auto connection = MarketEvents::InventoryFetched.Subscribe([&] { ++fetched; });
    EXPECT_FALSE(m_inventory.HasInventory());
    // Cap has an entry with a count of 0, so the checks below show that an entry alone does not
    // mean owning.
    ServerInventory(JsonTable{{"hat", 1}, {"cap", 0}});
    EXPECT_TRUE(m_inventory.HasInventory());
    EXPECT_EQ(fetched, 1);
    auto hat = Item("hat", "", "", "");
    auto cap = Item("cap", "", "", "");
    EXPECT_TRUE(m_inventory.GetPlayerOwnsInventoryItem(hat));
    EXPECT_FALSE(m_inventory.GetPlayerOwnsInventoryItem(cap));
    EXPECT_FALSE(m_inventory.GetPlayerOwnsInventoryItem(nullptr));

    auto product = std::make_shared<QNServer::Product>();
    // The side effects are optional and need a value before anything can be added.
    product->sideEffects.emplace();
    for (const char* code : {"hat", "cap"}) {
        auto effect = std::make_shared<QNServer::Product::SideEffect>();
        effect->relatedCode = code;
        effect->quantity = 2;
        product->sideEffects->push_back(effect);
    }
    // Hat is already owned at 1 but cap is at 0, so the product as a whole is not.
    EXPECT_FALSE(m_inventory.HasPurchasedProduct(product));
    m_inventory.PurchaseInventoryItemsFromProduct(*product);
    EXPECT_TRUE(m_inventory.HasPurchasedProduct(product));
    // One from the server plus the two just recorded makes 3.
    EXPECT_EQ(m_inventory.GetPlayerInventoryQuantityOfInventoryItem(*hat), 3);
    // Takes more than is owned: 3 - 5 = -2.
    m_ledger->DoInventoryTransaction("hat", -5);
    EXPECT_EQ(m_inventory.GetPlayerInventoryQuantityOfInventoryItem(*hat), -2) << "no floor at 0";
    // A product with no side effects has nothing to own, and that must not count as owning all of
    // it.
    EXPECT_FALSE(m_inventory.HasPurchasedProduct(std::make_shared<QNServer::Product>()));
}

}  // namespace
}  // namespace QNMarket
