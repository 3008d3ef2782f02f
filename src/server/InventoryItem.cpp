/*
 * Binds a catalogue item to its JSON keys, on top of those of the document base. The member names
 * do not always follow the keys, so the strings here are what ties a field to the server's data.
 */
#include "server/InventoryItem.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void InventoryItem::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("name", &InventoryItem::name);
    mappings.AddMapping("description", &InventoryItem::description);
    mappings.AddMapping("consumable", &InventoryItem::consumable);
    mappings.AddMapping("client_id", &InventoryItem::clientID);
    mappings.AddMapping("item_category_id", &InventoryItem::categoryID);
    mappings.AddMapping("inventory_group_id", &InventoryItem::groupId);
    mappings.AddMapping("image_url", &InventoryItem::imageURL);
    mappings.AddMapping("code", &InventoryItem::code);
    // Each entry of this list is a PurchaseRule record with mappings of its own.
    mappings.AddMapping("purchase_rules", &InventoryItem::purchaseRules);
    mappings.AddMapping("max_quantity", &InventoryItem::maxQuantity);
    mappings.AddMapping("item_rarity_id", &InventoryItem::itemRarityID);
}

const ServerObjectMappings& InventoryItem::GetMappings() const {
    return ServerObjectMappings::For<InventoryItem>();
}

}  // namespace QNServer
