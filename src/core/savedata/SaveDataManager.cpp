#include "core/savedata/SaveDataManager.h"

#include "core/savedata/FrameworkBuckets.h"
#include "core/utils/NumberText.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"

#include <cmath>

namespace QNCore::SaveData {

using Utils::ParseFloat;
using Utils::ParseLong;

SaveDataManager::SaveDataManager(skid::PreferenceStore& store) : m_store(store) {}

SaveDataManager::~SaveDataManager() = default;

bool SaveDataManager::Initialise(IDelegate* del) {
    m_delegate = del;
    m_buckets.clear();
    m_storageKeyBucketDict.clear();
    m_keyBucketDict.clear();
    m_initialised = false;

    CreateBuckets();
    for (const auto& bucket : m_buckets) {
        if (!bucket->AddKeys(m_keyBucketDict)) {
            skid::Log::Error("save data: a key is registered twice; the store will not start");
            m_keyBucketDict.clear();
            return false;
        }
    }
    for (const auto& bucket : m_buckets) bucket->LoadFromDisk(m_store);
    TransferAnyDataBetweenBuckets();
    for (const auto& bucket : m_buckets) bucket->RemoveAnyOldKeys();
    m_initialised = true;
    return true;
}

void SaveDataManager::CreateBuckets() {
    AddBucket(std::make_unique<BucketDevice>(), false);
    AddBucket(std::make_unique<BucketUseStats>(), false);
    AddBucket(std::make_unique<BucketAds>(), false);
    AddBucket(std::make_unique<BucketGDPR>(), false);
    AddBucket(std::make_unique<BucketProducts>(), false);
    AddBucket(std::make_unique<BucketAudio>(), false);
    AddBucket(std::make_unique<BucketRating>(), false);
    AddBucket(std::make_unique<BucketHaptic>(), false);
    AddBucket(std::make_unique<BucketClientAB>(), false);
    if (m_delegate) {
        std::vector<std::unique_ptr<BucketBase>> project;
        m_delegate->CreateProjectBuckets(project);
        for (auto& bucket : project) AddBucket(std::move(bucket), false);
    }
}

void SaveDataManager::TransferAnyDataBetweenBuckets() {
    for (const auto& bucket : m_buckets) bucket->TransferAnyKeysToAnotherBucket();
}

void SaveDataManager::AddBucket(std::unique_ptr<BucketBase> bucket, bool allowReplaceBucket) {
    if (!bucket) return;
    std::string bucketKey = bucket->GetBucketKey();
    auto existing = m_storageKeyBucketDict.find(bucketKey);
    if (existing == m_storageKeyBucketDict.end()) {
        m_storageKeyBucketDict.emplace(bucketKey, bucket.get());
        m_buckets.push_back(std::move(bucket));
        return;
    }
    if (!allowReplaceBucket) return;
    std::erase_if(m_buckets, [&](const auto& b) { return b.get() == existing->second; });
    existing->second = bucket.get();
    m_buckets.push_back(std::move(bucket));
}

BucketBase* SaveDataManager::FindBucket(std::string_view bucketKey) const {
    auto it = m_storageKeyBucketDict.find(bucketKey);
    return it == m_storageKeyBucketDict.end() ? nullptr : it->second;
}

BucketBase* SaveDataManager::Owner(std::string_view key) const {
    auto it = m_keyBucketDict.find(key);
    return it == m_keyBucketDict.end() ? nullptr : it->second;
}

const JsonValue* SaveDataManager::Stored(std::string_view key, const SubKey& subKey) const {
    BucketBase* bucket = Owner(key);
    return bucket ? bucket->Data().Find(subKey.EntryName(key)) : nullptr;
}

int32_t SaveDataManager::GetInt(std::string_view key, const SubKey& subKey, int32_t defaultValue) const {
    if (!Owner(key)) return defaultValue;
    if (const JsonValue* value = Stored(key, subKey))
        return value->IsInteger() ? value->AsInt(defaultValue) : defaultValue;
    return m_store.GetInt(key, defaultValue);
}

bool SaveDataManager::GetBool(std::string_view key, const SubKey& subKey, bool defaultValue) const {
    return GetInt(key, subKey, defaultValue ? 1 : 0) == 1;
}

float SaveDataManager::GetFloat(std::string_view key, const SubKey& subKey, float defaultValue) const {
    if (!Owner(key)) return defaultValue;
    if (const JsonValue* value = Stored(key, subKey)) {
        if (value->IsNumber()) return value->AsFloat(defaultValue);
        if (const std::string* text = value->GetString()) return ParseFloat(*text).value_or(defaultValue);
        return defaultValue;
    }
    return m_store.GetFloat(key, defaultValue);
}

int64_t SaveDataManager::GetLong(std::string_view key, const SubKey& subKey, int64_t defaultValue) const {
    const JsonValue* value = Owner(key) ? Stored(key, subKey) : nullptr;
    if (!value) return defaultValue;
    const std::string* text = value->GetString();
    if (!text) return defaultValue;
    // A stored long that does not parse reads as 0, not as the default.
    return ParseLong(*text).value_or(0);
}

std::string SaveDataManager::GetString(std::string_view key, const SubKey& subKey,
                                       std::string_view defaultValue) const {
    if (!Owner(key)) return std::string(defaultValue);
    if (const JsonValue* value = Stored(key, subKey)) {
        const std::string* text = value->GetString();
        return text ? *text : std::string(defaultValue);
    }
    return m_store.GetString(key, defaultValue);
}

void SaveDataManager::Write(std::string_view key, const SubKey& subKey, JsonValue value) {
    BucketBase* bucket = Owner(key);
    if (!bucket) {
        skid::Log::Error("save data: \"{}\" belongs to no bucket; the write is dropped", key);
        return;
    }
    bucket->Set(subKey.EntryName(key), std::move(value));
}

void SaveDataManager::SetInt(std::string_view key, const SubKey& subKey, int32_t value) {
    Write(key, subKey, JsonValue(value));
}

void SaveDataManager::SetBool(std::string_view key, const SubKey& subKey, bool value) {
    Write(key, subKey, JsonValue(value ? 1 : 0));
}

void SaveDataManager::SetFloat(std::string_view key, const SubKey& subKey, float value) {
    if (!std::isfinite(value)) {
        skid::Log::Error("save data: \"{}{}\" refused a non-finite float; the old value stays", key,
                         subKey.Value());
        return;
    }
    Write(key, subKey, JsonValue(value));
}

void SaveDataManager::SetLong(std::string_view key, const SubKey& subKey, int64_t value) {
    Write(key, subKey, JsonValue(std::to_string(value)));
}

void SaveDataManager::SetString(std::string_view key, const SubKey& subKey, std::string_view value) {
    Write(key, subKey, JsonValue(value));
}

std::optional<JsonValue> SaveDataManager::ReadHolder(std::string_view key, const SubKey& subKey) const {
    std::string text = GetString(key, subKey, "");
    if (text.empty()) return std::nullopt;
    auto holder = JsonSerializer::JsonDecode(text);
    if (!holder || !holder->IsTable()) {
        skid::Log::Warn("save data: \"{}{}\" does not hold a readable collection; reading it as empty", key,
                        subKey.Value());
        return std::nullopt;
    }
    return holder;
}

void SaveDataManager::WriteHolder(std::string_view key, const SubKey& subKey, JsonValue holder) {
    auto text = JsonSerializer::JsonEncode(holder);
    if (!text) {
        skid::Log::Error("save data: \"{}{}\" holds a value that cannot be saved; the old value stays", key,
                         subKey.Value());
        return;
    }
    SetString(key, subKey, *text);
}

bool SaveDataManager::SaveToDisk() {
    bool allWritten = true;
    for (const auto& bucket : m_buckets) allWritten &= bucket->SaveToDisk(m_store);
    return allWritten;
}

bool SaveDataManager::Save() {
    // A store that never started holds no buckets: nothing the game wrote can be saved.
    if (!m_initialised) return false;
    bool written = SaveToDisk();
    if (written) SaveWriting.Raise(*this);
    bool flushed = m_store.Flush();
    if (written && flushed) SaveDurable.Raise(*this);
    return written && flushed;
}

}  // namespace QNCore::SaveData
