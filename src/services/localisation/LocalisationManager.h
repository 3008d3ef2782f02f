#pragma once

#include "platform/math/Random.h"
#include "services/localisation/LocalisedLanguage.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace skid {
class Files;
}

namespace QNLocalisation {

// Loads language files and answers lookups in the current language. A language file is the text
// resource "Configs/Localisation/Localisation_<id>", shipped as assets/localisation/
// Localisation_<id>.json. Missing texts answer KEY_NOT_FOUND rather than failing. Main thread only.
class LocalisationManager {
public:
    static constexpr const char* KEY_NOT_FOUND = "-KEY NOT FOUND-";
    static constexpr const char* DEFAULT_LANGUAGE_ID = "en";
    static constexpr const char* RESOURCE_FOLDER = "Configs/Localisation";
    static constexpr const char* FILE_PREFIX = "Localisation_";
    // bytes: the largest language file read
    static constexpr size_t MAX_FILE_BYTES = size_t{4} << 20;
    // groups inside each other, the file's own object included
    static constexpr size_t MAX_FILE_DEPTH = 32;
    static constexpr size_t MAX_LANGUAGE_ID_LENGTH = 32;

    // randomSeed: the draws of random array entries
    explicit LocalisationManager(const skid::Files& files, uint64_t randomSeed = 0);

    // The current language id becomes "en".
    void Initialize();
    // Chooses the language: the id itself, else its base (the part before the first "_": "pt" for
    // "pt_BR"), else "en". An id that is not made of letters and "_" names no file and counts as
    // not found. The current language changes only to a loaded one.
    void SetLanguage(const std::string& languageID);
    void SetCurrentLanguage(const std::string& languageID) { SetLanguage(languageID); }
    // Loads the id's file. False when there is no usable file (a bad id, a missing file, a file that
    // is not a language file for this id, all but the missing file logged) or when a language of
    // the same id with this version or a later one is loaded already, which is kept.
    bool ReadLanguageFile(const std::string& languageId);
    // Whether a language of this id is loaded.
    bool DoLanguageExist(const std::string& languageID) const;

    std::string GetString(const std::string& key) const;
    // Whether GetString finds a text for the key.
    bool ContainsKey(const std::string& key) const;
    // Empty when there is no such array.
    std::vector<std::string> GetArray(const std::string& key) const;
    int GetArrayCount(const std::string& key) const;
    // KEY_NOT_FOUND when there is no such array or no such entry.
    std::string GetArrayEntry(const std::string& key, int index) const;
    // An entry drawn uniformly; KEY_NOT_FOUND for a missing or empty array.
    std::string GetArrayRandomEntry(const std::string& key);
    // The current language's version; 0 without a current language.
    int GetCurrentVersion() const;

    const std::string& GetCurrentLanguageID() const { return m_currentLanguageID; }
    const LocalisedLanguage* GetCurrentLanguage() const { return m_currentLanguage; }

    // For tools: writes the language as the file of `languageID` into `folder` (the shipped assets
    // are read-only to the game). False, logged, for a bad id or a failed write.
    bool SaveLanguageToFile(const LocalisedLanguage& language, const std::string& languageID,
                            const std::filesystem::path& folder) const;

    // Letters and "_" only, not empty and at most MAX_LANGUAGE_ID_LENGTH long.
    static bool IsValidLanguageID(std::string_view languageID);
    // "Configs/Localisation/Localisation_<id>".
    static std::string ResourceName(const std::string& languageID);
    // Where a text resource is shipped, relative to the assets directory.
    static std::string AssetPathOfResource(const std::string& resourceName);

private:
    bool TrySetLanguage(const std::string& languageID);
    const std::vector<std::string>* FindArray(const std::string& key) const;

    const skid::Files& m_files;
    skid::Random m_random;
    std::map<std::string, LocalisedLanguage> m_languages;
    std::string m_currentLanguageID = DEFAULT_LANGUAGE_ID;
    const LocalisedLanguage* m_currentLanguage = nullptr;
};

}  // namespace QNLocalisation
