/*
 * Checks that the economy record classes and the server's JSON keys agree, in both directions. One
 * test builds a blank record of each listed type through the factory and compares the keys it
 * writes. The other decodes a product from JSON text and looks at the nested records read from it.
 * A key added, dropped or moved in the AddMappings of a listed type therefore has to be changed in
 * the case list here as well.
 */
#include "server/EconomyRecordTypes.h"

#include "core/json/JsonSerializer.h"
#include "server/Player.h"
#include "server/Product.h"
#include "server/ServerObjectFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonTable;

// The keys come out in the table's own iteration order, so a comparison with this result checks
// their order as well as their spelling.
std::vector<std::string> Keys(const JsonTable& table) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    return keys;
}

// These come first in a record because the document classes call the base AddMappings before they
// add their own keys.
const std::vector<std::string> DOCUMENT = {"object_id", "object_type", "deleted_on", "created_on",
                                           "updated_on"};

// For example, Document({"balances"}) gives six keys: the five shared ones, then "balances".
std::vector<std::string> Document(std::vector<std::string> own) {
    std::vector<std::string> keys = DOCUMENT;
    keys.insert(keys.end(), own.begin(), own.end());
    return keys;
}

// Each registered type's record writes its whole key table, in order: a key spelt wrong reads
// nothing from the server and is caught here.
TEST(EconomyRecordTypes, EveryTypeMapsItsWholeKeyTable) {
    ServerObjectFactory factory;
    factory.RegisterType<Player>(Player::OBJECT_TYPE_NAME);
    EconomyRecordTypes::Register(factory);
    // "purchase_rule" stands without Document(): its record writes no document keys, so three keys
    // are its whole table.
    const struct {
        const char* type;
        std::vector<std::string> keys;
    } cases[] = {
        {"player", Document({"country", "push_notification_token", "status", "last_active", "player_type",
                             "acquisition", "record_analytics", "advertising_id", "vendor_id",
                             "pristine_player", "facebook_business_token"})},
        {"product",
         Document({"client_id", "consumable", "active", "code", "name", "image_url", "description",
                   "description_2", "description_3", "category_id", "sub_category", "product_type", "order",
                   "costs", "side_effects", "extra_data", "descriptions", "show_in_shop"})},
        {"bank", Document({"balances"})},
        {"currency",
         Document({"purchase_rules", "name", "plural", "code", "gifted_at_registration", "image_url"})},
        {"product_category", Document({"name", "code"})},
        {"inventory_item",
         Document({"name", "description", "consumable", "client_id", "item_category_id", "inventory_group_id",
                   "image_url", "code", "purchase_rules", "max_quantity", "item_rarity_id"})},
        {"base_inventory", Document({"balances", "player_id"})},
        {"inventory_group", Document({"name", "description", "code", "image_url"})},
        {"inventory_item_category", Document({"name", "code"})},
        {"purchase_rule", {"product_code", "multiplier", "quantity"}},
        {"item_rarity", Document({"name", "description", "code", "weight", "payback"})},
        {"mutation_history_data", Document({"current_mutation_index"})},
        {"gdpr_consent_record", Document({"consents"})},
    };
    for (const auto& c : cases) {
        auto record = factory.CreateInstance(c.type);
        // An unregistered type yields no record; stopping here keeps the next line from
        // dereferencing null, at the price of leaving the later types unchecked.
        ASSERT_TRUE(record) << c.type;
        // Passing false asks for every mapped key, not just the uploadable ones, so a blank record
        // is enough. A mismatch is reported with the type's name and the loop goes on.
        EXPECT_EQ(Keys(record->GenerateHashTable(false)), c.keys) << c.type;
    }
}

TEST(EconomyRecordTypes, AProductReadsItsNestedParts) {
    auto table = QNCore::JsonSerializer::JsonDecode(R"({
        "object_id": "p1", "object_type": "product", "code": "coins_1", "order": 3,
        "costs": [{"value": 99, "related_object_type": "currency", "related_code": "gems", "id": "c"}],
        "side_effects": [{"quantity": 100, "related_code": "coin", "related_object_id": "x"}],
        "extra_data": {"cost_url": "https://example.test/", "cost_facebook_like": true, "levelUnlockRequirement": 4},
        "descriptions": {"description_4": "four", "rosette_text_2": "new"}})");
    // Both the decoding and the top level being an object must hold before the table is
    // dereferenced below.
    ASSERT_TRUE(table && table->GetTable());
    Product product;
    product.ReadFields(*table->GetTable());
    // The size is asserted along with the pointer because the next lines index element 0.
    ASSERT_TRUE(product.costs && product.costs->size() == 1u);
    EXPECT_EQ((*product.costs)[0]->value, 99);
    EXPECT_EQ((*product.costs)[0]->relatedCode, "gems");
    ASSERT_TRUE(product.sideEffects && product.sideEffects->size() == 1u);
    EXPECT_EQ((*product.sideEffects)[0]->relatedObjectID, "x");
    ASSERT_TRUE(product.extraData && product.descriptions);
    EXPECT_TRUE(product.extraData->costFacebookLike);
    EXPECT_EQ(product.extraData->levelUnlockRequirement, 4);
    EXPECT_EQ(product.descriptions->description4, "four");
    EXPECT_EQ(product.descriptions->rosetteText2, "new");
    EXPECT_EQ(product.order, 3);
}

}  // namespace
}  // namespace QNServer
