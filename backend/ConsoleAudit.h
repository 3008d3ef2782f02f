#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// Every change made through the operator's console: who (the name given at sign-in and the
// session's short mark), when, where, what, and the state before and after. Appended to a JSON-lines
// file (flushed to disk before the change answers) and kept in memory for the console's list.
class ConsoleAudit {
public:
    struct Entry {
        int64_t timeMs = 0;
        std::string who;
        std::string session;
        std::string environment;  // empty for a change that spans environments (the fault script)
        std::string what;
        std::string target;
        QNCore::JsonValue before;
        QNCore::JsonValue after;
    };

    // None (with the reason) when the file cannot be read or opened for appending.
    static std::unique_ptr<ConsoleAudit> Open(const std::filesystem::path& file, std::string* error);
    ~ConsoleAudit();
    ConsoleAudit(const ConsoleAudit&) = delete;
    ConsoleAudit& operator=(const ConsoleAudit&) = delete;

    // False when the entry could not be written (the change must then be reported as not audited).
    bool Write(const Entry& entry);
    // Newest first: up to `limit` entries, `offset` from the newest.
    std::vector<QNCore::JsonValue> Recent(size_t offset, size_t limit) const;
    size_t Size() const;

    static constexpr size_t KEPT_IN_MEMORY = 100000;

private:
    explicit ConsoleAudit(std::FILE* file) : m_file(file) {}

    mutable std::mutex m_mutex;
    std::FILE* m_file;
    std::deque<QNCore::JsonValue> m_entries;  // oldest first
};

}  // namespace QNBackend
