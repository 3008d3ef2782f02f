/*
 * Builds and stamps the JSON documents of server objects and packs them into the tables that carry
 * them. NewDocument gives both stamps the same time; later writes go through Touch, which takes
 * its value from NextUpdatedOn. Hits and AddHelpers copy each object in under its own id.
 */
#include "backend/ServerObjects.h"

#include <algorithm>
#include <limits>

namespace QNBackend {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

JsonTable ServerObjects::NewDocument(const std::string& objectId, const std::string& objectType,
                                     int64_t now) {
    return JsonTable{{"object_id", objectId},
                     {"object_type", objectType},
                     {"created_on", now},
                     {"updated_on", now},
                     {"deleted_on", int64_t{0}}};
}

int64_t ServerObjects::NextUpdatedOn(int64_t previous, int64_t now) {
    // At the largest value previous + 1 would overflow, so the stamp stays where it is.
    if (previous == std::numeric_limits<int64_t>::max()) return previous;
    // A previous stamp of 1000 gives 1001 whether now is 1000 or 990, so a clock set back cannot
    // lower it.
    return std::max(now, previous + 1);
}

void ServerObjects::Touch(JsonTable& document, int64_t now) {
    const JsonValue* previous = document.Find("updated_on");
    document.Set("updated_on", NextUpdatedOn(previous ? previous->AsInt64(0) : 0, now));
}

JsonTable ServerObjects::Hits(const std::vector<const JsonValue*>& objects) {
    JsonTable hits;
    JsonList order;
    for (const JsonValue* object : objects) {
        const std::string id = IdOf(*object);
        hits.Set(id, *object);
        // An id given twice is listed twice here, though "hits" has one entry for it.
        order.emplace_back(id);
    }
    return JsonTable{{"hits", std::move(hits)}, {"order", std::move(order)}};
}

void ServerObjects::AddHelpers(JsonTable& resources, const std::vector<const JsonValue*>& objects) {
    JsonValue* helpers = resources.Find("helper_objects");
    // A missing or non-table "helper_objects" becomes an empty table; an existing one keeps its
    // other entries.
    if (!helpers || !helpers->IsTable()) helpers = &resources.Set("helper_objects", JsonTable{});
    for (const JsonValue* object : objects) helpers->GetTable()->Set(IdOf(*object), *object);
}

}  // namespace QNBackend
