/*
 * Routes typed reads and writes of save values to the bucket that owns the key, and writes changed
 * buckets to the preference store. Initialise comes first: it builds the buckets, maps their keys
 * and loads their data; while the key map is empty, getters return their defaults and writes are
 * dropped. Getters look the entry up through Owner and Stored and convert values of another type
 * where they can. Setters go through Write, which changes a bucket in memory only, so nothing is
 * durable until Save has run.
 */
#include "core/savedata/SaveDataManager.h"

#include "core/savedata/FrameworkBuckets.h"
#include "core/utils/NumberText.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace QNCore::SaveData {

using Utils::ParseFloat;
using Utils::ParseLong;

SaveDataManager::SaveDataManager(skid::PreferenceStore& store) : m_store(store) {}

SaveDataManager::~SaveDataManager() = default;

bool SaveDataManager::Initialise(IDelegate* del) {
    m_delegate = del;
    // The two maps hold raw pointers to buckets that m_buckets owns, so all three are emptied
    // together. Running this again discards bucket changes not yet saved.
    m_buckets.clear();
    m_storageKeyBucketDict.clear();
    m_keyBucketDict.clear();
    m_initialised = false;

    CreateBuckets();
    for (const auto& bucket : m_buckets) {
        if (!bucket->AddKeys(m_keyBucketDict)) {
            skid::Log::Error("save data: a key is registered twice; the store will not start");
            // Without this, keys registered before the clash would still lead to buckets that were
            // never loaded.
            m_keyBucketDict.clear();
            return false;
        }
    }
    // Separate passes, in this order: a transfer may need another bucket's data, so all are loaded
    // first, and old keys are removed only after every transfer has had its chance to read them.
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
        // Added after the framework's buckets and without the right to replace: a project bucket
        // whose entry name is "Audio" is discarded by AddBucket and its keys are never registered.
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
        // The raw pointer is taken before the move on the next line leaves `bucket` null.
        m_storageKeyBucketDict.emplace(bucketKey, bucket.get());
        m_buckets.push_back(std::move(bucket));
        return;
    }
    if (!allowReplaceBucket) return;
    // The old bucket is found through existing->second, so it must be erased before that pointer
    // is overwritten. m_keyBucketDict is not updated here, so a replacement has to happen before
    // Initialise registers the keys.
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

// Ownership is looked up by the bare key, the value by the entry name that includes the sub-key.
// Null means either no owner or no such entry, which is why callers that treat the two differently
// ask Owner first. The pointer leads into the bucket's table: use it before the next write.
const JsonValue* SaveDataManager::Stored(std::string_view key, const SubKey& subKey) const {
    BucketBase* bucket = Owner(key);
    return bucket ? bucket->Data().Find(subKey.EntryName(key)) : nullptr;
}

namespace {
constexpr double TWO_POW_63 = 9223372036854775808.0;

int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The whole part of a finite number, held at the 64-bit range's ends; none for NaN.
std::optional<int64_t> WholePart(double value) {
    if (std::isnan(value)) return std::nullopt;
    const double whole = std::trunc(value);
    // The bounds are checked first because casting an out-of-range double to an integer is
    // undefined. 2^63 is one past INT64_MAX, hence >=, while -2^63 is INT64_MIN itself and may be
    // cast. 2.9 gives 2 and -2.9 gives -2.
    if (whole >= TWO_POW_63) return INT64_MAX;
    if (whole < -TWO_POW_63) return INT64_MIN;
    return static_cast<int64_t>(whole);
}

// Decimal digits with an optional sign that did not fit 64 bits: the range's end of that sign.
std::optional<int64_t> BeyondRange(std::string_view text) {
    // Call this only after ParseLong has failed: the size is not checked, so "12" would also give
    // INT64_MAX. "-99999999999999999999" gives INT64_MIN; "12a" and a lone "-" give none.
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return negative ? INT64_MIN : INT64_MAX;
}
}  // namespace

void SaveDataManager::NoteCoerced(std::string_view key, const SubKey& subKey, std::string_view what,
                                  int64_t readAs) const {
    std::string entry = subKey.EntryName(key);
    // The insert fails for a name already in the set, so an entry that is read repeatedly is
    // logged once.
    if (!m_coercedEntries.insert(entry).second) return;
    skid::Log::Warn("save data: \"{}\" {}; reading {}", entry, what, readAs);
}

int32_t SaveDataManager::GetInt(std::string_view key, const SubKey& subKey, int32_t defaultValue) const {
    if (!Owner(key)) return defaultValue;
    if (const JsonValue* value = Stored(key, subKey)) {
        // A value of another shape (edited by hand, or by an older build) reads as the nearest
        // whole number it holds, so a level index of 2.5 or "3" does not make a new player.
        if (value->IsInt()) return value->AsInt(defaultValue);
        // The default stands unless a branch below finds a number: 5000000000 reads as 2147483647,
        // 2.5 as 2, "3" as 3, and "abc" stays at the default.
        int32_t readAs = defaultValue;
        const char* what = "is not a number";
        if (value->IsInt64()) {
            readAs = ClampToInt(value->AsInt64());
            what = "is beyond the 32-bit range";
        } else if (value->IsNumber()) {
            if (auto whole = WholePart(value->AsDouble())) readAs = ClampToInt(*whole);
            what = "is not a whole number";
        } else if (const std::string* text = value->GetString()) {
            if (auto parsed = ParseLong(*text)) {
                readAs = ClampToInt(*parsed);
                what = "is saved as text";
            } else if (auto beyond = BeyondRange(*text)) {
                readAs = ClampToInt(*beyond);
                what = "is saved as text beyond the 64-bit range";
            }
        }
        NoteCoerced(key, subKey, what, readAs);
        return readAs;
    }
    // The key is owned but its bucket has no such entry: look for a value kept directly in the
    // preference store under the bare key.
    return m_store.GetInt(key, defaultValue);
}

bool SaveDataManager::GetBool(std::string_view key, const SubKey& subKey, bool defaultValue) const {
    // Takes over GetInt's conversions, so 1.5 and "1" read as true, while 2 reads as false.
    return GetInt(key, subKey, defaultValue ? 1 : 0) == 1;
}

float SaveDataManager::GetFloat(std::string_view key, const SubKey& subKey, float defaultValue) const {
    if (!Owner(key)) return defaultValue;
    if (const JsonValue* value = Stored(key, subKey)) {
        // A number too large for a float, such as 1e300, gives the default.
        if (value->IsNumber()) return value->AsFloat(defaultValue);
        if (const std::string* text = value->GetString()) return ParseFloat(*text).value_or(defaultValue);
        return defaultValue;
    }
    return m_store.GetFloat(key, defaultValue);
}

int64_t SaveDataManager::GetLong(std::string_view key, const SubKey& subKey, int64_t defaultValue) const {
    // Unlike the other getters, this one does not turn to the preference store when the bucket has
    // no entry.
    const JsonValue* value = Owner(key) ? Stored(key, subKey) : nullptr;
    if (!value) return defaultValue;
    if (const std::string* text = value->GetString()) {
        if (auto parsed = ParseLong(*text)) return *parsed;
        // A stored long that does not parse reads as 0, not as the default; digits past the range
        // hold at its end.
        const int64_t readAs = BeyondRange(*text).value_or(0);
        // BeyondRange yields only an end of the range or none, so 0 here can only mean the text
        // was not plain digits.
        NoteCoerced(key, subKey, readAs == 0 ? "is not a number" : "is beyond the 64-bit range", readAs);
        return readAs;
    }
    // Saved as a number by hand or by another writer: its whole value, not the default.
    int64_t readAs = defaultValue;
    // Integers skip the double, which would turn 9007199254740993 into 9007199254740992.
    if (value->IsInteger())
        readAs = value->AsInt64();
    else if (value->IsNumber())
        readAs = WholePart(value->AsDouble()).value_or(defaultValue);
    NoteCoerced(key, subKey, value->IsNumber() ? "is saved as a number, not as text" : "is not a number",
                readAs);
    return readAs;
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
    // This also marks the bucket as changed, without which SaveToDisk would skip it.
    bucket->Set(subKey.EntryName(key), std::move(value));
}

void SaveDataManager::SetInt(std::string_view key, const SubKey& subKey, int32_t value) {
    Write(key, subKey, JsonValue(value));
}

void SaveDataManager::SetBool(std::string_view key, const SubKey& subKey, bool value) {
    Write(key, subKey, JsonValue(value ? 1 : 0));
}

void SaveDataManager::SetFloat(std::string_view key, const SubKey& subKey, float value) {
    // JSON has no form for NaN or infinity, and one value that fails to encode keeps the whole
    // bucket from being written.
    if (!std::isfinite(value)) {
        skid::Log::Error("save data: \"{}{}\" refused a non-finite float; the old value stays", key,
                         subKey.Value());
        return;
    }
    Write(key, subKey, JsonValue(value));
}

void SaveDataManager::SetLong(std::string_view key, const SubKey& subKey, int64_t value) {
    // Text is the form GetLong expects; a number would be read too, but noted in the log as
    // coerced.
    Write(key, subKey, JsonValue(std::to_string(value)));
}

void SaveDataManager::SetString(std::string_view key, const SubKey& subKey, std::string_view value) {
    Write(key, subKey, JsonValue(value));
}

// A collection is saved as JSON text inside a string entry. A missing or empty entry gives none
// quietly; text that is not a JSON object gives none with a warning.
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
    // Encoded before anything is stored, so a failure leaves the previous text in place.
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
    // &= still makes the call after an earlier failure, so one bucket that cannot be encoded does
    // not stop the others.
    for (const auto& bucket : m_buckets) allWritten &= bucket->SaveToDisk(m_store);
    return allWritten;
}

bool SaveDataManager::Save() {
    // A store that never started holds no buckets: nothing the game wrote can be saved.
    if (!m_initialised) return false;
    bool written = SaveToDisk();
    // Raised before the flush, so what a handler puts straight into the preference store is
    // flushed too. The buckets are already encoded by now: a value set through this class here
    // waits for the next Save.
    if (written) SaveWriting.Raise(*this);
    // Flushed even when a bucket failed, so that the ones that were written still reach storage.
    bool flushed = m_store.Flush();
    if (written && flushed) SaveDurable.Raise(*this);
    return written && flushed;
}

}  // namespace QNCore::SaveData
