/*
 * Turns the "resources" of a server answer, or a list of cached ids, into an answer that remembers
 * ids and reads its records through the shared cache. Raw resources pass through
 * NormaliseResources, then ReadHits and ReadHelpers, which hand objects to StoreRecord. Lookups
 * ask the cache first and fall back on the item kept in m_cacheFallback, so answers share newer
 * records yet outlast a removal. For the cache file, PrepareForSerialize comes before
 * GetPersisted; on the way back, HandlePostDeserialize must follow the Persisted constructor
 * before a record can be reached.
 */
#include "server/ResponseObjectHandler.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace QNServer {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

namespace {

bool IsStandardKey(std::string_view key) {
    constexpr std::array<std::string_view, 5> STANDARD_KEYS = {
        ResponseObjectHandler::HITS, ResponseObjectHandler::ORDER, ResponseObjectHandler::HELPER_OBJECTS,
        ResponseObjectHandler::CREATION_KEY, ResponseObjectHandler::EXTRA_DATA};
    return std::find(STANDARD_KEYS.begin(), STANDARD_KEYS.end(), key) != STANDARD_KEYS.end();
}

// Makes sure `key` holds an object, replacing a missing one or one of another kind.
void RequireTable(JsonTable& resources, const char* key) {
    const JsonValue* value = resources.Find(key);
    // The readers dereference these tables without a check, so a missing section and one such as
    // "hits": 3 both have to end as an empty table. Only the wrong kind is logged.
    if (value && value->IsTable()) return;
    if (value) skid::Log::Warn("server answer: \"{}\" is not an object; read as empty", key);
    resources.Set(key, JsonTable{});
}

}  // namespace

JsonTable ResponseObjectHandler::NormaliseResources(JsonTable resources) {
    RequireTable(resources, HITS);
    RequireTable(resources, HELPER_OBJECTS);

    // Without an order the hits keep the order the server wrote them in; an order left empty
    // would drop every hit of the answer.
    if (const JsonValue* order = resources.Find(ORDER); !order || !order->IsList()) {
        if (order) skid::Log::Warn("server answer: \"order\" is not an array; the hits' own order is used");
        // This runs before the bare object below joins the hits, so that object's id has to be
        // added to the order separately.
        JsonList ids;
        for (const auto& [id, hit] : *resources.Find(HITS)->GetTable()) ids.emplace_back(id);
        resources.Set(ORDER, std::move(ids));
    }

    const JsonValue* objectId = resources.Find(ServerObjectDocument::OBJECT_ID);
    if (objectId && objectId->IsString()) {
        // A copy, because the edits below change the table that holds the original string.
        const std::string id = *objectId->GetString();
        if (!IsStandardKey(id) && id != ServerObjectDocument::OBJECT_ID) {
            if (JsonValue* entry = resources.Find(id)) {
                JsonValue hit = std::move(*entry);
                resources.Remove(id);
                resources.Find(HITS)->GetTable()->Set(id, std::move(hit));
            }
            JsonList& order = *resources.Find(ORDER)->GetList();
            // With {"object_id": "p1", "p1": {...}} the order becomes ["p1"]. The id joins the
            // order even when no member carries its object, and is not repeated when the server
            // already listed it.
            if (std::find(order.begin(), order.end(), JsonValue(id)) == order.end()) order.emplace_back(id);
        }
    }

    // Keys are gathered first because removing members while looping over the table would disturb
    // the loop. A leftover "object_id" string also moves to the helpers, where ReadHelpers passes
    // over it since it is not an object.
    std::vector<std::string> others;
    for (const auto& [key, value] : resources)
        if (!IsStandardKey(key)) others.push_back(key);
    for (const std::string& key : others) {
        JsonValue value = std::move(*resources.Find(key));
        resources.Remove(key);
        resources.Find(HELPER_OBJECTS)->GetTable()->Set(key, std::move(value));
    }
    return resources;
}

ResponseObjectHandler::ResponseObjectHandler(JsonValue resources, ServerCache& cache) : m_cache(&cache) {
    m_creationTime = cache.GetServerTime().GetServerAdjustedEpochTimeMills();
    JsonTable* table = resources.GetTable();
    if (!table) skid::Log::Warn("server answer: \"resources\" is not an object; the answer holds nothing");
    JsonTable normalised = NormaliseResources(table ? std::move(*table) : JsonTable{});

    if (const JsonValue* key = normalised.Find(CREATION_KEY); key && key->IsString())
        m_creationKey = *key->GetString();
    ReadHits(normalised);
    ReadHelpers(normalised);
    // Read last so that it wins: "creation_key": "old" with "extra_data": {"creation_key": "new"}
    // leaves "new".
    if (const JsonValue* extra = normalised.Find(EXTRA_DATA)) {
        if (const JsonValue* key = extra->Find(CREATION_KEY); key && key->IsString())
            m_creationKey = *key->GetString();
    }
}

// The ids are taken as given: a repeated hit id stays repeated in the order but counts once in the
// set, and an id the cache lacks still counts as a hit, though its lookup gives null until the
// cache gains it.
ResponseObjectHandler::ResponseObjectHandler(ServerCache& cache, std::vector<std::string> hitIds,
                                             std::vector<std::string> helperIds, int64_t creationTime)
    : m_cache(&cache), m_creationTime(creationTime), m_order(std::move(hitIds)) {
    m_hitObjectIDs.insert(m_order.begin(), m_order.end());
    for (std::string& id : helperIds)
        if (std::find(m_helperObjectIDs.begin(), m_helperObjectIDs.end(), id) == m_helperObjectIDs.end())
            m_helperObjectIDs.push_back(std::move(id));
    for (const auto* ids : {&m_order, &m_helperObjectIDs}) {
        for (const std::string& id : *ids)
            if (auto item = cache.GetObject(id)) m_cacheFallback[id] = std::move(*item);
    }
}

// Walks the order, not the hits, so a hit the order leaves out is never stored. An id without a
// usable object, such as "ghost" in ["p1", "ghost"], stays in m_order but not in m_hitObjectIDs.
void ResponseObjectHandler::ReadHits(JsonTable& resources) {
    JsonTable& hits = *resources.Find(HITS)->GetTable();
    for (const JsonValue& idValue : *resources.Find(ORDER)->GetList()) {
        const std::string* id = idValue.GetString();
        if (!id) {
            skid::Log::Warn("server answer: an \"order\" entry is not a string id; skipped");
            continue;
        }
        m_order.push_back(*id);
        // The object of a repeated id was moved out when it was first stored, so it must not be
        // read again.
        if (m_hitObjectIDs.count(*id) != 0) continue;
        JsonValue* object = hits.Find(*id);
        if (!object || !object->IsTable()) continue;
        if (StoreRecord(*id, std::move(*object))) m_hitObjectIDs.insert(*id);
    }
}

void ResponseObjectHandler::ReadHelpers(JsonTable& resources) {
    JsonTable& helpers = *resources.Find(HELPER_OBJECTS)->GetTable();
    for (size_t i = 0; i < helpers.Size(); ++i) {
        const std::string key = helpers.KeyAt(i);
        JsonValue& value = helpers.ValueAt(i);
        JsonTable* object = value.GetTable();
        if (!object) continue;
        // The type must be set before StoreRecord, which picks the class from it; the id makes the
        // record carry the key it is stored under.
        if (key == SETTINGS_HELPER) {
            object->Set(ServerObjectDocument::OBJECT_TYPE, SETTINGS_OBJECT_TYPE);
            object->Set(ServerObjectDocument::OBJECT_ID, SETTINGS_HELPER);
        }
        const bool known =
            std::find(m_helperObjectIDs.begin(), m_helperObjectIDs.end(), key) != m_helperObjectIDs.end();
        if (StoreRecord(key, std::move(value)) && !known) m_helperObjectIDs.push_back(key);
    }
}

bool ResponseObjectHandler::StoreRecord(const std::string& id, JsonValue object) {
    const std::string* type = object[ServerObjectDocument::OBJECT_TYPE].GetString();
    std::shared_ptr<ServerObjectDocument> record =
        type ? m_cache->GetFactory().CreateInstance(*type) : nullptr;
    if (!record) return false;
    record->ParseResponse(std::move(object), true);
    // SetObject returns the item the cache settled on, which may hold the older record when this
    // one is not newer. Remembering that item keeps the answer in line with the cache.
    m_cacheFallback[id] = m_cache->SetObject(id, std::move(record));
    return true;
}

// Populate works on the shared record, so a lookup by one answer also fills it for the others.
// m_cache is used without a null check because callers go through the id sets, which stay empty
// until a cache is attached.
std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::Lookup(const std::string& id) const {
    std::shared_ptr<ServerObjectDocument> record;
    if (auto item = m_cache->GetObject(id)) {
        record = std::move(item->objectData);
    } else if (const auto found = m_cacheFallback.find(id); found != m_cacheFallback.end()) {
        record = found->second.objectData;
    }
    if (record) record->Populate();
    return record;
}

std::optional<std::string> ResponseObjectHandler::GetObjectId() const {
    if (m_order.empty()) return std::nullopt;
    return m_order.front();
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetHit(const std::string& id) const {
    return m_hitObjectIDs.count(id) != 0 ? Lookup(id) : nullptr;
}

std::shared_ptr<ServerObjectDocument> ResponseObjectHandler::GetHelperObject(const std::string& id) const {
    const bool helper =
        std::find(m_helperObjectIDs.begin(), m_helperObjectIDs.end(), id) != m_helperObjectIDs.end();
    return helper ? Lookup(id) : nullptr;
}

void ResponseObjectHandler::SetWriteToDisk(bool writeToDisk) {
    m_writeToDisk = writeToDisk;
    SetObjectsAsImportant(writeToDisk);
}

void ResponseObjectHandler::SetObjectsAsImportant(bool important) {
    m_important = important;
    // m_cacheFallback holds its own copy of the item, so the flag is set in both places;
    // StuffCache would otherwise hand back a stale one.
    const auto mark = [this, important](const std::string& id) {
        m_cache->SetCacheItemImportant(id, important);
        if (const auto found = m_cacheFallback.find(id); found != m_cacheFallback.end())
            found->second.isImportant = important;
    };
    for (const std::string& id : m_hitObjectIDs) mark(id);
    for (const std::string& id : m_helperObjectIDs) mark(id);
}

void ResponseObjectHandler::RefreshFallbacks() {
    for (auto& [id, item] : m_cacheFallback)
        if (auto current = m_cache->GetObject(id)) item = std::move(*current);
}

ResponseObjectHandler::ResponseObjectHandler(Persisted persisted)
    : m_cache(nullptr),
      m_creationTime(persisted.creationTime),
      m_creationKey(std::move(persisted.creationKey)),
      m_order(std::move(persisted.order)),
      m_serializableHitObjectIDs(std::move(persisted.hitIds)),
      m_serializableHelperObjectIDs(std::move(persisted.helperIds)) {}

void ResponseObjectHandler::PrepareForSerialize() {
    // m_hitObjectIDs is a set, so the kept hit ids come out sorted and without repeats; the
    // answer's own sequence lives in m_order.
    m_serializableHitObjectIDs.assign(m_hitObjectIDs.begin(), m_hitObjectIDs.end());
    m_serializableHelperObjectIDs = m_helperObjectIDs;
    if (!m_cache) return;
    for (const auto* ids : {&m_serializableHitObjectIDs, &m_serializableHelperObjectIDs})
        for (const std::string& id : *ids)
            if (auto item = m_cache->GetObject(id)) item->objectData->SetWriteToDisk();
}

void ResponseObjectHandler::StuffCache() {
    if (!m_cache) return;
    for (auto& [id, item] : m_cacheFallback) {
        if (!item.objectData) continue;
        item.objectData->SetWriteToDisk();
        m_cache->SetCacheItem(id, item);
    }
}

// Call this once the cache has its records back: an id missing at this moment gets no remembered
// item. It stays in its id set all the same, and is found if the cache gains it later.
void ResponseObjectHandler::HandlePostDeserialize(ServerCache& cache) {
    m_cache = &cache;
    m_hitObjectIDs =
        std::set<std::string>(m_serializableHitObjectIDs.begin(), m_serializableHitObjectIDs.end());
    m_helperObjectIDs.clear();
    for (const std::string& id : m_serializableHelperObjectIDs)
        if (std::find(m_helperObjectIDs.begin(), m_helperObjectIDs.end(), id) == m_helperObjectIDs.end())
            m_helperObjectIDs.push_back(id);
    m_cacheFallback.clear();
    for (const auto* ids : {&m_serializableHitObjectIDs, &m_serializableHelperObjectIDs})
        for (const std::string& id : *ids)
            if (auto item = cache.GetObject(id)) m_cacheFallback[id] = std::move(*item);
}

ResponseObjectHandler::Persisted ResponseObjectHandler::GetPersisted() const {
    return {m_creationTime, m_creationKey, m_order, m_serializableHitObjectIDs,
            m_serializableHelperObjectIDs};
}

}  // namespace QNServer
