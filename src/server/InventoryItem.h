/*
 * Declares the catalogue item that InventoryServer hands to its delegate, with its category, group
 * and rarity held as IDs.
 */
#pragma once

#include "server/PurchaseRule.h"
#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// An item of the server's inventory catalogue. Server object type "inventory_item".
class InventoryItem : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "inventory_item";

    std::string name;
    std::string description;
    bool consumable = false;
    std::string clientID;
    // Filled from "item_category_id"; a product uses the key "category_id" instead.
    std::string categoryID;
    std::string groupId;
    std::string imageURL;
    std::string code;
    RecordList<PurchaseRule> purchaseRules;
    int32_t maxQuantity = 0;
    // Just the ID: the ItemRarity records arrive separately, as helper objects of the same answer.
    std::string itemRarityID;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
