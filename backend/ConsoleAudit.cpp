/*
 * Keeps a JSON-lines file and a bounded in-memory copy of its tail in step. Open replays the file
 * into a deque, opens it again for appending and hands both to the new object. Write reaches the
 * disk first and the deque second, so Recent and Size, which read the deque under the same mutex,
 * do not show an entry whose write failed.
 */
#include "backend/ConsoleAudit.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

std::unique_ptr<ConsoleAudit> ConsoleAudit::Open(const std::filesystem::path& file, std::string* error) {
    std::deque<QNCore::JsonValue> entries;
    {
        std::ifstream in(file);
        std::string line;
        // A file that does not exist yet yields no lines, so the list starts empty and the open
        // below creates the file.
        while (std::getline(in, line)) {
            auto entry = QNCore::JsonSerializer::JsonDecode(line);
            if (!entry || !entry->IsTable()) {
                skid::Log::Warn("console audit {}: a damaged line skipped", file.string());
                continue;
            }
            entries.push_back(std::move(*entry));
            if (entries.size() > KEPT_IN_MEMORY) entries.pop_front();
        }
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* stream = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!stream) {
        // A failed fdopen has not taken over the descriptor, so it must be closed here. Once it
        // succeeds, the destructor's fclose closes both.
        if (fd >= 0) ::close(fd);
        *error = "cannot open the console's audit log " + file.string();
        return nullptr;
    }
    std::unique_ptr<ConsoleAudit> audit(new ConsoleAudit(stream));
    audit->m_entries = std::move(entries);
    return audit;
}

ConsoleAudit::~ConsoleAudit() {
    std::fclose(m_file);
}

bool ConsoleAudit::Write(const Entry& entry) {
    QNCore::JsonValue value(QNCore::JsonTable{{"time", entry.timeMs},
                                              {"who", entry.who},
                                              {"session", entry.session},
                                              {"environment", entry.environment},
                                              {"what", entry.what},
                                              {"target", entry.target},
                                              {"before", entry.before},
                                              {"after", entry.after}});
    const auto text = QNCore::JsonSerializer::JsonEncode(value);
    if (!text) return false;
    std::lock_guard lock(m_mutex);
    // fflush only hands the text to the kernel; fsync then waits for the disk. The deque is
    // touched after all three steps succeed.
    if (std::fputs((*text + "\n").c_str(), m_file) < 0 || std::fflush(m_file) != 0 ||
        ::fsync(::fileno(m_file)) != 0)
        return false;
    m_entries.push_back(std::move(value));
    if (m_entries.size() > KEPT_IN_MEMORY) m_entries.pop_front();
    return true;
}

std::vector<QNCore::JsonValue> ConsoleAudit::Recent(size_t offset, size_t limit) const {
    std::lock_guard lock(m_mutex);
    std::vector<QNCore::JsonValue> out;
    // Counts back from the newest: with 5 entries, offset 1 and limit 2 give indexes 3 and 2. An
    // offset past the end gives an empty list.
    for (size_t i = offset; i < m_entries.size() && out.size() < limit; ++i)
        out.push_back(m_entries[m_entries.size() - 1 - i]);
    return out;
}

size_t ConsoleAudit::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace QNBackend
