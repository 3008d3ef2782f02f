#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// A category of inventory items. Server object type "inventory_item_category".
class InventoryCategory : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "inventory_item_category";

    std::string name;
    std::string code;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
