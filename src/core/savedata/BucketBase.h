#pragma once

#include "core/json/JsonValue.h"

#include <map>
#include <string>
#include <vector>

namespace skid {
class PreferenceStore;
}

namespace QNCore::SaveData {

class BucketBase;
using KeyBucketMap = std::map<std::string, BucketBase*, std::less<>>;

// A group of save values stored as one compressed string entry of the preference store:
//   {"version": "<build>", "compressed": true, "data": "<Base64 of the gzip of the table's JSON>"}
// An entry without "compressed" (or with it false) is the older layout: the table itself.
class BucketBase {
public:
    static constexpr const char* KEY_VERSION = "version";
    static constexpr const char* KEY_DATA = "data";
    static constexpr const char* KEY_COMPRESSED = "compressed";
    // Where an entry that cannot be read is kept, so the player's data is never silently replaced.
    // A later unreadable text goes to "<key>_unreadable_backup_2" and so on up to MAX_BACKUPS; beyond
    // that the newest replaces the last, so the earliest stay.
    static constexpr const char* BACKUP_SUFFIX = "_unreadable_backup";
    static constexpr int MAX_BACKUPS = 5;
    // The entry of the n-th backup (from 1) of the bucket stored under `bucketKey`.
    static std::string BackupKey(const std::string& bucketKey, int n);
    // Largest table a bucket may inflate to (bytes of JSON).
    static constexpr size_t MAX_TABLE_BYTES = 16 * 1024 * 1024;

    virtual ~BucketBase() = default;

    // Registers every value key the bucket owns. False when one is already registered elsewhere.
    virtual bool AddKeys(KeyBucketMap& keyBucketDict);
    virtual void RemoveAnyOldKeys() {}
    virtual void TransferAnyKeysToAnotherBucket() {}
    virtual std::string GetBucketKey() const = 0;
    virtual void ProcessDataFromDisk() {}

    // The value keys this bucket owns (prefix keys are registered bare).
    virtual std::vector<std::string> OwnedKeys() const = 0;

    void LoadFromDisk(skid::PreferenceStore& store);
    // Writes the entry when the bucket changed. False when it could not be encoded: the flag and
    // the old stored entry then stay as they were.
    bool SaveToDisk(skid::PreferenceStore& store);

    const JsonTable& Data() const { return m_data; }
    // A write: marks the bucket as needing a save.
    void Set(std::string key, JsonValue value);
    bool NeedsSaveToDisk() const { return m_needsSaveToDisk; }

    // The stored text for a table (exposed for tests and tools), or none when it cannot be encoded
    // or would be too large to load again.
    static std::optional<std::string> Encode(const JsonTable& table);
    // The table in a stored entry, or none when the entry cannot be read.
    static std::optional<JsonTable> Decode(std::string_view entry, std::string* problem = nullptr);

private:
    JsonTable m_data;
    bool m_needsSaveToDisk = false;
};

// A bucket defined by its entry name and its list of keys.
class KeyListBucket : public BucketBase {
public:
    KeyListBucket(std::string bucketKey, std::vector<std::string> keys)
        : m_bucketKey(std::move(bucketKey)), m_keys(std::move(keys)) {}
    std::string GetBucketKey() const override { return m_bucketKey; }
    std::vector<std::string> OwnedKeys() const override { return m_keys; }

private:
    std::string m_bucketKey;
    std::vector<std::string> m_keys;
};

}  // namespace QNCore::SaveData
