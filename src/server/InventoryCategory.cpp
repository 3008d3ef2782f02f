/*
 * Binds a category's name and code to their JSON keys.
 */
#include "server/InventoryCategory.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void InventoryCategory::AddMappings(ServerObjectMappings& mappings) {
    // Called first, so the document keys lead, as the key table test expects.
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("name", &InventoryCategory::name);
    mappings.AddMapping("code", &InventoryCategory::code);
}

const ServerObjectMappings& InventoryCategory::GetMappings() const {
    return ServerObjectMappings::For<InventoryCategory>();
}

}  // namespace QNServer
