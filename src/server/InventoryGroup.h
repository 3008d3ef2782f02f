#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// A group of inventory items, as the catalogue names it. Server object type "inventory_group".
class InventoryGroup : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "inventory_group";

    std::string name;
    std::string description;
    std::string code;
    std::string imageURL;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
