#pragma once

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"
#include "core/savedata/BucketBase.h"
#include "core/savedata/SubKey.h"
#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skid {
class PreferenceStore;
}

namespace QNCore::SaveData {

// The player's persistent state: typed values addressed by a registered key (plus an optional
// sub-key appended to it), each key owned by one bucket. Reads and writes touch memory only; the
// preference store sees the dirty buckets at SaveToDisk and the disk at Save. Main thread only.
class SaveDataManager {
public:
    // The project's own buckets, appended after the framework's.
    class IDelegate {
    public:
        virtual ~IDelegate() = default;
        virtual void CreateProjectBuckets(std::vector<std::unique_ptr<BucketBase>>& bucketsToAdd) = 0;
    };

    // The members of the stored list and dictionary holders.
    static constexpr const char* LIST_MEMBER = "savedList";
    static constexpr const char* DICTIONARY_KEYS = "key";
    static constexpr const char* DICTIONARY_VALUES = "value";

    // Save() around its flush: Writing just before the preference store is flushed (every bucket
    // written into it), Durable once the flush returned, so the values then in memory are the ones
    // a kill can no longer take away. Watchers (the game's save report) read the store they are
    // handed.
    static inline skid::Event<const SaveDataManager&> SaveWriting;
    static inline skid::Event<const SaveDataManager&> SaveDurable;
    static void ClearSaveEvents() {
        SaveWriting.Clear();
        SaveDurable.Clear();
    }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("SaveDataManager", &ClearSaveEvents);

    explicit SaveDataManager(skid::PreferenceStore& store);
    virtual ~SaveDataManager();
    SaveDataManager(const SaveDataManager&) = delete;
    SaveDataManager& operator=(const SaveDataManager&) = delete;

    // Builds every bucket and loads them. False (and nothing loaded) when two buckets claim one key:
    // a build like that must not start.
    bool Initialise(IDelegate* del);
    bool IsInitialised() const { return m_initialised; }

    virtual bool WantsServerTransfer() const { return false; }

    int32_t GetInt(std::string_view key, const SubKey& subKey, int32_t defaultValue) const;
    bool GetBool(std::string_view key, const SubKey& subKey, bool defaultValue) const;
    float GetFloat(std::string_view key, const SubKey& subKey, float defaultValue) const;
    int64_t GetLong(std::string_view key, const SubKey& subKey, int64_t defaultValue) const;
    std::string GetString(std::string_view key, const SubKey& subKey, std::string_view defaultValue) const;

    void SetInt(std::string_view key, const SubKey& subKey, int32_t value);
    void SetBool(std::string_view key, const SubKey& subKey, bool value);
    // A non-finite value is refused (the old one stays), so a bucket can always be written.
    void SetFloat(std::string_view key, const SubKey& subKey, float value);
    void SetLong(std::string_view key, const SubKey& subKey, int64_t value);
    void SetString(std::string_view key, const SubKey& subKey, std::string_view value);

    // Element types: int32_t, float, bool, std::string (64-bit values belong in SetLong, as text).
    template <typename T>
    std::vector<T> GetList(std::string_view key, const SubKey& subKey) const;
    template <typename T>
    void SetList(std::string_view key, const SubKey& subKey, const std::vector<T>& list);
    template <typename K, typename V>
    std::map<K, V> GetDictionary(std::string_view key, const SubKey& subKey) const;
    template <typename K, typename V>
    void SetDictionary(std::string_view key, const SubKey& subKey, const std::map<K, V>& dictionary);

    // Writes every bucket that changed into the preference store (no flush). False when one could
    // not be written; it stays marked for the next save.
    bool SaveToDisk();
    // SaveToDisk, then the preference store's flush. True only when everything reached the disk;
    // always false before a successful Initialise.
    bool Save();

    // Used while initialising: ignored when a bucket with the same entry name exists, unless
    // replacing is allowed.
    void AddBucket(std::unique_ptr<BucketBase> bucket, bool allowReplaceBucket);

    const std::vector<std::unique_ptr<BucketBase>>& Buckets() const { return m_buckets; }
    BucketBase* FindBucket(std::string_view bucketKey) const;

protected:
    virtual void CreateBuckets();
    virtual void TransferAnyDataBetweenBuckets();

private:
    BucketBase* Owner(std::string_view key) const;
    // One log line per entry and run for a stored value read as another than it holds.
    void NoteCoerced(std::string_view key, const SubKey& subKey, std::string_view what, int64_t readAs) const;
    // The bucket's value for the entry, or none.
    const JsonValue* Stored(std::string_view key, const SubKey& subKey) const;
    void Write(std::string_view key, const SubKey& subKey, JsonValue value);
    // The list or dictionary holder's text, decoded; none when missing, empty or unreadable.
    std::optional<JsonValue> ReadHolder(std::string_view key, const SubKey& subKey) const;
    void WriteHolder(std::string_view key, const SubKey& subKey, JsonValue holder);

    template <typename T>
    static T FromJson(const JsonValue& value);

    skid::PreferenceStore& m_store;
    IDelegate* m_delegate = nullptr;
    std::vector<std::unique_ptr<BucketBase>> m_buckets;
    std::map<std::string, BucketBase*, std::less<>> m_storageKeyBucketDict;
    KeyBucketMap m_keyBucketDict;
    bool m_initialised = false;
    mutable std::set<std::string, std::less<>> m_coercedEntries;
};

template <typename T>
T SaveDataManager::FromJson(const JsonValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value.AsString();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.AsBool(false);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return value.AsInt(0);
    } else if constexpr (std::is_same_v<T, float>) {
        return value.AsFloat(0.0f);
    } else {
        static_assert(sizeof(T) == 0, "save lists hold int32_t, float, bool or std::string");
    }
}

template <typename T>
std::vector<T> SaveDataManager::GetList(std::string_view key, const SubKey& subKey) const {
    std::vector<T> list;
    auto holder = ReadHolder(key, subKey);
    if (!holder) return list;
    const JsonList* items = (*holder)[LIST_MEMBER].GetList();
    if (!items) return list;
    list.reserve(items->size());
    for (const auto& item : *items) list.push_back(FromJson<T>(item));
    return list;
}

template <typename T>
void SaveDataManager::SetList(std::string_view key, const SubKey& subKey, const std::vector<T>& list) {
    JsonList items;
    items.reserve(list.size());
    for (const auto& item : list) items.emplace_back(static_cast<T>(item));
    JsonTable holder;
    holder.Set(LIST_MEMBER, JsonValue(std::move(items)));
    WriteHolder(key, subKey, JsonValue(std::move(holder)));
}

template <typename K, typename V>
std::map<K, V> SaveDataManager::GetDictionary(std::string_view key, const SubKey& subKey) const {
    std::map<K, V> dictionary;
    auto holder = ReadHolder(key, subKey);
    if (!holder) return dictionary;
    const JsonList* keys = (*holder)[DICTIONARY_KEYS].GetList();
    const JsonList* values = (*holder)[DICTIONARY_VALUES].GetList();
    if (!keys || !values) return dictionary;
    // Unequal arrays give the pairs both have; a repeated key keeps its first value.
    size_t pairs = std::min(keys->size(), values->size());
    for (size_t i = 0; i < pairs; ++i) dictionary.emplace(FromJson<K>((*keys)[i]), FromJson<V>((*values)[i]));
    return dictionary;
}

template <typename K, typename V>
void SaveDataManager::SetDictionary(std::string_view key, const SubKey& subKey,
                                    const std::map<K, V>& dictionary) {
    JsonList keys;
    JsonList values;
    for (const auto& [k, v] : dictionary) {
        keys.emplace_back(static_cast<K>(k));
        values.emplace_back(static_cast<V>(v));
    }
    JsonTable holder;
    holder.Set(DICTIONARY_KEYS, JsonValue(std::move(keys)));
    holder.Set(DICTIONARY_VALUES, JsonValue(std::move(values)));
    WriteHolder(key, subKey, JsonValue(std::move(holder)));
}

}  // namespace QNCore::SaveData
