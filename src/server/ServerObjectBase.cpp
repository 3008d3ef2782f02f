/*
 * Moves data between JSON tables and record fields, with the mapping table of the concrete class
 * supplying the keys and the read and write functions. ParseResponse keeps the JSON and either
 * reads it at once or leaves the bulk to Populate. GenerateHashTable and the base
 * GetCacheDependecies call Populate first, so they work on deferred records too.
 */
#include "server/ServerObjectBase.h"

#include <algorithm>

namespace QNServer {

using QNCore::JsonTable;
using QNCore::JsonValue;

bool ServerObjectMappings::Contains(std::string_view serverKey) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [serverKey](const Entry& entry) { return entry.serverKey == serverKey; });
}

bool ServerObjectBase::IsNewer(const ServerObjectBase* /*cacheData*/) const {
    return true;
}

void ServerObjectBase::Initialise(const std::string& /*objectID*/) {}

void ServerObjectBase::ParseResponePartial(const JsonTable& /*table*/, bool /*initEmptyArrays*/) {}

std::optional<std::string> ServerObjectBase::GetObjectID() const {
    return std::nullopt;
}

std::vector<std::string> ServerObjectBase::GetCacheDependecies() {
    Populate();
    return {};
}

void ServerObjectBase::ParseResponse(JsonValue responseData, bool populateNow) {
    m_responseData = std::move(responseData);
    // Cleared even on a record that was read before, otherwise Populate would skip the new data.
    m_populated = false;
    if (populateNow) {
        Populate();
        return;
    }
    if (const JsonTable* table = m_responseData.GetTable()) ParseResponePartial(*table, false);
}

void ServerObjectBase::Populate() {
    // Only ReadFields sets the flag, so while the kept value is not a table, later calls look
    // again.
    if (m_populated) return;
    if (const JsonTable* table = m_responseData.GetTable()) ReadFields(*table);
}

void ServerObjectBase::ReadFields(const JsonTable& table, const ReadOptions& options) {
    for (const ServerObjectMappings::Entry& entry : GetMappings().Entries()) {
        const JsonValue* value = table.Find(entry.serverKey);
        if (!value || value->IsNull()) continue;
        entry.read(*this, *value, options);
    }
    m_populated = true;
}

// Leaves m_populated alone, so a partial read does not stop Populate from reading the whole table
// later.
void ServerObjectBase::ReadKeys(const JsonTable& table, const ReadOptions& options,
                                const std::vector<std::string_view>& keys) {
    for (const ServerObjectMappings::Entry& entry : GetMappings().Entries()) {
        if (std::find(keys.begin(), keys.end(), entry.serverKey) == keys.end()) continue;
        const JsonValue* value = table.Find(entry.serverKey);
        if (!value || value->IsNull()) continue;
        entry.read(*this, *value, options);
    }
}

namespace {
// A count rather than a flag, so scopes can nest: with two alive, ending the inner one leaves 1
// and Active stays true.
thread_local int t_keepAbsentFields = 0;
}  // namespace

KeepAbsentFields::KeepAbsentFields() {
    ++t_keepAbsentFields;
}

KeepAbsentFields::~KeepAbsentFields() {
    --t_keepAbsentFields;
}

bool KeepAbsentFields::Active() {
    return t_keepAbsentFields > 0;
}

JsonTable ServerObjectBase::GenerateHashTable(bool onlyUploadableFields) {
    Populate();
    JsonTable table;
    for (const ServerObjectMappings::Entry& entry : GetMappings().Entries()) {
        if (onlyUploadableFields && !entry.uploadable) continue;
        table.Set(entry.serverKey, entry.write(*this, onlyUploadableFields));
    }
    return table;
}

}  // namespace QNServer
