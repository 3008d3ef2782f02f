/*
 * Ties "name" and "code" to the fields of a product category, after adding the document keys
 * through the base class's `AddMappings`.
 */
#include "server/ProductCategory.h"

#include "server/ServerObjectFields.h"

namespace QNServer {

void ProductCategory::AddMappings(ServerObjectMappings& mappings) {
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("name", &ProductCategory::name);
    mappings.AddMapping("code", &ProductCategory::code);
}

const ServerObjectMappings& ProductCategory::GetMappings() const {
    return ServerObjectMappings::For<ProductCategory>();
}

}  // namespace QNServer
