/*
 * Keeps the settings versions of each environment in memory and in an append-only history file.
 * The constructor creates the environments from the seed, Open replays the file over them and then
 * opens it for appending, and Publish writes a line to disk before it changes what is served. Open
 * therefore has to succeed before Publish can. One mutex guards the versions, and readers get
 * shared pointers to const documents, which stay valid after the lock is released.
 */
#include "backend/SettingsDocuments.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "backend/BackendSeed.h"
#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;

int64_t UpdatedOn(const JsonValue& document) {
    return document["updated_on"].AsInt64(0);
}

}  // namespace

// This is the one place that adds environments; the other methods look them up and treat an
// unknown name as an error or an empty result. Each environment thus has at least one version,
// which makes versions[current] valid from the start.
SettingsDocuments::SettingsDocuments(const BackendSeed& seed) {
    for (const auto& environment : seed.Environments()) {
        SettingsVersion first;
        first.version = 1;
        first.by = "seed";
        first.document = std::make_shared<const JsonValue>(environment.settings);
        m_environments[environment.name].versions.push_back(std::move(first));
    }
}

SettingsDocuments::~SettingsDocuments() {
    if (m_file) std::fclose(m_file);
}

bool SettingsDocuments::Open(const std::filesystem::path& file, std::string* error) {
    {
        std::ifstream in(file);
        std::string line;
        size_t number = 0;
        std::lock_guard lock(m_mutex);
        while (std::getline(in, line)) {
            ++number;
            auto entry = QNCore::JsonSerializer::JsonDecode(line);
            auto found =
                entry ? m_environments.find((*entry)["environment"].AsString()) : m_environments.end();
            // An entry that did not decode has already set found to end(), so the first test stops
            // the evaluation before the empty optional is dereferenced.
            if (found == m_environments.end() || !(*entry)["document"].IsTable()) {
                skid::Log::Warn("settings history {}: line {} skipped", file.string(), number);
                continue;
            }
            Environment& environment = found->second;
            // The number comes from the position, not from the file: version N sits at index N -
            // 1, and Find relies on it.
            SettingsVersion version{static_cast<int64_t>(environment.versions.size()) + 1,
                                    (*entry)["published_on"].AsInt64(), (*entry)["by"].AsString(),
                                    (*entry)["note"].AsString(),
                                    std::make_shared<const JsonValue>((*entry)["document"])};
            environment.versions.push_back(std::move(version));
            const int64_t seedUpdated = UpdatedOn(*environment.versions[0].document);
            // With a seed stamped 100 and a last version stamped 150, the published one is served.
            // If the seed is then edited to 200, index 0 is served. A tie goes to the published
            // version.
            environment.current = UpdatedOn(*environment.versions.back().document) >= seedUpdated
                                      ? environment.versions.size() - 1
                                      : 0;
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    m_file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!m_file) {
        // When fdopen fails it has not taken over the descriptor, so it still has to be closed
        // here.
        if (fd >= 0) ::close(fd);
        *error = "cannot open the settings history " + file.string();
        return false;
    }
    return true;
}

std::shared_ptr<const JsonValue> SettingsDocuments::Current(const std::string& environment) const {
    std::lock_guard lock(m_mutex);
    auto found = m_environments.find(environment);
    if (found == m_environments.end()) return nullptr;
    return found->second.versions[found->second.current].document;
}

std::vector<SettingsVersion> SettingsDocuments::History(const std::string& environment) const {
    std::lock_guard lock(m_mutex);
    auto found = m_environments.find(environment);
    if (found == m_environments.end()) return {};
    // Reversed iterators copy the versions newest first; the copies share the documents.
    return {found->second.versions.rbegin(), found->second.versions.rend()};
}

std::optional<SettingsVersion> SettingsDocuments::Find(const std::string& environment,
                                                       int64_t version) const {
    std::lock_guard lock(m_mutex);
    auto found = m_environments.find(environment);
    // Valid numbers run from 1 to the number of versions, so the cast and the subtraction below
    // cannot wrap.
    if (found == m_environments.end() || version < 1 ||
        version > static_cast<int64_t>(found->second.versions.size()))
        return std::nullopt;
    return found->second.versions[static_cast<size_t>(version - 1)];
}

std::optional<SettingsVersion> SettingsDocuments::Publish(const std::string& environment, JsonValue document,
                                                          const std::string& by, const std::string& note,
                                                          int64_t now, std::string* error) {
    std::lock_guard lock(m_mutex);
    auto found = m_environments.find(environment);
    if (found == m_environments.end() || !document.IsTable()) {
        *error = "no such environment";
        return std::nullopt;
    }
    Environment& target = found->second;
    const JsonValue& served = *target.versions[target.current].document;
    // Clients take a document only when its "updated_on" is greater than the one they hold.
    const int64_t updated = std::max(now, UpdatedOn(served) + 1);
    JsonTable& table = *document.GetTable();
    table.Set("object_id", "settings");
    table.Set("object_type", "game");
    table.Set("created_on", served["created_on"].AsInt64(updated));
    table.Set("updated_on", updated);
    table.Set("deleted_on", int64_t{0});
    const JsonTable line{{"environment", environment},
                         {"published_on", now},
                         {"by", by},
                         {"note", note},
                         {"document", document}};
    const auto text = QNCore::JsonSerializer::JsonEncode(line);
    // fflush hands the line to the system and fsync waits for the disk. Any failure returns before
    // the in-memory versions change, so the old document stays in service.
    if (!m_file || !text || std::fputs((*text + "\n").c_str(), m_file) < 0 || std::fflush(m_file) != 0 ||
        ::fsync(::fileno(m_file)) != 0) {
        *error = "the settings history cannot be written";
        return std::nullopt;
    }
    SettingsVersion version{static_cast<int64_t>(target.versions.size()) + 1, now, by, note,
                            std::make_shared<const JsonValue>(std::move(document))};
    target.versions.push_back(version);
    target.current = target.versions.size() - 1;
    return version;
}

}  // namespace QNBackend
