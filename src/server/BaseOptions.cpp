/*
 * Copies the set options into a request's argument table; limit has no unset value, so it is sent
 * even when 0.
 */
#include "server/BaseOptions.h"

namespace QNServer {

void BaseOptions::UpdateArgs(QNCore::JsonTable& args) const {
    args.Set("limit", limit);
    if (sortBy) args.Set("sort_by", *sortBy);
    if (hitsSize >= 0) args.Set("hits_size", hitsSize);
    if (orderSize >= 0) args.Set("order_size", orderSize);
    if (queryText) args.Set("query_text", *queryText);
    if (filterBy) args.Set("filter_by", *filterBy);
}

}  // namespace QNServer
