#pragma once

#include "server/ServerObjectDocument.h"

#include <cstdint>
#include <string>

namespace QNServer {

// A category of products in the shop. Server object type "product_category".
class ProductCategory : public ServerObjectDocument {
public:
    static constexpr const char* OBJECT_TYPE_NAME = "product_category";

    std::string name;
    std::string code;

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;
};

}  // namespace QNServer
