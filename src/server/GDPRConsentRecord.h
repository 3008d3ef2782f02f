#pragma once

#include "server/ServerObjectBase.h"
#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// The player's consents as the server holds them. Server object type "gdpr_consent_record".
class GDPRConsentRecord : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "gdpr_consent_record";
    static constexpr const char* CONSENTED = "consented";
    static constexpr const char* REFUSED = "refused";

    // One answer to one consent text; its keys are the only ones sent back to the server.
    class Element : public ServerObjectBase {
    public:
        std::string consentID;   // the consent text's version
        std::string status;      // CONSENTED or REFUSED
        int64_t deviceTime = 0;  // ms since 1970 UTC, when the player answered
        static void AddMappings(ServerObjectMappings& mappings);
        const ServerObjectMappings& GetMappings() const override;
    };

    RecordList<Element> consents;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
