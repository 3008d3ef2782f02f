#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

class BackendSeed;

// One published settings document of one environment. Version 1 is the seed's document; each
// publish (a rollback too) adds the next.
struct SettingsVersion {
    int64_t version = 0;
    int64_t publishedOn = 0;  // ms since 1970 UTC; 0 for the seed's
    std::string by;
    std::string note;
    std::shared_ptr<const QNCore::JsonValue> document;
};

// Each environment's current settings document, as the settings call serves it, and every version
// published since the seed, kept in a JSON-lines file (one version a line, flushed to disk before
// the publish answers) so that a restart serves the last one published. A seed document edited
// after the last publish (a greater "updated_on") wins over the file.
class SettingsDocuments {
public:
    explicit SettingsDocuments(const BackendSeed& seed);
    ~SettingsDocuments();
    SettingsDocuments(const SettingsDocuments&) = delete;
    SettingsDocuments& operator=(const SettingsDocuments&) = delete;

    // Reads the versions the file holds and appends new ones to it; false with the reason when it
    // cannot be read or opened (a damaged line is skipped, logged).
    bool Open(const std::filesystem::path& file, std::string* error);

    // The document served now; null for an unknown environment. Safe from any thread.
    std::shared_ptr<const QNCore::JsonValue> Current(const std::string& environment) const;
    // Newest first.
    std::vector<SettingsVersion> History(const std::string& environment) const;
    std::optional<SettingsVersion> Find(const std::string& environment, int64_t version) const;

    // Makes `document` the environment's document: its envelope is the server's ("object_id"
    // "settings", type "game", "updated_on" greater than the one served so far, so every client takes
    // it at its next fetch). None with the reason when the environment is unknown or the version
    // cannot be written to the file.
    std::optional<SettingsVersion> Publish(const std::string& environment, QNCore::JsonValue document,
                                           const std::string& by, const std::string& note, int64_t now,
                                           std::string* error);

private:
    struct Environment {
        std::vector<SettingsVersion> versions;  // oldest first; [0] is the seed's
        size_t current = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, Environment> m_environments;
    std::FILE* m_file = nullptr;
};

}  // namespace QNBackend
