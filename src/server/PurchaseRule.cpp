/*
 * Ties three JSON keys to a purchase rule's fields. The base class's `AddMappings` is not called,
 * which keeps the document keys out.
 */
#include "server/PurchaseRule.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void PurchaseRule::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("product_code", &PurchaseRule::productCode);
    mappings.AddMapping("multiplier", &PurchaseRule::multiplier);
    mappings.AddMapping("quantity", &PurchaseRule::quantity);
}

const ServerObjectMappings& PurchaseRule::GetMappings() const {
    return ServerObjectMappings::For<PurchaseRule>();
}

}  // namespace QNServer
