/*
 * Maps the five document keys to their fields and judges from the update time whether a fetched
 * record replaces a cached one. A derived class calls AddMappings from its own to put these keys
 * in its table, and ParseResponePartial reads them alone.
 */
#include "server/ServerObjectDocument.h"

#include "server/ServerObjectFactory.h"
#include "server/ServerObjectFields.h"

namespace QNServer {

void ServerObjectDocument::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping(OBJECT_ID, &ServerObjectDocument::objectID);
    mappings.AddMapping(OBJECT_TYPE, &ServerObjectDocument::objectType);
    mappings.AddMapping(DELETED_ON, &ServerObjectDocument::deletedOn);
    mappings.AddMapping(CREATED_ON, &ServerObjectDocument::createdOn);
    mappings.AddMapping(UPDATED_ON, &ServerObjectDocument::updatedOn);
}

const ServerObjectMappings& ServerObjectDocument::GetMappings() const {
    return ServerObjectMappings::For<ServerObjectDocument>();
}

bool ServerObjectDocument::IsNewer(const ServerObjectBase* cacheData) const {
    const auto* cached = dynamic_cast<const ServerObjectDocument*>(cacheData);
    // The cast gives null for a null pointer as well as for another class, so one test covers
    // both.
    if (!cached) return true;
    // Asked before the times are compared, so a refusing cached record stays even when this one is
    // newer.
    if (cached->DisableOverwriteCache()) return false;
    return cached->updatedOn < updatedOn;
}

void ServerObjectDocument::Initialise(const std::string& id) {
    isTempObject = true;
    objectID = id;
    if (auto type = ServerObjectFactory::Instance().GetObjectTypeOf(*this)) objectType = std::move(*type);
}

void ServerObjectDocument::ParseResponePartial(const QNCore::JsonTable& table, bool initEmptyArrays) {
    ReadOptions options;
    options.initEmptyArrays = initEmptyArrays;
    ReadKeys(table, options, {OBJECT_ID, OBJECT_TYPE, DELETED_ON, CREATED_ON, UPDATED_ON});
}

}  // namespace QNServer
