#pragma once

#include "server/CacheSearchCriteria.h"
#include "server/ServerObjectDocument.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QNServer {

class Request;
class ResponseObjectHandler;

// The in-memory object cache: every server document the game holds, by object id, and the answer
// last built for each queue key. Items keep the order they were first stored in (searches answer
// in that order). The files that keep it across runs are the cache file's work. Main thread only.
class ServerCache {
public:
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

    const ServerObjectFactory& m_factory;
    const ServerTime& m_serverTime;
    std::list<Entry> m_items;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_cachedObjects;
    std::unordered_map<std::string, std::shared_ptr<ResponseObjectHandler>> m_requestCache;
    uint64_t m_tempObjectCount = 0;
};

}  // namespace QNServer
