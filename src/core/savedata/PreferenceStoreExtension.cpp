/*
 * Keeps 64-bit integers as text and booleans as the ints 1 and 0 in the preference store, with
 * getters that read back what the setters write.
 */
#include "core/savedata/PreferenceStoreExtension.h"

#include "core/utils/NumberText.h"
#include "platform/storage/PreferenceStore.h"

#include <string>

namespace QNCore::SaveData {

void PreferenceStoreExtension::SetLong(skid::PreferenceStore& store, std::string_view key, int64_t value) {
    store.SetString(key, std::to_string(value));
}

int64_t PreferenceStoreExtension::GetLong(const skid::PreferenceStore& store, std::string_view key,
                                          int64_t defaultValue) {
    std::string text = store.GetString(key);
    if (text.empty()) return defaultValue;
    return Utils::ParseLong(text).value_or(0);
}

void PreferenceStoreExtension::SetBool(skid::PreferenceStore& store, std::string_view key, bool value) {
    store.SetInt(key, value ? 1 : 0);
}

bool PreferenceStoreExtension::GetBool(const skid::PreferenceStore& store, std::string_view key,
                                       bool defaultValue) {
    // The default is passed in the stored form, so a missing entry returns it; a stored 2 reads as
    // false.
    return store.GetInt(key, defaultValue ? 1 : 0) == 1;
}

}  // namespace QNCore::SaveData
