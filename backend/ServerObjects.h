#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// The server objects the back-end hands out, and the shape of the "resources" that carry them.
class ServerObjects {
public:
    // A fresh document: "object_id", "object_type", "created_on", "updated_on", "deleted_on".
    static QNCore::JsonTable NewDocument(const std::string& objectId, const std::string& objectType,
                                         int64_t now);
    // Marks a document written now. Clients take an object only when its "updated_on" is greater
    // than the one they hold, so two writes within one millisecond must still differ:
    // max(now, previous + 1).
    static void Touch(QNCore::JsonTable& document, int64_t now);
    static int64_t NextUpdatedOn(int64_t previous, int64_t now);

    // {"hits": {id: object, ...}, "order": [id, ...]} in the given order.
    static QNCore::JsonTable Hits(const std::vector<const QNCore::JsonValue*>& objects);
    // Adds each object to "helper_objects" under its own id.
    static void AddHelpers(QNCore::JsonTable& resources,
                           const std::vector<const QNCore::JsonValue*>& objects);

    static std::string IdOf(const QNCore::JsonValue& object) { return object["object_id"].AsString(); }
};

}  // namespace QNBackend
