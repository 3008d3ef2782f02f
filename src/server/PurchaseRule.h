#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// How many of a currency or item a product buys. Server object type "purchase_rule"; its table
// holds only its own three keys, without the document keys.
class PurchaseRule : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "purchase_rule";

    std::string productCode;
    int32_t multiplier = 0;
    int32_t quantity = 0;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
