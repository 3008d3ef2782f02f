#pragma once

#include "server/ServerObjectBase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {

// A server record with identity: the base of every record the object cache stores. Times are
// milliseconds since 1970-01-01 UTC.
class ServerObjectDocument : public ServerObjectBase {
public:
    static constexpr const char* OBJECT_ID = "object_id";
    static constexpr const char* OBJECT_TYPE = "object_type";
    static constexpr const char* DELETED_ON = "deleted_on";
    static constexpr const char* CREATED_ON = "created_on";
    static constexpr const char* UPDATED_ON = "updated_on";

    std::string objectID;
    std::string objectType;  // the registry name of its class
    int64_t deletedOn = 0;   // 0: not deleted
    int64_t createdOn = 0;
    int64_t updatedOn = 0;      // drives the newer test
    bool isTempObject = false;  // made on the device, not by the server (never mapped)

    static void AddMappings(ServerObjectMappings& mappings);
    const ServerObjectMappings& GetMappings() const override;

    // True when there is no cached record or it is no document; false when the cached record
    // refuses to be overwritten; otherwise true exactly when the cached record is older (equal
    // update times are not newer).
    bool IsNewer(const ServerObjectBase* cacheData) const override;
    // Marks the record as made on the device with the given id and gives it the registry name of
    // its class (the shared registry's; unchanged for a class not registered there).
    void Initialise(const std::string& objectID) override;
    // Only the five document keys.
    void ParseResponePartial(const QNCore::JsonTable& table, bool initEmptyArrays) override;
    std::optional<std::string> GetObjectID() const override { return objectID; }

    // A cached record that must not be replaced by a fetched one.
    virtual bool DisableOverwriteCache() const { return false; }
};

}  // namespace QNServer
