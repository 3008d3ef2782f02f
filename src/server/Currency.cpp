/*
 * Ties the JSON keys of a currency to its fields, in a table that GetMappings fetches by class.
 */
#include "server/Currency.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void Currency::AddMappings(ServerObjectMappings& mappings) {
    // Without this call the keys of the base class would be missing from a currency's table.
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("purchase_rules", &Currency::purchaseRules);
    mappings.AddMapping("name", &Currency::name);
    mappings.AddMapping("plural", &Currency::plural);
    mappings.AddMapping("code", &Currency::code);
    mappings.AddMapping("gifted_at_registration", &Currency::giftedAtRegistration);
    mappings.AddMapping("image_url", &Currency::imageUrl);
}

const ServerObjectMappings& Currency::GetMappings() const {
    return ServerObjectMappings::For<Currency>();
}

}  // namespace QNServer
