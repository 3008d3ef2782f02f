#pragma once

#include <cstdint>
#include <string_view>

namespace skid {
class PreferenceStore;
}

namespace QNCore::SaveData {

// Values kept directly in the preference store, outside the buckets.
class PreferenceStoreExtension {
public:
    // Stored as decimal text.
    static void SetLong(skid::PreferenceStore& store, std::string_view key, int64_t value);
    // The default for a missing or empty entry; an entry that does not parse reads as 0.
    static int64_t GetLong(const skid::PreferenceStore& store, std::string_view key, int64_t defaultValue);
    static void SetBool(skid::PreferenceStore& store, std::string_view key, bool value);
    static bool GetBool(const skid::PreferenceStore& store, std::string_view key, bool defaultValue);
};

}  // namespace QNCore::SaveData
