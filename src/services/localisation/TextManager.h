#pragma once

#include "core/services/Services.h"
#include "services/localisation/LocalisationManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace skid {
class Files;
}

namespace QNLocalisation {

// The localisation service behind the facade's Localisation accessor: every text the player sees,
// looked up by dotted key ("RatingWidget.Title") in the language chosen once at start-up. Before
// Initialise, and for any missing text, the answer is LocalisationManager::KEY_NOT_FOUND.
class TextManager final : public QNCore::ILocalisation {
public:
    // files: where the language files are read from; randomSeed: the draws of GetRandom
    explicit TextManager(const skid::Files& files, uint64_t randomSeed = 0);

    // Chooses the device's language (the facade's cleaned-up code; English without device settings).
    void Initialise();
    void Initialise(const std::string& languageCode);

    std::string Get(const std::string& key) const;
    // An entry of the array under `key`.
    std::string Get(const std::string& key, int index) const;
    std::string GetRandom(const std::string& arrayKey);
    // The number of entries of the array under `key`; 0 when there is none.
    int Count(const std::string& key) const;
    std::vector<std::string> GetAll(const std::string& key) const;
    bool Contains(const std::string& key) const;

    std::string GetLocalisedString(const std::string& key) override { return Get(key); }

    uint64_t GetRandomSeed() const { return m_randomSeed; }

    // None before Initialise.
    LocalisationManager* GetLocalisationManager() const { return m_localisationManager.get(); }

private:
    const skid::Files& m_files;
    uint64_t m_randomSeed;
    std::unique_ptr<LocalisationManager> m_localisationManager;
};

}  // namespace QNLocalisation
