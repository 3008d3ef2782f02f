/*
 * Keeps server objects and finished answers in memory, answers requests from them, and moves both
 * between memory and disk. The objects sit in a list in insertion order, and an id index holds
 * iterators into that list, so the two change together. A request is met from given ids, from a
 * stored answer or from a search. On disk there are two generations, the current file and its
 * backup; loading tries them first, then older forms, then the copy in the assets. Saving gathers
 * and encodes on the calling thread, and packing and writing may go to one writer thread.
 */
#include "server/ServerCache.h"

#include "core/json/JsonSerializer.h"
#include "core/utils/TimeUtils.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "server/CacheSerializer.h"
#include "server/DiffVersions.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"

#include <algorithm>
#include <cstdint>

namespace QNServer {

ServerCache::ServerCache(const ServerObjectFactory& factory, const ServerTime& serverTime)
    : m_factory(factory), m_serverTime(serverTime) {}

// Returns a copy of the item that still shares its document. Changes made through objectData
// therefore reach the cache, as ApplyDiffDocument relies on, while setting isImportant on the copy
// does not; use SetCacheItemImportant for that.
std::optional<ServerCache::CacheItem> ServerCache::GetObject(const std::string& id) const {
    const auto found = m_cachedObjects.find(id);
    if (found == m_cachedObjects.end()) return std::nullopt;
    return found->second->second;
}

// The result wraps the document passed in, even when SetCacheItem finds it no newer and keeps the
// cached one. Call GetObject afterwards to see what the cache holds.
ServerCache::CacheItem ServerCache::SetObject(const std::string& id,
                                              std::shared_ptr<ServerObjectDocument> document) {
    CacheItem item{std::move(document), false, QNCore::Utils::TimeUtils::GetEpochTimeMills()};
    SetCacheItem(id, item);
    return item;
}

void ServerCache::SetCacheItem(const std::string& id, CacheItem item) {
    // Items without a document never get into the list. The searches and CollectPayload
    // dereference objectData without a check and depend on this.
    if (!item.objectData) return;
    const auto found = m_cachedObjects.find(id);
    if (found == m_cachedObjects.end()) {
        m_items.emplace_back(id, std::move(item));
        // The index stores the position of the element just appended, so m_items must be a
        // container whose iterators survive inserts and erases of other elements.
        m_cachedObjects.emplace(id, std::prev(m_items.end()));
        return;
    }
    CacheItem& cached = found->second->second;
    // A newer document takes over the slot, keeping its place in the list and the importance set
    // earlier. One that is not newer leaves the document alone and just refreshes createdTime.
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
    // The list element goes first because its iterator is stored in the index entry. The index is
    // then erased by iterator, not by id, so an id that refers to the string inside the erased
    // element does no harm.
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

// Returns ids in list order. An item must match the type and every entry of fieldData; an empty
// fieldData leaves the type as the sole test.
std::vector<std::string> ServerCache::SearchCacheIds(const CacheSearchCriteria& criteria) const {
    std::vector<std::string> ids;
    for (const auto& [id, item] : m_items) {
        if (!criteria.type.Matches(*item.objectData)) continue;
        bool matches = true;
        if (!criteria.fieldData.empty()) {
            // The table is built just for items that passed the type test and just when there are
            // fields to compare, since it is made anew for each item.
            const QNCore::JsonTable table = item.objectData->GenerateHashTable(false);
            for (const auto& [key, expected] : criteria.fieldData) {
                const QNCore::JsonValue* value = table.Find(key);
                // A missing field and a field that is not a string both count as a mismatch, so a
                // number 5 does not match the expected text "5".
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

// An answer is as old as its oldest part. With a server time of 1000 and objects updated at 900
// and 700 the result is 700. Ids that are not cached are skipped, and with no objects at all the
// result is the current server time, which is also the upper limit.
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

// All or nothing for the requested ids: one missing object gives nullptr, and the caller goes on
// to its next source. A missing dependency is fatal only if the request sets
// requireCacheDependencies; otherwise it is left out of the helpers.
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
            // Two objects may share a dependency, so it is added once, at the place where it was
            // first met.
            if (std::find(helpers.begin(), helpers.end(), dependency) == helpers.end())
                helpers.push_back(dependency);
        }
    }
    const int64_t created = AnswerCreationTime(request.cacheObjectIDs, helpers);
    return std::make_shared<ResponseObjectHandler>(*this, request.cacheObjectIDs, std::move(helpers),
                                                   created);
}

// The caller must have checked that hitCacheSearch is set, as it is dereferenced here. No hits
// means no answer, while an empty helper list is acceptable.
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

// The order of the three sources matters. Explicit ids come first and their fresh answer replaces
// the one stored under queueKey. If they cannot be met, the stored answer is used, and a search
// runs only when there is none. A nullptr means the cache cannot answer.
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

// Joins a counter and the time in milliseconds as text: the first id at time 5000 is "15000", the
// next "25000". The time is read once, so a clash with a cached id is resolved by raising the
// counter.
std::string ServerCache::NextTempObjectId() {
    const std::string created = std::to_string(QNCore::Utils::TimeUtils::GetEpochTimeMills());
    std::string id;
    do {
        id = std::to_string(++m_tempObjectCount) + created;
    } while (m_cachedObjects.count(id) != 0);
    return id;
}

}  // namespace QNServer

namespace QNServer {

using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

// A label for logs and for the load report, not a path that can be opened.
constexpr const char* SHIPPED_COPY = "the shipped copy";
constexpr const char* SERIALIZE_FAILED = "Failed to serialize. Reason: ";
constexpr size_t MAX_RESOURCE_BYTES = CacheSerializer::MAX_FILE_BYTES;

// Any generation other than 2 means the current file.
const char* GenerationFile(int generation) {
    return generation == 2 ? ServerCache::BACKUP_CACHE_FILE : ServerCache::CACHE_FILE;
}

}  // namespace

// Maps a resource name to its asset path: "Configs/items" with ".json" becomes "cache/items.json".
// The folder is removed only at the start of the name, and a name without it is used whole.
std::string ServerCache::AssetPathOfResource(std::string_view resource, std::string_view extension) {
    constexpr std::string_view RESOURCE_FOLDER = "Configs/";
    if (resource.starts_with(RESOURCE_FOLDER)) resource.remove_prefix(RESOURCE_FOLDER.size());
    std::string path = "cache/";
    path += resource;
    path += extension;
    return path;
}

ServerCache::~ServerCache() {
    // The writer thread uses this object's members, and destroying a std::thread that is still
    // joinable ends the program, so the write has to finish first.
    WaitForWrite();
}

// The list and the index are emptied together, since index entries would otherwise point at erased
// elements. Files and the load report stay as they are.
void ServerCache::ClearMemory() {
    m_items.clear();
    m_cachedObjects.clear();
    m_requestCache.clear();
}

// A partial clear: answers stay if they are important or meant for disk, and objects stay if they
// are important. Compare ClearMemory, which keeps nothing.
void ServerCache::Clear() {
    std::erase_if(m_requestCache, [](const auto& entry) {
        return !entry.second || !(entry.second->IsImportant() || entry.second->ShouldWriteToDisk());
    });
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second.isImportant) {
            ++it;
            continue;
        }
        // The key is read from the list element, so the index entry must go before the element
        // that owns the string.
        m_cachedObjects.erase(it->first);
        it = m_items.erase(it);
    }
}

void ServerCache::NukeLocalCache() {
    ClearMemory();
    if (!m_storage.files) return;
    for (const char* file : {OLD_CACHE_FILE_BZ, CACHE_FILE, BACKUP_CACHE_FILE, OLD_CACHE_FILE_RAW})
        m_storage.files->DeleteData(file);
}

// Both steps report into the same error string, so one warning covers a failure in either
// unpacking or decoding. The source is used for that message alone.
std::optional<CachePayload> ServerCache::DecodeContainer(const std::string& bytes,
                                                         const std::string& source) const {
    std::string error;
    auto payload = CacheSerializer::Unpack(bytes, error);
    std::optional<CachePayload> decoded;
    if (payload) decoded = CacheSerializer::DecodePayload(*payload, m_factory, error);
    if (!decoded) skid::Log::Warn("server cache: {} is refused: {}", source, error);
    return decoded;
}

// An absent file gives nullopt in silence, a file that does not decode gives nullopt with a
// warning. Callers treat both as a reason to try the next file.
std::optional<CachePayload> ServerCache::ReadFile(const std::string& name) const {
    if (!m_storage.files) return std::nullopt;
    auto bytes = m_storage.files->ReadData(name, CacheSerializer::MAX_FILE_BYTES);
    if (!bytes) return std::nullopt;
    if (name == OLD_CACHE_FILE_RAW) {
        // The older form without length and compression.
        std::string error;
        auto decoded = CacheSerializer::DecodePayload(*bytes, m_factory, error);
        if (!decoded) skid::Log::Warn("server cache: {} is refused: {}", name, error);
        return decoded;
    }
    return DecodeContainer(*bytes, name);
}

std::optional<CachePayload> ServerCache::ReadBaked() const {
    if (!m_storage.files) return std::nullopt;
    auto bytes =
        m_storage.files->ReadAsset(AssetPathOfResource(BAKED_CACHE_RESOURCE, ".bytes"), MAX_RESOURCE_BYTES);
    if (!bytes) return std::nullopt;
    return DecodeContainer(*bytes, SHIPPED_COPY);
}

// Objects go in before the answers, because HandlePostDeserialize is handed this cache and can
// then find the objects just read.
void ServerCache::ReadIn(CachePayload payload) {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    for (auto& [id, record] : payload.cacheObjects) {
        record->SetWriteToDisk();
        // Replacing: a record read from the file is the one the cache had when it was written.
        RemoveObject(id);
        SetCacheItem(id, CacheItem{std::move(record), false, now});
    }
    for (auto& [name, request] : payload.localCache)
        if (m_storage.queueSavedRequest) m_storage.queueSavedRequest(std::move(request));
    for (auto& [key, persisted] : payload.cacheRequests) {
        auto answer = std::make_shared<ResponseObjectHandler>(std::move(persisted));
        answer->HandlePostDeserialize(*this);
        answer->SetWriteToDisk(true);
        AddRequest(key, std::move(answer));
    }
    // The loops above moved records and requests out of the elements but left the elements in
    // place, so the sizes still give the number read. They are assigned, not added, so the report
    // describes the last payload.
    m_loadReport.objects = payload.cacheObjects.size();
    m_loadReport.answers = payload.cacheRequests.size();
    m_loadReport.savedRequests = payload.localCache.size();
}

// Needs m_storage.files to be set; LoadCache checks it. A success stores the generation in
// m_fileToLoad, so a later load starts with the one that worked.
bool ServerCache::LoadGeneration(int generation) {
    const char* file = GenerationFile(generation);
    if (!m_storage.files->DataExists(file)) return false;
    auto payload = ReadFile(file);
    // If a damaged current file kept its name, the next WriteFile would rename it over the backup
    // and destroy the good generation.
    if (!payload) {
        // Kept for a look, out of the way of the next rotation.
        m_storage.files->RenameData(file, DAMAGED_CACHE_FILE);
        return false;
    }
    ReadIn(std::move(*payload));
    m_loadReport.source = file;
    m_fileToLoad = generation;
    return true;
}

// Stops at the first source that can be read and leaves the report's source unset if none can.
// What is already in memory is not cleared first; a record with the same id is replaced by ReadIn.
void ServerCache::LoadCache() {
    m_loadReport = {};
    if (!m_storage.files) return;
    const skid::Files& files = *m_storage.files;
    if (const size_t torn = files.DeleteLeftoverTemporaries(CACHE_FILE))
        skid::Log::Info("server cache: deleted {} unfinished write(s)", torn);

    const bool anyFile = files.DataExists(OLD_CACHE_FILE_RAW) || files.DataExists(OLD_CACHE_FILE_BZ) ||
                         files.DataExists(CACHE_FILE) || files.DataExists(BACKUP_CACHE_FILE);
    std::optional<CachePayload> baked;
    // With no cache file of any form, the packed asset is tried first. The JSON form is used only
    // if that asset cannot be read at all; one that is there but refused does not lead to it.
    if (!anyFile) {
        baked = ReadBaked();
        if (!baked &&
            !files.ReadAsset(AssetPathOfResource(BAKED_CACHE_RESOURCE, ".bytes"), MAX_RESOURCE_BYTES)) {
            LoadJsonForm();
            return;
        }
    }

    if (m_storage.preferences) {
        const int chosen = m_storage.preferences->GetInt(FILE_TO_LOAD_KEY, -1);
        // The preference is a one-time choice of generation, with -1 for none. It is reset and
        // flushed before any file is opened, so it does not apply again at the next start; values
        // other than 1 and 2 are dropped.
        if (chosen != -1) {
            if (chosen == 1 || chosen == 2) m_fileToLoad = chosen;
            m_storage.preferences->SetInt(FILE_TO_LOAD_KEY, -1);
            m_storage.preferences->Flush();
        }
    }
    if (files.DataExists(CACHE_FILE) || files.DataExists(BACKUP_CACHE_FILE)) {
        const int first = m_fileToLoad;
        // With 2 chosen the backup is tried first and the current file second; with 1 it is the
        // reverse. The || skips the second once the first has loaded.
        if (LoadGeneration(first) || LoadGeneration(first == 1 ? 2 : 1)) return;
    }
    for (const char* older : {OLD_CACHE_FILE_BZ, OLD_CACHE_FILE_RAW}) {
        if (!files.DataExists(older)) continue;
        if (auto payload = ReadFile(older)) {
            ReadIn(std::move(*payload));
            m_loadReport.source = older;
            return;
        }
    }
    // Reached on a first start, where baked may already be filled, and also when files exist but
    // none of them could be read.
    if (!baked) baked = ReadBaked();
    if (baked) {
        ReadIn(std::move(*baked));
        m_loadReport.source = SHIPPED_COPY;
    }
}

// The text file in the data folder goes before the asset, which is read only if that file cannot
// be. An empty text ends the load without a warning.
void ServerCache::LoadJsonForm() {
    std::optional<std::string> text = m_storage.files->ReadData(OLD_CACHE_FILE_TEXT, MAX_RESOURCE_BYTES);
    std::string source = OLD_CACHE_FILE_TEXT;
    if (!text) {
        text =
            m_storage.files->ReadAsset(AssetPathOfResource(BAKED_JSON_RESOURCE, ".json"), MAX_RESOURCE_BYTES);
        source = "the shipped JSON copy";
    }
    if (!text || text->empty()) return;
    const auto root = QNCore::JsonSerializer::JsonDecode(*text);
    if (!root || !root->IsTable()) {
        skid::Log::Warn("server cache: {} is not a JSON object; nothing read", source);
        return;
    }
    ReadJsonForm(*root->GetTable());
    m_loadReport.source = source;
}

// Reads three optional sections, each skipped if it is missing or not a table. Bad entries are
// passed over one by one, so a single broken record does not lose the rest. Counts are added up
// here, on the report LoadCache has reset.
void ServerCache::ReadJsonForm(const JsonTable& root) {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    if (const JsonValue* objects = root.Find("cached_objects"); objects && objects->IsTable()) {
        for (const auto& [id, entry] : *objects->GetTable()) {
            const JsonValue* type = entry.Find(ServerObjectDocument::OBJECT_TYPE);
            // Unlike ReadIn, an id that is already cached wins over the one in the text.
            if (!entry.IsTable() || !type || !type->IsString() || GetObject(id)) continue;
            auto record = m_factory.CreateInstance(*type->GetString());
            if (!record) continue;
            record->ReadFields(*entry.GetTable());
            record->SetWriteToDisk();
            SetCacheItem(id, CacheItem{std::move(record), false, now});
            ++m_loadReport.objects;
        }
    }
    if (const JsonValue* queue = root.Find("cached_queue"); queue && queue->IsTable()) {
        for (const auto& [name, entry] : *queue->GetTable()) {
            const JsonTable* table = entry.GetTable();
            if (!table) continue;
            auto request = std::make_shared<Request>();
            request->method = entry["method"].AsString(Request::GET);
            request->endpoint = entry["endpoint"].AsString();
            request->uriObject = entry["uri_object"].AsString();
            request->action = entry["action"].AsString();
            request->requestHash = entry["request_hash"].AsString();
            const JsonValue& data = entry["request_data"];
            if (const JsonTable* args = data["args"].GetTable()) request->requestData.args = *args;
            // The request's own time is passed as the fallback, so a new Request's default stays
            // when the text holds no usable number.
            request->requestData.time = data["time"].AsInt64Exact(request->requestData.time);
            request->requestData.uri = data["uri"].AsString();
            // The offset is taken from the current server time object and not from the saved
            // entry.
            request->utcOffset = m_serverTime.GetUTCOffset();
            request->retryRequestFromDisk = true;
            if (m_storage.queueSavedRequest) m_storage.queueSavedRequest(std::move(request));
            ++m_loadReport.savedRequests;
        }
    }
    if (const JsonValue* answers = root.Find("cached_requests"); answers && answers->IsTable()) {
        for (const auto& [key, entry] : *answers->GetTable()) {
            if (!entry.IsTable()) continue;
            // A plain reference is captured by the lambda below, because not every compiler
            // accepts capturing a structured binding.
            const JsonValue& answerEntry = entry;
            // Reads a list of ids by name. A missing list gives an empty one, and elements that
            // are not strings are dropped.
            const auto ids = [&answerEntry](const char* name) {
                std::vector<std::string> list;
                if (const QNCore::JsonList* values = answerEntry[name].GetList())
                    for (const JsonValue& id : *values)
                        if (id.IsString()) list.push_back(*id.GetString());
                return list;
            };
            ResponseObjectHandler::Persisted persisted;
            persisted.creationTime = entry["creation_time"].AsInt64Exact();
            if (const std::string* creationKey = entry["creation_key"].GetString())
                persisted.creationKey = *creationKey;
            persisted.order = ids("order");
            persisted.hitIds = ids("hit_ids");
            persisted.helperIds = ids("helper_object_ids");
            auto answer = std::make_shared<ResponseObjectHandler>(std::move(persisted));
            // The same three steps as in ReadIn: link the answer to this cache, mark it for disk
            // so that the next save keeps it, then store it.
            answer->HandlePostDeserialize(*this);
            answer->SetWriteToDisk(true);
            AddRequest(key, std::move(answer));
            ++m_loadReport.answers;
        }
    }
}

void ServerCache::ApplyDiff(const std::string& version) {
    // The version names a file: digits and dots only, so it cannot leave the diffs folder.
    if (!m_storage.files || !DiffVersions::IsVersion(version)) return;
    const auto text = m_storage.files->ReadAsset(
        AssetPathOfResource(std::string(DIFF_RESOURCE_FOLDER) + version, ".json"), MAX_RESOURCE_BYTES);
    if (!text || text->empty()) return;
    const auto root = QNCore::JsonSerializer::JsonDecode(*text);
    const JsonValue* objects = root && root->IsTable() ? root->Find("cached_objects") : nullptr;
    // Checked here to give a warning that names the version. ApplyDiffDocument tests the same
    // thing again and returns 0, so it can also be called with a table of its own.
    if (!objects || !objects->IsTable()) {
        skid::Log::Warn("server cache: the diff for {} is not an object with \"cached_objects\"; not applied",
                        version);
        return;
    }
    const size_t applied = ApplyDiffDocument(*root->GetTable());
    skid::Log::Info("server cache: applied the diff for {} ({} objects)", version, applied);
}

// Returns how many objects were changed or created. Entries that are not tables, and new ids
// without a type the factory can create, are skipped and not counted.
size_t ServerCache::ApplyDiffDocument(const JsonTable& diff) {
    const JsonValue* objects = diff.Find("cached_objects");
    if (!objects || !objects->IsTable()) return 0;
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    size_t applied = 0;
    for (const auto& [id, entry] : *objects->GetTable()) {
        const JsonTable* table = entry.GetTable();
        if (!table) continue;
        if (auto cached = GetObject(id)) {
            // The shared document is changed in place, without the IsNewer test of SetCacheItem,
            // so a diff applies whatever the age of the cached object. Importance, createdTime and
            // place in the list stay the same.
            cached->objectData->ReadFields(*table);
            cached->objectData->SetWriteToDisk();
            ++applied;
            continue;
        }
        const JsonValue* type = table->Find(ServerObjectDocument::OBJECT_TYPE);
        auto record = type && type->IsString() ? m_factory.CreateInstance(*type->GetString()) : nullptr;
        if (!record) continue;
        record->ReadFields(*table);
        record->SetWriteToDisk();
        SetCacheItem(id, CacheItem{std::move(record), false, now});
        ++applied;
    }
    return applied;
}

// Rebuilds the cache for an update. With requests frozen, the existing cache is loaded and the
// diffs are applied in the order given. Otherwise the asset copy becomes the base, and the kept
// object types and saved requests from the old files are laid over it. False means the result did
// not reach the disk; without storage there is nothing to do and the result is true.
bool ServerCache::CleanAndLoadCache(const std::vector<std::string>& objectTypesToKeep,
                                    const std::vector<std::string>& diffsToApplyForFrozen) {
    if (!m_storage.files) return true;
    if (m_storage.requestsFrozen && m_storage.requestsFrozen()) {
        LoadCache();
        for (const std::string& version : diffsToApplyForFrozen) ApplyDiff(version);
        return WriteOutSerializeCache(false);
    }

    // What the player owns comes from whichever of the old files reads, the newest last.
    std::vector<std::pair<std::string, std::shared_ptr<ServerObjectDocument>>> kept;
    std::vector<std::shared_ptr<Request>> savedRequests;
    const auto keep = [&](CachePayload& payload) {
        for (auto& [id, record] : payload.cacheObjects)
            if (std::find(objectTypesToKeep.begin(), objectTypesToKeep.end(), record->objectType) !=
                objectTypesToKeep.end())
                kept.emplace_back(id, record);
    };
    if (auto older = ReadFile(OLD_CACHE_FILE_BZ)) keep(*older);
    // Only the first of these that decodes is used, so saved requests are not queued twice from
    // two generations of the same cache.
    for (const char* file : {CACHE_FILE, BACKUP_CACHE_FILE, OLD_CACHE_FILE_RAW}) {
        auto current = ReadFile(file);
        if (!current) continue;
        keep(*current);
        for (auto& [name, request] : current->localCache) savedRequests.push_back(request);
        break;
    }

    ClearMemory();
    m_loadReport = {};
    if (auto baked = ReadBaked()) {
        ReadIn(std::move(*baked));
        m_loadReport.source = SHIPPED_COPY;
    }
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    for (auto& [id, record] : kept) {
        record->SetWriteToDisk();
        // The same id may be in kept twice, from the older file and then from the current one.
        // Removing before setting lets the later entry win, and lets both win over the asset copy,
        // without regard to IsNewer.
        RemoveObject(id);
        SetCacheItem(id, CacheItem{record, false, now});
    }
    for (auto& request : savedRequests)
        if (m_storage.queueSavedRequest) m_storage.queueSavedRequest(request);
    // Replaces the counts set by ReadIn: objects is now the whole cache, with the kept records
    // merged in.
    m_loadReport.objects = GetNumObjects();
    m_loadReport.savedRequests = savedRequests.size();

    // Written before anything old goes: a failed write or a kill leaves the old files for the next
    // start, which runs the update again.
    if (!WriteOutSerializeCache(false)) return false;
    // If there was a current file, WriteFile has just moved it to the backup name, so this also
    // removes the state from before the update. CACHE_FILE is not in the list, as it now holds the
    // new cache.
    for (const char* old : {OLD_CACHE_FILE_BZ, BACKUP_CACHE_FILE, OLD_CACHE_FILE_RAW, DAMAGED_CACHE_FILE})
        m_storage.files->DeleteData(old);
    return true;
}

// Gathers what is to be saved; the documents are shared with the cache and not copied, so the
// payload has to be encoded before they change again.
CachePayload ServerCache::CollectPayload() {
    CachePayload payload;
    if (m_storage.savedRequests) {
        size_t counter = 0;
        // The running number gives each request its own name within the payload, starting at 0.
        for (auto& request : m_storage.savedRequests())
            payload.localCache.emplace_back(CacheSerializer::SAVED_REQUEST_PREFIX + std::to_string(counter++),
                                            std::move(request));
    }
    // Sorted by key, so the same cache always makes the same file.
    std::vector<std::string> keys;
    for (const auto& [key, answer] : m_requestCache)
        if (answer && answer->ShouldWriteToDisk()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        const auto& answer = m_requestCache.at(key);
        // Both calls come before GetPersisted and before the objects are gathered below, so
        // whatever they change is still part of this payload.
        answer->PrepareForSerialize();
        answer->StuffCache();
        payload.cacheRequests.emplace_back(key, answer->GetPersisted());
    }
    for (const auto& [id, item] : m_items) {
        const auto& record = item.objectData;
        // Records whose type the factory does not know are left out, since loading creates each
        // record from its type.
        if (record->ShouldWriteToDisk() && m_factory.GetObjectTypeOf(*record))
            payload.cacheObjects.emplace_back(id, record);
    }
    return payload;
}

// After a failed write the old cache survives under the backup name and LoadCache finds it there.
// The next call sees no CACHE_FILE, skips the rename and so does not lose that backup.
bool ServerCache::WriteFile(const std::string& packed) {
    const std::lock_guard<std::mutex> lock(m_cacheWriteLock);
    const skid::Files& files = *m_storage.files;
    // The last good file becomes the backup only now that the new one is ready; rename replaces
    // the old backup in one step.
    if (files.DataExists(CACHE_FILE) && !files.RenameData(CACHE_FILE, BACKUP_CACHE_FILE)) {
        skid::Log::Error("{}the current file cannot be moved aside", SERIALIZE_FAILED);
        return false;
    }
    if (!files.WriteData(CACHE_FILE, packed)) {
        skid::Log::Error("{}the file cannot be written (the previous one is kept as {})", SERIALIZE_FAILED,
                         BACKUP_CACHE_FILE);
        return false;
    }
    return true;
}

// With threaded set, true means only that the write has started; later failures appear in the log
// alone. Without it, true means the file was written.
bool ServerCache::WriteOutSerializeCache(bool threaded) {
    if (!m_storage.files) return false;
    // Assigning to a std::thread that is still joinable ends the program, so the earlier writer is
    // joined first. This also keeps writes in the order they were asked for.
    WaitForWrite();
    std::string error;
    const auto text = CacheSerializer::EncodePayload(CollectPayload(), m_factory, error);
    if (!text) {
        skid::Log::Error("{}{}", SERIALIZE_FAILED, error);
        return false;
    }
    if (!threaded) {
        auto packed = CacheSerializer::Pack(*text, error);
        if (!packed) {
            skid::Log::Error("{}{}", SERIALIZE_FAILED, error);
            return false;
        }
        return WriteFile(*packed);
    }
    // The thread gets finished text and not the live objects, so the cache can go on changing
    // while the text is packed and written.
    m_writer = std::thread([this, text = std::move(*text)] {
        std::string why;
        auto packed = CacheSerializer::Pack(text, why);
        if (!packed) {
            skid::Log::Error("{}{}", SERIALIZE_FAILED, why);
            return;
        }
        WriteFile(*packed);
    });
    return true;
}

// Does nothing if no write was started or the last one was already joined, so it may be called
// repeatedly. m_writer is not guarded by m_cacheWriteLock, so calls must not overlap from
// different threads.
void ServerCache::WaitForWrite() {
    if (m_writer.joinable()) m_writer.join();
}

}  // namespace QNServer
