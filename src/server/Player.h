#pragma once

#include "server/ServerObjectBase.h"
#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// The player as the server keeps it: where they are, how the device reaches them, how they came to
// the game. Server object type "player".
class Player : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "player";

    // Where the install came from, as the attribution partner reported it.
    class Acquisition : public ServerObjectBase {
    public:
        std::string status;
        std::string source;
        std::string sourceHash;
        std::string campaign;
        std::string campaignHash;
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    std::string country;  // ISO country code; empty until the device told the server
    std::string pushNotificationToken;
    std::string status;
    int64_t lastActive = 0;  // ms since 1970 UTC
    std::string playerType;  // "tessam_player", "regular_player", "guest_player" or "ghost_player"
    RecordList<Acquisition> acquisition;
    bool recordAnalytics = false;
    std::string advertisingID;  // the MD5 of the advertising id, never the id itself
    std::string vendorID;
    bool pristinePlayer = false;
    std::string facebookBusinessToken;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
