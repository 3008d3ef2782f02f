#pragma once

#include "server/CacheSearchCriteria.h"
#include "server/ServerObjectDocument.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skid {
class Files;
class PreferenceStore;
}  // namespace skid

namespace QNServer {

class Request;
class ResponseObjectHandler;
struct CachePayload;

// The object cache: every server document the game holds, by object id, and the answer last
// built for each queue key. Items keep the order they were first stored in (searches answer in
// that order). Main thread only, but for the threaded file write.
//
// On disk it is one compressed file in the data directory, written in generations: a write never
// touches the last good file before the new one is ready in memory, then moves it aside as the
// backup ("pelto_cache.dat.gz2") and puts the new one in place atomically ("pelto_cache.dat.gz1").
// A load tries the generations, then the older forms, then the copy shipped with the game, and
// moves a damaged generation aside rather than deleting a backup it has not tried.
class ServerCache {
public:
    static constexpr const char* CACHE_FILE = "pelto_cache.dat.gz1";
    static constexpr const char* BACKUP_CACHE_FILE = "pelto_cache.dat.gz2";
    static constexpr const char* OLD_CACHE_FILE_BZ = "pelto_cache.dat.bz";
    static constexpr const char* OLD_CACHE_FILE_RAW = "pelto_cache.dat";
    static constexpr const char* OLD_CACHE_FILE_TEXT = "pelto_cache.txt";
    // Where a generation that failed to load goes, so a later rotation cannot push it over a good one.
    static constexpr const char* DAMAGED_CACHE_FILE = "pelto_cache.dat.bad";
    static constexpr const char* FILE_TO_LOAD_KEY = "FILE_TO_LOAD";

    static constexpr const char* BAKED_CACHE_RESOURCE = "Configs/pelto_cache_serialized";
    static constexpr const char* BAKED_JSON_RESOURCE = "Configs/pelto_cache";
    static constexpr const char* DIFF_VERSIONS_RESOURCE = "Configs/Diffs/DiffVersions";
    static constexpr const char* DIFF_RESOURCE_FOLDER = "Configs/Diffs/";

    // What the cache reads and writes besides its own maps; none of it owned. Without files the
    // cache lives for the run only.
    struct Storage {
        const skid::Files* files = nullptr;
        skid::PreferenceStore* preferences = nullptr;
        // Queues a request read back from a file again (the server's queue).
        std::function<void(std::shared_ptr<Request>)> queueSavedRequest;
        // The disk-retried requests the server has not answered, in queue order.
        std::function<std::vector<std::shared_ptr<Request>>()> savedRequests;
        std::function<bool()> requestsFrozen;
    };

    // What the last load or rebuild read, for the start-up log.
    struct LoadReport {
        std::string source = "nothing";
        size_t objects = 0;
        size_t answers = 0;
        size_t savedRequests = 0;
    };

    struct CacheItem {
        std::shared_ptr<ServerObjectDocument> objectData;
        bool isImportant = false;  // survives a cache clear
        int64_t createdTime = 0;   // device milliseconds since 1970-01-01 UTC when stored
    };

    // Neither is owned; both outlive the cache.
    ServerCache(const ServerObjectFactory& factory, const ServerTime& serverTime);
    ~ServerCache();
    ServerCache(const ServerCache&) = delete;
    ServerCache& operator=(const ServerCache&) = delete;

    void SetStorage(Storage storage) { m_storage = std::move(storage); }
    bool HasFiles() const { return m_storage.files != nullptr; }

    // Loads from the best source there is: generation FILE_TO_LOAD (else 1), the other generation,
    // the older file forms, the baked copy; the JSON form when there is no file and no baked copy.
    void LoadCache();
    // Rebuilds after an install or an update. Frozen: loads, applies each diff in order, writes.
    // Otherwise: the shipped copy, with the records of the kept types and the saved requests of the
    // old files, written before the old files are deleted. False when the write failed (the old
    // files are then all still there).
    bool CleanAndLoadCache(const std::vector<std::string>& objectTypesToKeep,
                           const std::vector<std::string>& diffsToApplyForFrozen);
    // Writes the cache file now, or (threaded) compresses and writes it on a worker thread. False
    // (logged "Failed to serialize. Reason: ...") when nothing was written; the last good file stays.
    bool WriteOutSerializeCache(bool threaded);
    // Waits for a threaded write to end.
    void WaitForWrite();
    // Empties both maps and deletes every cache file but the text form.
    void NukeLocalCache();
    // Keeps only important records and the answers that are important or bound for the disk.
    void Clear();
    // Reads the shipped diff for a version into the cache: cached records are read again from
    // their entries, new ones of a known type added for the disk.
    void ApplyDiff(const std::string& version);
    // The diff document's entries read into the cache (ApplyDiff once the file is read); the
    // number of objects read.
    size_t ApplyDiffDocument(const QNCore::JsonTable& diff);
    // The oldest form's document read into the cache: its objects, saved requests and answers.
    void ReadJsonForm(const QNCore::JsonTable& root);

    const LoadReport& GetLoadReport() const { return m_loadReport; }
    size_t GetNumAnswers() const { return m_requestCache.size(); }
    int GetFileToLoad() const { return m_fileToLoad; }

    // "Configs/<name>" -> "cache/<name><extension>", the assets folder the resources live in.
    static std::string AssetPathOfResource(std::string_view resource, std::string_view extension);

    const ServerObjectFactory& GetFactory() const { return m_factory; }
    const ServerTime& GetServerTime() const { return m_serverTime; }

    // A copy of the item (the record itself is shared), or none for an id that is not cached.
    std::optional<CacheItem> GetObject(const std::string& id) const;
    // Stores a new item made now under the storing rule and returns that new item (which the
    // cache may not have kept, when the cached record was not older).
    CacheItem SetObject(const std::string& id, std::shared_ptr<ServerObjectDocument> document);
    // The storing rule: a new id is added; a newer record replaces the cached one and inherits its
    // importance; otherwise the cached item stays and only takes the new item's created time.
    void SetCacheItem(const std::string& id, CacheItem item);
    void SetCacheItemImportant(const std::string& id, bool important);
    void RemoveObject(const std::string& id);
    size_t GetNumObjects() const { return m_items.size(); }

    // Records the answer built for a queue key (inserting or replacing).
    void AddRequest(const std::string& queueKey, std::shared_ptr<ResponseObjectHandler> handler);
    std::shared_ptr<ResponseObjectHandler> GetRequest(const std::string& queueKey) const;

    // Every cached document of the criteria's class (or derived) whose generated table holds each
    // expected string, in the cache's order.
    std::vector<std::shared_ptr<ServerObjectDocument>> SearchCache(const CacheSearchCriteria& criteria) const;

    // An answer for the request from the cache, or none: first by the request's object ids (all
    // cached, with their dependencies), then the answer stored under the queue key, then the
    // request's hit search. A new answer is stored under the queue key.
    std::shared_ptr<ResponseObjectHandler> GetCachedObjectHandler(const Request& request,
                                                                  const std::string& queueKey);

    // A document of class T made on the device: stored under a generated id (a sequence number
    // followed by the created time in milliseconds), marked temporary, with its registry type name.
    template <typename T>
    std::shared_ptr<T> CreateServerObject() {
        auto document = std::make_shared<T>();
        const std::string id = NextTempObjectId();
        document->Initialise(id);
        document->objectType = m_factory.GetObjectType<T>().value_or("");
        SetObject(id, document);
        return document;
    }

private:
    using Entry = std::pair<std::string, CacheItem>;

    std::vector<std::string> SearchCacheIds(const CacheSearchCriteria& criteria) const;
    std::shared_ptr<ResponseObjectHandler> AnswerFromObjectIds(const Request& request);
    std::shared_ptr<ResponseObjectHandler> AnswerFromSearch(const Request& request);
    // The smallest of server-adjusted now and every listed document's update time.
    int64_t AnswerCreationTime(const std::vector<std::string>& hits,
                               const std::vector<std::string>& helpers) const;
    std::string NextTempObjectId();

    // The maps as the file keeps them (every disk-bound answer prepared, its records stuffed back).
    CachePayload CollectPayload();
    // Reads a decoded payload in: records, saved requests, answers.
    void ReadIn(CachePayload payload);
    // The payload of a local cache file or the baked copy; none (logged) when it fails.
    std::optional<CachePayload> ReadFile(const std::string& name) const;
    std::optional<CachePayload> ReadBaked() const;
    std::optional<CachePayload> DecodeContainer(const std::string& bytes, const std::string& source) const;
    // Loads one generation (1 or 2); a damaged one is moved aside.
    bool LoadGeneration(int generation);
    void LoadJsonForm();
    bool WriteFile(const std::string& file);
    void ClearMemory();

    Storage m_storage;
    LoadReport m_loadReport;
    int m_fileToLoad = 1;
    std::mutex m_cacheWriteLock;
    std::thread m_writer;

    const ServerObjectFactory& m_factory;
    const ServerTime& m_serverTime;
    std::list<Entry> m_items;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_cachedObjects;
    std::unordered_map<std::string, std::shared_ptr<ResponseObjectHandler>> m_requestCache;
    uint64_t m_tempObjectCount = 0;
};

}  // namespace QNServer
