/*
 * Binds the balances and the player's ID to their JSON keys, placed after the keys of the document
 * base.
 */
#include "server/Inventory.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void Inventory::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("balances", &Inventory::balances);
    mappings.AddMapping("player_id", &Inventory::playerID);
}

const ServerObjectMappings& Inventory::GetMappings() const {
    return ServerObjectMappings::For<Inventory>();
}

}  // namespace QNServer
