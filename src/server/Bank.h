#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// The player's balances on the server, by currency code. Server object type "bank".
class Bank : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "bank";

    FieldDictionary<int32_t> balances;  // currency code -> amount

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
