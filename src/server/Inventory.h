#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// The player's item counts on the server, by item code. Server object type "base_inventory".
class Inventory : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "base_inventory";

    FieldDictionary<int32_t> balances;  // item code -> count
    std::string playerID;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
