#pragma once

#include "core/json/JsonValue.h"
#include "server/ServerObjectMappings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QNServer {

// The base of every record mapped from server JSON: the server's documents and their nested
// parts, and the sections of the game settings document. A record reads itself from a JSON object
// and writes itself back through its class's mapping table (GetMappings). Records are shared
// (the cache, answers and readers hold the same one), so they are never copied. Main thread only.
class ServerObjectBase {
public:
    ServerObjectBase() = default;
    virtual ~ServerObjectBase() = default;
    ServerObjectBase(const ServerObjectBase&) = delete;
    ServerObjectBase& operator=(const ServerObjectBase&) = delete;

    // Whether this record should replace `cacheData` (the cached record, or none) in the cache.
    virtual bool IsNewer(const ServerObjectBase* cacheData) const;
    // Gives a record made on the device its generated id.
    virtual void Initialise(const std::string& objectID);
    // The class's key table (each class returns ServerObjectMappings::For<Self>()).
    virtual const ServerObjectMappings& GetMappings() const = 0;
    // What a deferred read takes at once (ParseResponse without populateNow).
    virtual void ParseResponePartial(const QNCore::JsonTable& table, bool initEmptyArrays);
    virtual std::optional<std::string> GetObjectID() const;
    // Object ids this record needs in the cache to answer a request (after reading deferred data).
    virtual std::vector<std::string> GetCacheDependecies();

    // Keeps `responseData`; with `populateNow` reads every mapped key at once, otherwise only what
    // ParseResponePartial reads, and the rest on first use (Populate).
    void ParseResponse(QNCore::JsonValue responseData, bool populateNow);
    // Reads deferred data now; nothing when already read or when there is none.
    void Populate();
    bool IsPopulated() const { return m_populated; }

    // Reads every mapped key the table holds, now, over the fields' current values (the merge
    // rules: a missing or null key keeps its field, a section is filled in place, ...).
    void ReadFields(const QNCore::JsonTable& table, const ReadOptions& options = {});

    // The record as a table of its mapped keys in table order (deferred data read first).
    QNCore::JsonTable GenerateHashTable(bool onlyUploadableFields);

    void SetWriteToDisk() { m_writeToDisk = true; }
    bool ShouldWriteToDisk() const { return m_writeToDisk; }

protected:
    // Reads the given keys only, in table order.
    void ReadKeys(const QNCore::JsonTable& table, const ReadOptions& options,
                  const std::vector<std::string_view>& keys);

private:
    QNCore::JsonValue m_responseData;  // the object last read from, kept for deferred reading
    bool m_populated = false;
    bool m_writeToDisk = false;
};

}  // namespace QNServer
