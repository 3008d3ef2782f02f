#pragma once

namespace QNServer {

class ServerObjectFactory;

// The economy's and consent's record types, registered in the registry's order after "player" and
// "game": "product", "bank", "currency", "product_category", "inventory_item", "base_inventory",
// "inventory_group", "inventory_item_category", "purchase_rule", "item_rarity",
// "mutation_history_data", "gdpr_consent_record".
class EconomyRecordTypes {
public:
    static void Register(ServerObjectFactory& factory);
};

}  // namespace QNServer
