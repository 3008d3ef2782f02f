/*
 * Binds an inventory group's texts, code and image address to their JSON keys.
 */
#include "server/InventoryGroup.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

// The order of these calls is the order in which the keys are written, which the key table test
// compares.
void InventoryGroup::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("name", &InventoryGroup::name);
    mappings.AddMapping("description", &InventoryGroup::description);
    mappings.AddMapping("code", &InventoryGroup::code);
    mappings.AddMapping("image_url", &InventoryGroup::imageURL);
}

const ServerObjectMappings& InventoryGroup::GetMappings() const {
    return ServerObjectMappings::For<InventoryGroup>();
}

}  // namespace QNServer
