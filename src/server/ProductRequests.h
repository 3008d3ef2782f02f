#pragma once

#include "server/BaseOptions.h"
#include "server/CacheSearchCriteria.h"
#include "server/CollectionRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace QNServer {

// The shop's product list.
class ProductRequests {
public:
    static constexpr const char* PRODUCTS = "products";

    class GetProductsOptions : public BaseOptions {};

    // GET "products", kept on disk. Returns the queue key, or empty when nothing was queued.
    static std::string GetProducts(const GetProductsOptions& options,
                                   std::optional<CacheSearchCriteria> hitSearch,
                                   std::vector<CacheSearchCriteria> helperSearches,
                                   RequestCallbacks callbacks, QNCore::IServer* server = nullptr);
};

}  // namespace QNServer
