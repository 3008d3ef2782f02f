// The inventory wrapper on the real request queue and object cache, over a scripted transport.
#include "server/InventoryServer.h"

#include "server/EconomyRecordTypes.h"
#include "server/InventoryCategory.h"
#include "server/InventoryGroup.h"
#include "server/InventoryItem.h"
#include "server/ItemRarity.h"
#include "support/ScriptedWebTransport.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using skid::WebMethod;
using skid::testing::ScriptedWebTransport;
using testing::ServerHarness;

// Builds the smallest object the test needs; the code is the value that shows up again in the
// recorded text.
JsonTable Object(const char* id, const char* type, const char* code) {
    return JsonTable{{"object_id", id}, {"object_type", type}, {"updated_on", 1}, {"code", code}};
}

// Writes each delegate call down as one string, so a single comparison of the vector checks which
// calls came, how many and in what order.
struct Heard final : InventoryServer::IDelegate {
    void InventorySuccess(const std::shared_ptr<ResponseObjectHandler>&) override {
        calls.push_back("inventory");
    }
    void InventoryCacheSuccess(const std::shared_ptr<ResponseObjectHandler>&) override {
        calls.push_back("cache");
    }
    void FailedInventory() override { calls.push_back("inventory fail"); }
    void SetInventoryItems(const std::vector<std::shared_ptr<InventoryItem>>& items,
                           const std::vector<std::shared_ptr<InventoryGroup>>& groups,
                           const std::vector<std::shared_ptr<InventoryCategory>>& categories,
                           const std::vector<std::shared_ptr<ItemRarity>>& rarities) override {
        // Two items coded "a" and "b" with nothing else give "items:a b groups:0 categories:0
        // rarities:0"; a null item would show as "-".
        std::string text = "items:";
        for (const auto& item : items) text += (item ? item->code : "-") + " ";
        text += "groups:" + std::to_string(groups.size()) +
                " categories:" + std::to_string(categories.size()) +
                " rarities:" + std::to_string(rarities.size());
        // Only the first rarity's code is added, enough to show that the helper was read as a
        // record and not merely counted.
        if (!rarities.empty() && rarities[0]) text += " " + rarities[0]->code;
        calls.push_back(text);
    }
    void FailedInventoryItems() override { calls.push_back("items fail"); }
    std::vector<std::string> calls;
};

// Follows one catalogue request from the scripted reply to the delegate, checking the order of the
// hits and the sorting of helper objects by type.
TEST(InventoryServer, ItemsComeWithTheAnswersGroupsCategoriesAndRarities) {
    ScriptedWebTransport transport;
    ServerHarness harness(transport);
    // The record types are registered before the server starts, so that the reply's objects can be
    // created from their "object_type".
    EconomyRecordTypes::Register(harness.factory());
    harness.SetStoredPlayer("p1", "key-1");
    Heard heard;
    // Declared after the delegate, so it is destroyed first and its reference to the delegate
    // stays valid.
    InventoryServer inventory(heard, &harness.Start());

    // The hits are keyed by ID and "order" lists i2 before i1, so "spoiler" must come out ahead of
    // "crate_key" although it is written second.
    JsonTable hits{{"i1", Object("i1", "inventory_item", "crate_key")},
                   {"i2", Object("i2", "inventory_item", "spoiler")}};
    JsonTable resources{{"hits", std::move(hits)},
                        {"order", JsonList{QNCore::JsonValue("i2"), QNCore::JsonValue("i1")}},
                        {"helper_objects", JsonTable{{"g1", Object("g1", "inventory_group", "g")},
                                                     {"k1", Object("k1", "inventory_item_category", "k")},
                                                     {"r1", Object("r1", "item_rarity", "rare")}}}};
    // The reply has to be scripted before the request goes out.
    transport.Answer(WebMethod::GET, std::string(ServerHarness::LIVE) + "inventory-items",
                     ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, std::move(resources))));
    inventory.GetInventoryItems(0);
    harness.Seconds(1);
    // The vector holds exactly one entry, so an additional cache or failure call would fail the
    // test too.
    EXPECT_EQ(heard.calls,
              std::vector<std::string>{"items:spoiler crate_key groups:1 categories:1 rarities:1 rare"});
}

}  // namespace
}  // namespace QNServer
