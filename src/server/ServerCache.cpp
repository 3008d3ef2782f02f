#include "server/ServerCache.h"

#include "core/utils/TimeUtils.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"

#include <algorithm>

namespace QNServer {

ServerCache::ServerCache(const ServerObjectFactory& factory, const ServerTime& serverTime)
    : m_factory(factory), m_serverTime(serverTime) {}

ServerCache::~ServerCache() = default;

std::optional<ServerCache::CacheItem> ServerCache::GetObject(const std::string& id) const {
    const auto found = m_cachedObjects.find(id);
    if (found == m_cachedObjects.end()) return std::nullopt;
    return found->second->second;
}

ServerCache::CacheItem ServerCache::SetObject(const std::string& id,
                                              std::shared_ptr<ServerObjectDocument> document) {
    CacheItem item{std::move(document), false, QNCore::Utils::TimeUtils::GetEpochTimeMills()};
    SetCacheItem(id, item);
    return item;
}

void ServerCache::SetCacheItem(const std::string& id, CacheItem item) {
    if (!item.objectData) return;
    const auto found = m_cachedObjects.find(id);
    if (found == m_cachedObjects.end()) {
        m_items.emplace_back(id, std::move(item));
        m_cachedObjects.emplace(id, std::prev(m_items.end()));
        return;
    }
    CacheItem& cached = found->second->second;
    if (item.objectData->IsNewer(cached.objectData.get())) {
        item.isImportant = cached.isImportant;
        cached = std::move(item);
    } else {
        cached.createdTime = item.createdTime;
    }
}

void ServerCache::SetCacheItemImportant(const std::string& id, bool important) {
    const auto found = m_cachedObjects.find(id);
    if (found != m_cachedObjects.end()) found->second->second.isImportant = important;
}

void ServerCache::RemoveObject(const std::string& id) {
    const auto found = m_cachedObjects.find(id);
    if (found == m_cachedObjects.end()) return;
    m_items.erase(found->second);
    m_cachedObjects.erase(found);
}

void ServerCache::AddRequest(const std::string& queueKey, std::shared_ptr<ResponseObjectHandler> handler) {
    m_requestCache[queueKey] = std::move(handler);
}

std::shared_ptr<ResponseObjectHandler> ServerCache::GetRequest(const std::string& queueKey) const {
    const auto found = m_requestCache.find(queueKey);
    return found == m_requestCache.end() ? nullptr : found->second;
}

std::vector<std::string> ServerCache::SearchCacheIds(const CacheSearchCriteria& criteria) const {
    std::vector<std::string> ids;
    for (const auto& [id, item] : m_items) {
        if (!criteria.type.Matches(*item.objectData)) continue;
        bool matches = true;
        if (!criteria.fieldData.empty()) {
            const QNCore::JsonTable table = item.objectData->GenerateHashTable(false);
            for (const auto& [key, expected] : criteria.fieldData) {
                const QNCore::JsonValue* value = table.Find(key);
                if (!value || !value->IsString() || *value->GetString() != expected) {
                    matches = false;
                    break;
                }
            }
        }
        if (matches) ids.push_back(id);
    }
    return ids;
}

std::vector<std::shared_ptr<ServerObjectDocument>> ServerCache::SearchCache(
    const CacheSearchCriteria& criteria) const {
    std::vector<std::shared_ptr<ServerObjectDocument>> documents;
    for (const std::string& id : SearchCacheIds(criteria))
        documents.push_back(m_cachedObjects.at(id)->second.objectData);
    return documents;
}

int64_t ServerCache::AnswerCreationTime(const std::vector<std::string>& hits,
                                        const std::vector<std::string>& helpers) const {
    int64_t oldest = m_serverTime.GetServerAdjustedEpochTimeMills();
    for (const auto* ids : {&hits, &helpers}) {
        for (const std::string& id : *ids) {
            if (const auto item = GetObject(id)) oldest = std::min(oldest, item->objectData->updatedOn);
        }
    }
    return oldest;
}

std::shared_ptr<ResponseObjectHandler> ServerCache::AnswerFromObjectIds(const Request& request) {
    std::vector<std::string> helpers;
    for (const std::string& id : request.cacheObjectIDs) {
        const auto item = GetObject(id);
        if (!item) return nullptr;
        for (const std::string& dependency : item->objectData->GetCacheDependecies()) {
            const auto dependencyItem = GetObject(dependency);
            if (!dependencyItem) {
                if (request.requireCacheDependencies) return nullptr;
                continue;
            }
            dependencyItem->objectData->Populate();
            if (std::find(helpers.begin(), helpers.end(), dependency) == helpers.end())
                helpers.push_back(dependency);
        }
    }
    const int64_t created = AnswerCreationTime(request.cacheObjectIDs, helpers);
    return std::make_shared<ResponseObjectHandler>(*this, request.cacheObjectIDs, std::move(helpers),
                                                   created);
}

std::shared_ptr<ResponseObjectHandler> ServerCache::AnswerFromSearch(const Request& request) {
    std::vector<std::string> hits = SearchCacheIds(*request.hitCacheSearch);
    if (hits.empty()) return nullptr;
    std::vector<std::string> helpers;
    for (const CacheSearchCriteria& criteria : request.helperCacheSearch) {
        for (std::string& id : SearchCacheIds(criteria))
            if (std::find(helpers.begin(), helpers.end(), id) == helpers.end())
                helpers.push_back(std::move(id));
    }
    const int64_t created = AnswerCreationTime(hits, helpers);
    return std::make_shared<ResponseObjectHandler>(*this, std::move(hits), std::move(helpers), created);
}

std::shared_ptr<ResponseObjectHandler> ServerCache::GetCachedObjectHandler(const Request& request,
                                                                           const std::string& queueKey) {
    if (!request.cacheObjectIDs.empty()) {
        if (auto handler = AnswerFromObjectIds(request)) {
            AddRequest(queueKey, handler);
            return handler;
        }
    }
    if (auto stored = GetRequest(queueKey)) {
        stored->RefreshFallbacks();
        return stored;
    }
    if (request.hitCacheSearch) {
        if (auto handler = AnswerFromSearch(request)) {
            AddRequest(queueKey, handler);
            return handler;
        }
    }
    return nullptr;
}

std::string ServerCache::NextTempObjectId() {
    const std::string created = std::to_string(QNCore::Utils::TimeUtils::GetEpochTimeMills());
    std::string id;
    do {
        id = std::to_string(++m_tempObjectCount) + created;
    } while (m_cachedObjects.count(id) != 0);
    return id;
}

}  // namespace QNServer
