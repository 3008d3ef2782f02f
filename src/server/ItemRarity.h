#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// How rare an inventory item is; the market reads its weight and payback. Server object type "item_rarity".
class ItemRarity : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "item_rarity";

    std::string name;
    std::string description;
    std::string code;
    float weight = 0.0f;
    int32_t payback = 0;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
