/*
 * Loads JSON language files on demand, keeps them by id and answers text and array lookups from
 * the current one. SetLanguage tries ids through TrySetLanguage, and ReadLanguageFile turns an id
 * into an asset path, decodes the file, has LocalisedLanguage::Parse check it and stores the
 * result in m_languages. m_currentLanguage points into that map, and no entry is ever erased, so
 * the pointer stays valid. Lookups need an earlier SetLanguage that found a file; until then they
 * answer as if every key were missing.
 */
#include "services/localisation/LocalisationManager.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <filesystem>

namespace QNLocalisation {

using QNCore::JsonDecodeOptions;
using QNCore::JsonSerializer;

namespace {
// The shipped copy of a text resource: "Configs/Localisation/X" is assets/localisation/X.json.
constexpr const char* ASSET_FOLDER = "localisation";
constexpr const char* ASSET_EXTENSION = ".json";
constexpr const char* NOT_JSON = "The text file is not in JSON format, ";
// characters of a rejected id shown in the log
constexpr size_t LOGGED_ID_LENGTH = 40;

// The ids passed here were refused or read from a file, so they can be of any length. The cut
// counts bytes and may split a multi-byte character.
std::string LoggedID(const std::string& id) {
    return id.substr(0, LOGGED_ID_LENGTH);
}
}  // namespace

// Only a reference to files is kept, so it must outlive the manager. Nothing is read yet.
LocalisationManager::LocalisationManager(const skid::Files& files, uint64_t randomSeed)
    : m_files(files), m_random(randomSeed) {}

// Sets the id only and loads no texts. The folder check merely logs, so a broken install still
// starts.
void LocalisationManager::Initialize() {
    m_currentLanguageID = DEFAULT_LANGUAGE_ID;
    // A missing file is a language the game lacks; a missing folder is a broken install.
    const std::filesystem::path folder = m_files.AssetsDirectory() / ASSET_FOLDER;
    // With an error_code, is_directory answers false on a failure instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        skid::Log::Error("localisation: no folder {}; every text reads as \"{}\"", folder.string(),
                         KEY_NOT_FOUND);
}

// Plain ASCII ranges leave out dots, slashes, digits and the bytes of accented letters, so an
// accepted id cannot lead out of the language folder. "pt_BR" passes; "pt-BR" and "../pt" do not.
bool LocalisationManager::IsValidLanguageID(std::string_view languageID) {
    if (languageID.empty() || languageID.size() > MAX_LANGUAGE_ID_LENGTH) return false;
    for (char c : languageID)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
    return true;
}

std::string LocalisationManager::ResourceName(const std::string& languageID) {
    return std::string(RESOURCE_FOLDER) + "/" + FILE_PREFIX + languageID;
}

// "Configs/Localisation/Localisation_pt" becomes "localisation/Localisation_pt.json". A name
// without the resource folder in front is used whole.
std::string LocalisationManager::AssetPathOfResource(const std::string& resourceName) {
    const std::string folder = std::string(RESOURCE_FOLDER) + "/";
    const std::string name =
        resourceName.starts_with(folder) ? resourceName.substr(folder.size()) : resourceName;
    return std::string(ASSET_FOLDER) + "/" + name + ASSET_EXTENSION;
}

void LocalisationManager::SetLanguage(const std::string& languageID) {
    // Empty means nothing found yet. Only a successful TrySetLanguage fills it again, and a valid
    // id is never empty, so the check further down can rely on it.
    m_currentLanguageID.clear();
    // The id comes from the device: only letters and "_" may go into a file name.
    if (!IsValidLanguageID(languageID)) {
        skid::Log::Warn("localisation: language code {:?} is not letters and '_'; it names no file",
                        LoggedID(languageID));
    } else if (TrySetLanguage(languageID)) {
    } else if (const size_t underscore = languageID.find('_', 1); underscore != std::string::npos) {
        // Goes straight to the part before the first underscore: "zh_Hant_TW" tries "zh", not
        // "zh_Hant". The search above starts at 1, so "_BR" has no base to try.
        TrySetLanguage(languageID.substr(0, languageID.find('_')));
    }
    if (m_currentLanguageID.empty()) {
        m_currentLanguageID = DEFAULT_LANGUAGE_ID;
        if (!DoLanguageExist(DEFAULT_LANGUAGE_ID)) ReadLanguageFile(DEFAULT_LANGUAGE_ID);
    }
    // If not even English could be loaded, the id reads "en" but the pointer keeps its earlier
    // value, which is null at the start.
    auto loaded = m_languages.find(m_currentLanguageID);
    if (loaded != m_languages.end()) m_currentLanguage = &loaded->second;
}

bool LocalisationManager::TrySetLanguage(const std::string& languageID) {
    if (!IsValidLanguageID(languageID)) return false;
    // ReadLanguageFile also returns false when the loaded version is already as new, so the second
    // test accepts that case. Reading first lets a newer file replace a loaded language on each
    // choice.
    if (ReadLanguageFile(languageID) || DoLanguageExist(languageID)) {
        m_currentLanguageID = languageID;
        return true;
    }
    return false;
}

bool LocalisationManager::ReadLanguageFile(const std::string& languageId) {
    if (!IsValidLanguageID(languageId)) {
        skid::Log::Warn("localisation: language id {:?} is not letters and '_'; no file read",
                        LoggedID(languageId));
        return false;
    }
    const std::string resource = ResourceName(languageId);
    const std::optional<std::string> text = m_files.ReadAsset(AssetPathOfResource(resource), MAX_FILE_BYTES);
    // Not logged, because SetLanguage normally probes for files that may not exist, such as
    // "pt_BR" where only "pt" is shipped.
    if (!text) return false;

    std::string error;
    JsonDecodeOptions options;
    options.maxDepth = MAX_FILE_DEPTH;
    options.maxInputBytes = MAX_FILE_BYTES;
    const std::optional<QNCore::JsonValue> document = JsonSerializer::JsonDecode(*text, options, &error);
    // Decoding and parsing share one error string, so well-formed JSON without a version is logged
    // behind the same NOT_JSON prefix, followed by the reason from Parse.
    std::optional<LocalisedLanguage> language;
    if (document) language = LocalisedLanguage::Parse(*document, &error);
    if (!language) {
        skid::Log::Error("{}{} ({})", NOT_JSON, error, resource);
        return false;
    }
    // A file must say the language its name says, or it would be filed under another id.
    if (language->ID() != languageId) {
        skid::Log::Error("localisation: {} says it is \"{}\"; ignored", resource, LoggedID(language->ID()));
        return false;
    }

    auto loaded = m_languages.find(languageId);
    if (loaded != m_languages.end()) {
        if (loaded->second.Version() >= language->Version()) return false;
        const bool wasCurrent = m_currentLanguage == &loaded->second;
        // Assigning into the existing map entry keeps its address, so the current language shows
        // the new texts at once. Pointers to single texts or lists taken from the old contents
        // must not be used afterwards.
        loaded->second = std::move(*language);
        if (wasCurrent) m_currentLanguage = &loaded->second;
        return true;
    }
    // Inserting into a std::map moves no other entry, so m_currentLanguage stays valid.
    m_languages.emplace(languageId, std::move(*language));
    return true;
}

bool LocalisationManager::DoLanguageExist(const std::string& languageID) const {
    return m_languages.count(languageID) > 0;
}

std::string LocalisationManager::GetString(const std::string& key) const {
    const std::string* text = m_currentLanguage ? m_currentLanguage->GetString(key) : nullptr;
    return text ? *text : KEY_NOT_FOUND;
}

// Asks for the text itself instead of comparing with KEY_NOT_FOUND. The key of an array gives
// false.
bool LocalisationManager::ContainsKey(const std::string& key) const {
    return m_currentLanguage && m_currentLanguage->GetString(key);
}

const std::vector<std::string>* LocalisationManager::FindArray(const std::string& key) const {
    return m_currentLanguage ? m_currentLanguage->GetArray(key) : nullptr;
}

std::vector<std::string> LocalisationManager::GetArray(const std::string& key) const {
    const std::vector<std::string>* array = FindArray(key);
    return array ? *array : std::vector<std::string>();
}

int LocalisationManager::GetArrayCount(const std::string& key) const {
    const std::vector<std::string>* array = FindArray(key);
    return array ? static_cast<int>(array->size()) : 0;
}

std::string LocalisationManager::GetArrayEntry(const std::string& key, int index) const {
    const std::vector<std::string>* array = FindArray(key);
    // An index from outside the array is a missing text, not a crash.
    if (!array || index < 0 || static_cast<size_t>(index) >= array->size()) return KEY_NOT_FOUND;
    return (*array)[static_cast<size_t>(index)];
}

std::string LocalisationManager::GetArrayRandomEntry(const std::string& key) {
    const int count = GetArrayCount(key);
    // Returns before drawing, so an empty or missing array does not advance the random sequence.
    if (count == 0) return KEY_NOT_FOUND;
    // The draw must leave out count itself: three entries have the indices 0 to 2, and 3 would
    // come back as KEY_NOT_FOUND.
    return GetArrayEntry(key, m_random.Range(0, count));
}

int LocalisationManager::GetCurrentVersion() const {
    return m_currentLanguage ? m_currentLanguage->Version() : 0;
}

// The id argument gives the file name, while the JSON carries language.ID(). The two must match,
// or ReadLanguageFile will refuse the file later.
bool LocalisationManager::SaveLanguageToFile(const LocalisedLanguage& language, const std::string& languageID,
                                             const std::filesystem::path& folder) const {
    if (!IsValidLanguageID(languageID)) {
        skid::Log::Error("localisation: language id {:?} is not letters and '_'; not saved",
                         LoggedID(languageID));
        return false;
    }
    const std::optional<std::string> text = JsonSerializer::JsonEncode(language.ToJson());
    if (!text) return false;
    const std::string fileName = std::string(FILE_PREFIX) + languageID + ASSET_EXTENSION;
    // A temporary Files rooted at the target folder does the writing, so m_files is not involved.
    return skid::Files(folder, folder).WriteData(fileName, *text);
}

}  // namespace QNLocalisation
