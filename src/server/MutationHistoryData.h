#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// How far the server has counted the player's economy mutations: the last index it applied. Server object
// type "mutation_history_data".
class MutationHistoryData : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "mutation_history_data";

    int32_t currentMutationIndex = 0;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
