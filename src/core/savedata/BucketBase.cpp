#include "core/savedata/BucketBase.h"

#include "core/EmbededVersion.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Gzip.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"

namespace QNCore::SaveData {

bool BucketBase::AddKeys(KeyBucketMap& keyBucketDict) {
    for (const auto& key : OwnedKeys()) {
        auto [it, added] = keyBucketDict.emplace(key, this);
        if (!added) {
            skid::Log::Error("save key \"{}\" of bucket \"{}\" is already owned by bucket \"{}\"", key,
                             GetBucketKey(), it->second->GetBucketKey());
            return false;
        }
    }
    return true;
}

void BucketBase::Set(std::string key, JsonValue value) {
    m_data.Set(std::move(key), std::move(value));
    m_needsSaveToDisk = true;
}

std::optional<std::string> BucketBase::Encode(const JsonTable& table) {
    auto json = JsonSerializer::JsonEncode(JsonValue(table));
    if (!json) return std::nullopt;
    // The loader refuses a table larger than this; writing one would lose the bucket at next start.
    if (json->size() > MAX_TABLE_BYTES) return std::nullopt;
    JsonTable wrapper;
    wrapper.Set(KEY_VERSION, EmbededVersion::Version);
    wrapper.Set(KEY_COMPRESSED, true);
    wrapper.Set(KEY_DATA, skid::Base64Encode(skid::GzipCompress(*json)));
    return JsonSerializer::JsonEncode(JsonValue(std::move(wrapper)));
}

std::optional<JsonTable> BucketBase::Decode(std::string_view entry, std::string* problem) {
    auto fail = [&](std::string what) -> std::optional<JsonTable> {
        if (problem) *problem = std::move(what);
        return std::nullopt;
    };
    std::string error;
    auto outer = JsonSerializer::JsonDecode(entry, &error);
    if (!outer) return fail("not JSON: " + error);
    if (!outer->IsTable()) return fail("not a JSON object");
    const JsonValue* compressed = outer->Find(KEY_COMPRESSED);
    if (!compressed) return *outer->GetTable();
    if (!compressed->IsBool()) {
        // Another writer's spelling ("true", 1): reading the wrapper itself as the table would
        // lose every value in "data".
        const std::string* text = compressed->GetString();
        const bool truthy = (text && (*text == "true" || *text == "1")) || compressed->AsInt(0) == 1;
        skid::Log::Warn("save bucket: \"{}\" is not true or false; read as {}", KEY_COMPRESSED,
                        truthy ? "compressed" : "the plain layout");
        if (!truthy) return *outer->GetTable();
    } else if (!compressed->AsBool()) {
        return *outer->GetTable();
    }

    const JsonValue* data = outer->Find(KEY_DATA);
    if (!data || !data->IsString()) return fail("no \"data\" text");
    auto gzip = skid::Base64Decode(*data->GetString());
    if (!gzip) return fail("\"data\" is not Base64");
    auto json = skid::GzipDecompress(*gzip, MAX_TABLE_BYTES);
    if (!json) return fail("\"data\" is not a gzip stream (or inflates past the limit)");
    auto table = JsonSerializer::JsonDecode(*json, &error);
    if (!table) return fail("the table is not JSON: " + error);
    if (!table->IsTable()) return fail("the table is not a JSON object");
    return *table->GetTable();
}

std::string BucketBase::BackupKey(const std::string& bucketKey, int n) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "_" plus a temporary in release builds.
    std::string key = bucketKey + BACKUP_SUFFIX;
    if (n > 1) {
        key += '_';
        key += std::to_string(n);
    }
    return key;
}

namespace {
// The entry that holds `entry`: one already holding it (the same text is met at every start until
// the bucket is written again), else the first free one, else the last.
std::string KeepBackup(skid::PreferenceStore& store, const std::string& bucketKey, const std::string& entry) {
    for (int n = 1; n <= BucketBase::MAX_BACKUPS; ++n) {
        const std::string backup = BucketBase::BackupKey(bucketKey, n);
        if (!store.HasKey(backup) || n == BucketBase::MAX_BACKUPS) {
            store.SetString(backup, entry);
            return backup;
        }
        if (store.GetString(backup) == entry) return backup;
    }
    return {};
}
}  // namespace

void BucketBase::LoadFromDisk(skid::PreferenceStore& store) {
    m_data.Clear();
    m_needsSaveToDisk = false;
    const std::string key = GetBucketKey();
    std::string entry = store.GetString(key);
    if (!entry.empty()) {
        std::string problem;
        if (auto table = Decode(entry, &problem)) {
            m_data = std::move(*table);
        } else {
            // Keep what was there: the bucket starts empty, and the unreadable text stays both
            // under its own entry (until this bucket is next written) and under the backup entry.
            const std::string backup = KeepBackup(store, key, entry);
            skid::Log::Error("save bucket \"{}\" cannot be read ({}); kept as \"{}\" and started empty", key,
                             problem, backup);
        }
    }
    ProcessDataFromDisk();
}

bool BucketBase::SaveToDisk(skid::PreferenceStore& store) {
    if (!m_needsSaveToDisk) return true;
    auto encoded = Encode(m_data);
    if (!encoded) {
        skid::Log::Error("save bucket \"{}\" could not be encoded; its stored entry is unchanged",
                         GetBucketKey());
        return false;
    }
    store.SetString(GetBucketKey(), *encoded);
    m_needsSaveToDisk = false;
    return true;
}

}  // namespace QNCore::SaveData
