/*
 * Binds the consent record and its elements to their JSON keys.
 */
#include "server/GDPRConsentRecord.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

// The true marks a key as uploadable; without it, GenerateHashTable(true) in
// GDPROptions::UpdateArgs would leave the key out.
void GDPRConsentRecord::Element::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("consent_id", &Element::consentID, true);
    mappings.AddMapping("status", &Element::status, true);
    mappings.AddMapping("device_time", &Element::deviceTime, true);
}
const ServerObjectMappings& GDPRConsentRecord::Element::GetMappings() const {
    return ServerObjectMappings::For<Element>();
}

void GDPRConsentRecord::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    // Not marked uploadable: consents go back as separate elements.
    mappings.AddMapping("consents", &GDPRConsentRecord::consents);
}

const ServerObjectMappings& GDPRConsentRecord::GetMappings() const {
    return ServerObjectMappings::For<GDPRConsentRecord>();
}

}  // namespace QNServer
