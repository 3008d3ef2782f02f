#pragma once

#include "core/json/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace QNServer {

// The arguments every collection request carries. No caller of this game changes them, so every
// such request asks for "limit" 1000 and "sort_by" "new".
class BaseOptions {
public:
    virtual ~BaseOptions() = default;

    int32_t limit = 1000;
    int32_t hitsSize = -1;   // sent only when 0 or more
    int32_t orderSize = -1;  // sent only when 0 or more
    std::optional<std::string> sortBy = "new";
    std::optional<std::string> filterBy;
    std::optional<std::string> queryText;
    int64_t cacheTimeOut = 0;    // milliseconds, handed to the queue, not sent
    std::string requestGroupId;  // handed to the queue, not sent

    // Adds "limit", "sort_by", "hits_size", "order_size", "query_text", "filter_by" in that order,
    // each only when set. A derived options class calls this first, then adds its own.
    virtual void UpdateArgs(QNCore::JsonTable& args) const;
};

}  // namespace QNServer
