#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace skid {

// The player's preferences: typed entries (string, 32-bit int, 32-bit float) by key, kept in one
// SQLite file of mode 0600 in its own 0700 directory. One store per file; a process may open
// several, one per data directory.
//
// Every entry is loaded when the store opens and reads are answered from memory. Writes and deletes
// change what this store reads at once but reach the file only on Flush(), all in one transaction.
// A flush that returned true survives the process being killed (and the machine losing power);
// anything not flushed is lost.
//
// The destructor does NOT flush: destroying a store drops its unflushed writes, exactly as a killed
// process would. Call Flush() at every save point.
//
// Other processes see the state of the last flush; this store sees their flushes only when it is
// opened again. Two stores flushing the same key: the later flush wins.
//
// An entry too large to load (a tampered row past the row limit, or rows past MAX_TOTAL_BYTES in
// all) is skipped with one log line and the rest loads; a write that would pass the total is refused.
//
// A file that is not a readable preference database (garbage, corrupt, another program's tables) is renamed
// to
// "<file>.corrupt" with one log line, and the store starts empty, so the next flush still saves. A
// later damaged file goes to "<file>.corrupt.2" and so on up to MAX_CORRUPT_COPIES; beyond that the
// newest replaces the last copy, so the earliest ones (the player's oldest data) always stay.
class PreferenceStore {
public:
    // Longer keys and string values are refused (logged, entry unchanged): the store is read whole
    // at open, and a bounded row size lets it refuse a tampered file instead of loading it.
    static constexpr size_t MAX_KEY_BYTES = 1024;
    static constexpr size_t MAX_STRING_BYTES = size_t{1} << 20;
    // bytes of keys and values in the whole store: it is read whole at every start.
    static constexpr size_t MAX_TOTAL_BYTES = size_t{64} << 20;
    static constexpr int MAX_CORRUPT_COPIES = 5;

    // Where the n-th damaged file (from 1) is kept.
    static std::filesystem::path CorruptCopy(const std::filesystem::path& file, int n);

    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    PreferenceStore(PreferenceStore&&) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) noexcept;

    // False when the file could not be opened or created (logged). The store then still reads and
    // writes in memory, and every Flush() fails.
    bool IsOpen() const { return m_database != nullptr; }
    const std::filesystem::path& File() const { return m_file; }

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    // NaN is refused (logged, entry unchanged): SQLite would store it as NULL.
    void SetFloat(std::string_view key, float value);

    // The value, or `defaultValue` when the key is missing or holds another type.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every pending change in one transaction. On failure it returns false, leaves the file
    // as it was and keeps the changes, so a later Flush() tries them again; the first failure of a
    // run of them is logged, and the flush that succeeds after them.
    bool Flush();

private:
    using Value = std::variant<std::string, int32_t, float>;
    // A pending change per key: the value to write, or none to delete it.
    using PendingChanges = std::map<std::string, std::optional<Value>, std::less<>>;

    struct DatabaseCloser {
        void operator()(sqlite3* database) const;
    };
    enum class OpenOutcome { OPENED, UNREADABLE, FAILED };

    // The opening steps; on anything but OPENED, `problem` says why, for the one log line.
    OpenOutcome Open(std::string& problem);
    OpenOutcome Load(std::string& problem);
    OpenOutcome PrepareFile(std::string& problem);
    OpenOutcome ReadEntries(std::string& problem);
    bool IsOurSchema(std::string& problem) const;
    OpenOutcome Failure(int code, std::string& problem) const;
    bool MoveAside(const std::string& aside);
    bool WriteChanges(std::string& error) const;
    void Set(std::string_view key, Value value);
    template <typename T>
    const T* Find(std::string_view key) const;

    std::filesystem::path m_file;
    std::unique_ptr<sqlite3, DatabaseCloser> m_database;
    std::map<std::string, Value, std::less<>> m_entries;
    PendingChanges m_pending;
    bool m_pendingDeleteAll = false;  // applied before m_pending
    bool m_flushFailing = false;
    size_t m_entryBytes = 0;  // of m_entries, against MAX_TOTAL_BYTES
};

}  // namespace skid
