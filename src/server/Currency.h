#pragma once

#include "server/PurchaseRule.h"
#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// A currency of the game's economy as the server's catalogue describes it. Server object type
// "currency".
class Currency : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "currency";

    RecordList<PurchaseRule> purchaseRules;
    std::string name;
    std::string plural;
    std::string code;
    int32_t giftedAtRegistration = 0;
    std::string imageUrl;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
