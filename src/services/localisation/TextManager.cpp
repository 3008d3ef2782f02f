/*
 * Answers lookups by dotted key by handing each one to a LocalisationManager that exists only once
 * an Initialise has run; until then texts come back as KEY_NOT_FOUND, counts as 0 and lists empty.
 * The Initialise without arguments asks the core umbrella for the device's language code and
 * passes it on to the other overload, so device settings must be registered with the umbrella
 * beforehand to have a say in the language.
 */
#include "services/localisation/TextManager.h"

#include "core/umbrella/Umbrella.h"

namespace QNLocalisation {

// Only a reference to `files` is kept, so it has to outlive this object.
TextManager::TextManager(const skid::Files& files, uint64_t randomSeed)
    : m_files(files), m_randomSeed(randomSeed) {}

void TextManager::Initialise() {
    const std::optional<std::string> code = QNCore::Umbrella::Instance().Core().DeviceGetLanguageCode();
    Initialise(code.value_or(LocalisationManager::DEFAULT_LANGUAGE_ID));
}

void TextManager::Initialise(const std::string& languageCode) {
    // A second call builds a new manager and destroys the old one, which leaves pointers taken
    // from GetLocalisationManager before it dangling.
    m_localisationManager = std::make_unique<LocalisationManager>(m_files, m_randomSeed);
    m_localisationManager->Initialize();
    m_localisationManager->SetLanguage(languageCode);
}

std::string TextManager::Get(const std::string& key) const {
    return m_localisationManager ? m_localisationManager->GetString(key) : LocalisationManager::KEY_NOT_FOUND;
}

std::string TextManager::Get(const std::string& key, int index) const {
    return m_localisationManager ? m_localisationManager->GetArrayEntry(key, index)
                                 : LocalisationManager::KEY_NOT_FOUND;
}

std::string TextManager::GetRandom(const std::string& arrayKey) {
    return m_localisationManager ? m_localisationManager->GetArrayRandomEntry(arrayKey)
                                 : LocalisationManager::KEY_NOT_FOUND;
}

int TextManager::Count(const std::string& key) const {
    return m_localisationManager ? m_localisationManager->GetArrayCount(key) : 0;
}

std::vector<std::string> TextManager::GetAll(const std::string& key) const {
    return m_localisationManager ? m_localisationManager->GetArray(key) : std::vector<std::string>();
}

bool TextManager::Contains(const std::string& key) const {
    return m_localisationManager && m_localisationManager->ContainsKey(key);
}

}  // namespace QNLocalisation
