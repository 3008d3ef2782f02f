/*
 * Binds a rarity's texts, code and two numbers to their JSON keys.
 */
#include "server/ItemRarity.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void ItemRarity::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("name", &ItemRarity::name);
    mappings.AddMapping("description", &ItemRarity::description);
    mappings.AddMapping("code", &ItemRarity::code);
    // The weight is a float while the payback below is a 32-bit integer; the member's type decides
    // how each value is read.
    mappings.AddMapping("weight", &ItemRarity::weight);
    mappings.AddMapping("payback", &ItemRarity::payback);
}

const ServerObjectMappings& ItemRarity::GetMappings() const {
    return ServerObjectMappings::For<ItemRarity>();
}

}  // namespace QNServer
