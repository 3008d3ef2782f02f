#pragma once

#include "core/json/JsonValue.h"
#include "server/ServerCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace QNServer {

// One answer, from the server or from the cache: the ids of its hits in the answer's order, its
// helper objects, its creation key and when it was made (server-adjusted milliseconds since
// 1970-01-01 UTC). The records it hands out are the cache's: an id the cache still holds answers
// with the cache's current record, else with the record this answer produced or found. The cache
// outlives every answer. Main thread only.
class ResponseObjectHandler {
public:
    static constexpr const char* HITS = "hits";
    static constexpr const char* ORDER = "order";
    static constexpr const char* HELPER_OBJECTS = "helper_objects";
    static constexpr const char* CREATION_KEY = "creation_key";
    static constexpr const char* EXTRA_DATA = "extra_data";
    // The helper that carries the game settings document, whatever the server calls its type.
    static constexpr const char* SETTINGS_HELPER = "settings";
    static constexpr const char* SETTINGS_OBJECT_TYPE = "game";

    // What the cache file keeps of an answer.
    struct Persisted {
        int64_t creationTime = 0;
        std::optional<std::string> creationKey;
        std::vector<std::string> order;
        std::vector<std::string> hitIds;
        std::vector<std::string> helperIds;
        bool operator==(const Persisted&) const = default;
    };

    // Reads a server answer's "resources": every hit and helper of a registered type becomes a
    // record, stored in the cache under the storing rule.
    ResponseObjectHandler(QNCore::JsonValue resources, ServerCache& cache);
    // An answer made from cached documents.
    ResponseObjectHandler(ServerCache& cache, std::vector<std::string> hitIds,
                          std::vector<std::string> helperIds, int64_t creationTime);
    // An answer read back from the cache file; it reaches records once HandlePostDeserialize
    // attaches it to a cache.
    explicit ResponseObjectHandler(Persisted persisted);

    // The resources in their standard shape: "hits", "order" and "helper_objects" present (an
    // "order" the server left out follows "hits"), a bare {"object_id": id, id: {...}} answer turned
    // into one hit, and every member that is not a standard key moved into "helper_objects".
    static QNCore::JsonTable NormaliseResources(QNCore::JsonTable resources);

    const std::vector<std::string>& GetOrder() const { return m_order; }
    size_t GetNumHits() const { return m_order.size(); }
    // Hits that were read into records.
    size_t GetNumHitIDs() const { return m_hitObjectIDs.size(); }
    // The first id of the order.
    std::optional<std::string> GetObjectId() const;
    const std::optional<std::string>& GetCreationKey() const { return m_creationKey; }
    int64_t GetCreationTime() const { return m_creationTime; }

    // The record of a hit (deferred data read first); none for an id that is not a hit.
    std::shared_ptr<ServerObjectDocument> GetHit(const std::string& id) const;
    template <typename T>
    std::shared_ptr<T> GetHit(const std::string& id) const {
        return std::dynamic_pointer_cast<T>(GetHit(id));
    }
    // The hit at position `index` of the order; none out of range or of another class.
    template <typename T>
    std::shared_ptr<T> GetHitFromIndex(size_t index) const {
        return index < m_order.size() ? GetHit<T>(m_order[index]) : nullptr;
    }

    std::shared_ptr<ServerObjectDocument> GetHelperObject(const std::string& id) const;
    // The first helper (in the order they were added) of class T or derived from it.
    template <typename T>
    std::shared_ptr<T> GetHelperObject() const {
        for (const std::string& id : m_helperObjectIDs)
            if (auto helper = std::dynamic_pointer_cast<T>(Lookup(id))) return helper;
        return nullptr;
    }
    template <typename T>
    std::vector<std::shared_ptr<T>> GetHelperObjects() const {
        std::vector<std::shared_ptr<T>> helpers;
        for (const std::string& id : m_helperObjectIDs)
            if (auto helper = std::dynamic_pointer_cast<T>(Lookup(id))) helpers.push_back(std::move(helper));
        return helpers;
    }

    // Also marks every hit and helper item important or not.
    void SetWriteToDisk(bool writeToDisk);
    void SetObjectsAsImportant(bool important);
    bool ShouldWriteToDisk() const { return m_writeToDisk; }
    bool IsImportant() const { return m_important; }

    // Takes the cache's current item for every id this answer remembers (an answer reused from the
    // cache's answer map).
    void RefreshFallbacks();

    // Before a write: copies the id sets into the lists the file keeps and marks every cached
    // record this answer names for the disk.
    void PrepareForSerialize();
    // Stores the records this answer remembers back into the cache (storing rule, marked for disk),
    // so an answer whose ids the cache dropped is still whole in the file.
    void StuffCache();
    // After a read: attaches the answer to the cache, rebuilds its id sets from the kept lists and
    // takes its remembered records from the cache's current items.
    void HandlePostDeserialize(ServerCache& cache);
    // The kept lists as the last PrepareForSerialize (or the file) left them.
    Persisted GetPersisted() const;

private:
    void ReadHits(QNCore::JsonTable& resources);
    void ReadHelpers(QNCore::JsonTable& resources);
    // A record of a registered type read from `object` and stored in the cache under `id`; false
    // (nothing stored) for an unknown type.
    bool StoreRecord(const std::string& id, QNCore::JsonValue object);
    // The cache's current record for the id, else the remembered one, deferred data read.
    std::shared_ptr<ServerObjectDocument> Lookup(const std::string& id) const;

    ServerCache* m_cache;
    int64_t m_creationTime = 0;
    std::optional<std::string> m_creationKey;
    std::vector<std::string> m_order;
    std::set<std::string> m_hitObjectIDs;
    std::vector<std::string> m_helperObjectIDs;  // insertion order
    bool m_writeToDisk = false;
    bool m_important = false;
    std::unordered_map<std::string, ServerCache::CacheItem> m_cacheFallback;
    std::vector<std::string> m_serializableHitObjectIDs;
    std::vector<std::string> m_serializableHelperObjectIDs;
};

}  // namespace QNServer
