#include "platform/storage/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/PrivateDirectory.h"
#include "platform/storage/StorageFaults.h"

namespace skid {

namespace {

constexpr mode_t OWNER_ONLY_FILE = 0600;
constexpr const char* CORRUPT_SUFFIX = ".corrupt";
// SQLite's own side files next to the database: the write-ahead log, its index, and the rollback
// journal left by an older mode.
constexpr const char* SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};

// milliseconds: another process's flush holds the write lock for a few milliseconds at most.
constexpr int BUSY_TIMEOUT_MS = 2000;
// bytes: the largest row we write plus room for SQLite's record header. SQLite refuses a longer
// string or row while reading, so a tampered file cannot make us allocate gigabytes per entry.
constexpr int MAX_ROW_BYTES = PreferenceStore::MAX_KEY_BYTES + PreferenceStore::MAX_STRING_BYTES + 1024;

// The type column. Stored in the file: never renumber.
enum EntryType : int64_t { STRING = 0, INT = 1, FLOAT = 2 };

// The value column has no declared type, so SQLite keeps each value's own storage class (TEXT,
// INTEGER, REAL) instead of converting "12" to a number.
constexpr const char* CREATE_TABLE_SQL =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT "
    "NULL)";
constexpr const char* SELECT_ROWIDS_SQL = "SELECT rowid FROM entries";
constexpr const char* SELECT_ROW_SQL = "SELECT key, type, value FROM entries WHERE rowid = ?1";
// The tables of a file we made: only ours. Anything else is another program's database.
constexpr const char* SELECT_TABLES_SQL = "SELECT name FROM sqlite_schema WHERE type = 'table'";
constexpr const char* ENTRIES_TABLE = "entries";
constexpr const char* SELECT_COLUMNS_SQL = "SELECT name FROM pragma_table_info('entries') ORDER BY cid";
constexpr const char* ENTRIES_COLUMNS[] = {"key", "type", "value"};
constexpr const char* UPSERT_SQL = "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)";
constexpr const char* DELETE_SQL = "DELETE FROM entries WHERE key = ?1";
constexpr const char* DELETE_ALL_SQL = "DELETE FROM entries";

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    return Statement(statement);
}

bool Exec(sqlite3* database, const char* sql) {
    return sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Codes that say the file's content is bad, as opposed to the file being busy or the disk failing.
// Only such a file is moved aside; a busy or unreachable one is left alone for the next start.
// SQLITE_ERROR here comes from our fixed statements meeting a schema that is not ours.
bool IsUnreadable(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_TOOBIG:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:
            return true;
        default:
            return false;
    }
}

// The bytes an entry counts against the store's whole budget.
template <typename Value>
size_t EntryBytes(std::string_view key, const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    return key.size() + (text ? text->size() : sizeof(int32_t));
}

std::string_view ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                : std::string_view();
}

// SQLite's integrity report runs over several lines; the log gets one, cut short.
std::string OneLine(std::string_view report) {
    constexpr size_t MAX_REPORT = 200;
    std::string line(report.substr(0, MAX_REPORT));
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// Creates the file owner-only before SQLite sees it (SQLite gives its side files the database's
// mode), and narrows a file that an older build or a copy left wider.
bool CreateOwnerOnlyFile(const std::filesystem::path& file) {
    const int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, OWNER_ONLY_FILE);
    if (descriptor < 0) {
        Log::Error("Preferences {}: cannot create the file: {}", file.string(), std::strerror(errno));
        return false;
    }
    if (fchmod(descriptor, OWNER_ONLY_FILE) != 0)
        Log::Warn("Preferences {}: cannot make the file owner-only: {}", file.string(), std::strerror(errno));
    close(descriptor);
    return true;
}

void NarrowSideFiles(const std::filesystem::path& file) {
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        const std::string side = file.string() + suffix;
        struct stat status {};
        if (lstat(side.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            (status.st_mode & 0777) != OWNER_ONLY_FILE)
            chmod(side.c_str(), OWNER_ONLY_FILE);
    }
}

template <typename Value>
void BindValue(sqlite3_stmt* statement, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        sqlite3_bind_int64(statement, 2, STRING);
        sqlite3_bind_text(statement, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    } else if (const auto* integer = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int64(statement, 2, INT);
        sqlite3_bind_int(statement, 3, *integer);
    } else {
        sqlite3_bind_int64(statement, 2, FLOAT);
        sqlite3_bind_double(statement, 3, static_cast<double>(std::get<float>(value)));
    }
}

// The value of a row, or none when the row is not one we could have written.
template <typename Value>
std::optional<Value> ReadValue(sqlite3_stmt* row) {
    if (sqlite3_column_type(row, 1) != SQLITE_INTEGER) return std::nullopt;
    const int storage = sqlite3_column_type(row, 2);
    switch (sqlite3_column_int64(row, 1)) {
        case STRING:
            if (storage != SQLITE_TEXT) return std::nullopt;
            return Value(std::string(ColumnText(row, 2)));
        case INT: {
            if (storage != SQLITE_INTEGER) return std::nullopt;
            const int64_t number = sqlite3_column_int64(row, 2);
            if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
            return Value(static_cast<int32_t>(number));
        }
        case FLOAT: {
            if (storage != SQLITE_FLOAT) return std::nullopt;
            const double number = sqlite3_column_double(row, 2);
            if (std::isfinite(number) && std::fabs(number) > FLT_MAX) return std::nullopt;
            return Value(static_cast<float>(number));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

void PreferenceStore::DatabaseCloser::operator()(sqlite3* database) const {
    sqlite3_close_v2(database);
}

PreferenceStore::PreferenceStore(std::filesystem::path file) : m_file(std::move(file)) {
    std::string problem;
    if (Open(problem) != OpenOutcome::UNREADABLE) return;
    // The first free copy, or the last one when all are taken.
    int copy = 1;
    while (copy < MAX_CORRUPT_COPIES &&
           std::filesystem::exists(std::filesystem::symlink_status(CorruptCopy(m_file, copy))))
        ++copy;
    const std::string aside = CorruptCopy(m_file, copy).string();
    if (!MoveAside(aside)) {
        Log::Error("Preferences {}: unreadable ({}) and cannot be moved aside: {}; nothing will be saved",
                   m_file.string(), problem, std::strerror(errno));
        return;
    }
    Log::Error("Preferences {}: unreadable ({}); moved it to {} and starting empty", m_file.string(), problem,
               aside);
    if (Open(problem) == OpenOutcome::UNREADABLE)
        Log::Error("Preferences {}: new file unreadable too ({}); nothing will be saved", m_file.string(),
                   problem);
}

std::filesystem::path PreferenceStore::CorruptCopy(const std::filesystem::path& file, int n) {
    std::string name = file.string() + CORRUPT_SUFFIX;
    if (n > 1) name += "." + std::to_string(n);
    return name;
}

PreferenceStore::~PreferenceStore() = default;
PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&&) noexcept = default;

PreferenceStore::OpenOutcome PreferenceStore::Open(std::string& problem) {
    if (m_file.has_parent_path() && !EnsurePrivateDirectory(m_file.parent_path())) return OpenOutcome::FAILED;
    if (!CreateOwnerOnlyFile(m_file)) return OpenOutcome::FAILED;

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(m_file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                       StorageFaults::SqliteVfsName());
    m_database.reset(raw);
    if (opened != SQLITE_OK) {
        Log::Error("Preferences {}: cannot open: {}", m_file.string(),
                   raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
        m_database.reset();
        return OpenOutcome::FAILED;
    }
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, MAX_ROW_BYTES);
    sqlite3_busy_timeout(raw, BUSY_TIMEOUT_MS);

    const OpenOutcome outcome = Load(problem);
    if (outcome == OpenOutcome::OPENED) {
        NarrowSideFiles(m_file);
        return outcome;
    }
    if (outcome == OpenOutcome::FAILED)
        Log::Error("Preferences {}: cannot open: {}", m_file.string(), problem);
    // Closing the last connection would fold the log into the file we just found damaged, and
    // delete the log; both are kept as they were, to be moved aside together.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_database.reset();
    m_entries.clear();
    m_entryBytes = 0;
    return outcome;
}

PreferenceStore::OpenOutcome PreferenceStore::Load(std::string& problem) {
    const OpenOutcome prepared = PrepareFile(problem);
    return prepared == OpenOutcome::OPENED ? ReadEntries(problem) : prepared;
}

PreferenceStore::OpenOutcome PreferenceStore::Failure(int code, std::string& problem) const {
    problem = sqlite3_errmsg(m_database.get());
    return IsUnreadable(code) ? OpenOutcome::UNREADABLE : OpenOutcome::FAILED;
}

PreferenceStore::OpenOutcome PreferenceStore::PrepareFile(std::string& problem) {
    sqlite3* database = m_database.get();
    // Checked before anything is written, so a damaged file is moved aside whole rather than
    // failing at every flush later.
    Statement check = Prepare(database, "PRAGMA quick_check");
    if (!check) return Failure(sqlite3_errcode(database), problem);
    const int checked = sqlite3_step(check.get());
    if (checked != SQLITE_ROW) return Failure(checked, problem);
    if (ColumnText(check.get(), 0) != "ok") {
        problem = "integrity check: " + OneLine(ColumnText(check.get(), 0));
        return OpenOutcome::UNREADABLE;
    }
    check.reset();
    if (!IsOurSchema(problem)) return OpenOutcome::UNREADABLE;

    // WAL: a flush appends to the log and syncs it once, and readers in other processes never block
    // it. FULL: the log is synced at every commit, so a flush that returned survives a kill and a
    // power loss.
    for (const char* sql : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", CREATE_TABLE_SQL})
        if (!Exec(database, sql)) return Failure(sqlite3_errcode(database), problem);
    return OpenOutcome::OPENED;
}

bool PreferenceStore::IsOurSchema(std::string& problem) const {
    sqlite3* database = m_database.get();
    Statement tables = Prepare(database, SELECT_TABLES_SQL);
    bool hasEntries = false;
    while (tables && sqlite3_step(tables.get()) == SQLITE_ROW) {
        const std::string_view name = ColumnText(tables.get(), 0);
        if (name != ENTRIES_TABLE) {
            problem = "another program's database: it has a table \"" + OneLine(name) + "\"";
            return false;
        }
        hasEntries = true;
    }
    if (!hasEntries) return true;  // a new file
    Statement columns = Prepare(database, SELECT_COLUMNS_SQL);
    size_t column = 0;
    while (columns && sqlite3_step(columns.get()) == SQLITE_ROW) {
        if (column >= std::size(ENTRIES_COLUMNS) || ColumnText(columns.get(), 0) != ENTRIES_COLUMNS[column]) {
            problem = "another program's database: its entries table has other columns";
            return false;
        }
        ++column;
    }
    if (column != std::size(ENTRIES_COLUMNS)) {
        problem = "another program's database: its entries table has other columns";
        return false;
    }
    return true;
}

// Row by row, so that one row too large to load (SQLite refuses it past the length limit) or past
// the whole store's budget is skipped and every other entry still loads.
PreferenceStore::OpenOutcome PreferenceStore::ReadEntries(std::string& problem) {
    sqlite3* database = m_database.get();
    Statement rowids = Prepare(database, SELECT_ROWIDS_SQL);
    Statement select = Prepare(database, SELECT_ROW_SQL);
    if (!rowids || !select) return Failure(sqlite3_errcode(database), problem);
    size_t skipped = 0;
    size_t oversized = 0;
    int stepped;
    std::vector<sqlite3_int64> rows;
    while ((stepped = sqlite3_step(rowids.get())) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int64(rowids.get(), 0));
    if (stepped != SQLITE_DONE) return Failure(stepped, problem);
    m_entryBytes = 0;
    for (const sqlite3_int64 row : rows) {
        sqlite3_reset(select.get());
        sqlite3_bind_int64(select.get(), 1, row);
        stepped = sqlite3_step(select.get());
        if ((stepped & 0xff) == SQLITE_TOOBIG) {
            ++oversized;
            continue;
        }
        if (stepped != SQLITE_ROW) return Failure(stepped, problem);
        const bool textKey = sqlite3_column_type(select.get(), 0) == SQLITE_TEXT;
        std::optional<Value> value = ReadValue<Value>(select.get());
        const std::string_view key = ColumnText(select.get(), 0);
        if (!textKey || !value || key.size() > MAX_KEY_BYTES) {
            ++skipped;
            continue;
        }
        const size_t bytes = EntryBytes(key, *value);
        if (m_entryBytes + bytes > MAX_TOTAL_BYTES) {
            ++oversized;
            continue;
        }
        m_entryBytes += bytes;
        m_entries.insert_or_assign(std::string(key), std::move(*value));
    }
    if (skipped > 0)
        Log::Warn("Preferences {}: skipped {} entries of unknown type or out of range", m_file.string(),
                  skipped);
    if (oversized > 0)
        Log::Warn(
            "Preferences {}: skipped {} entries too large to load (a row over {} bytes, or past {} bytes "
            "in all); the rest is kept",
            m_file.string(), oversized, MAX_ROW_BYTES, MAX_TOTAL_BYTES);
    return OpenOutcome::OPENED;
}

bool PreferenceStore::MoveAside(const std::string& aside) {
    m_database.reset();
    m_entries.clear();
    m_entryBytes = 0;
    const std::string file = m_file.string();
    if (std::rename(file.c_str(), aside.c_str()) != 0) return false;
    // A replaced last copy must not keep its own log beside the new bytes.
    for (const char* suffix : SIDE_FILE_SUFFIXES) unlink((aside + suffix).c_str());
    // The log holds the bad file's last flushes: it goes with the file, so the kept copy is whole
    // (SQLite deletes a log it finds beside a new, empty file).
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        const std::string side = file + suffix;
        if (std::rename(side.c_str(), (aside + suffix).c_str()) != 0 && errno != ENOENT) unlink(side.c_str());
    }
    return true;
}

void PreferenceStore::Set(std::string_view key, Value value) {
    if (key.size() > MAX_KEY_BYTES) {
        Log::Warn("Preferences {}: refused a key of {} bytes (limit {})", m_file.string(), key.size(),
                  MAX_KEY_BYTES);
        return;
    }
    const auto found = m_entries.find(key);
    const size_t replaced = found == m_entries.end() ? 0 : EntryBytes(found->first, found->second);
    const size_t bytes = EntryBytes(key, value);
    if (m_entryBytes - replaced + bytes > MAX_TOTAL_BYTES) {
        Log::Warn("Preferences {}: refused {} bytes for key {}: the store would hold more than {} bytes",
                  m_file.string(), bytes, key, MAX_TOTAL_BYTES);
        return;
    }
    m_entryBytes = m_entryBytes - replaced + bytes;
    std::string ownedKey(key);
    m_entries.insert_or_assign(ownedKey, value);
    m_pending.insert_or_assign(std::move(ownedKey), std::move(value));
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    if (value.size() > MAX_STRING_BYTES) {
        Log::Warn("Preferences {}: refused a value of {} bytes for key {} (limit {})", m_file.string(),
                  value.size(), key.substr(0, MAX_KEY_BYTES), MAX_STRING_BYTES);
        return;
    }
    Set(key, std::string(value));
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
    Set(key, value);
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    if (std::isnan(value)) {
        // SQLite stores NaN as NULL, which the table refuses: every later flush would fail.
        Log::Warn("Preferences {}: refused NaN for key {}", m_file.string(), key.substr(0, MAX_KEY_BYTES));
        return;
    }
    Set(key, value);
}

template <typename T>
const T* PreferenceStore::Find(std::string_view key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : std::get_if<T>(&found->second);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t defaultValue) const {
    const auto* value = Find<int32_t>(key);
    return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto* value = Find<float>(key);
    return value ? *value : defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return m_entries.contains(key);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (key.size() > MAX_KEY_BYTES) return;  // never stored
    const auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        m_entryBytes -= EntryBytes(found->first, found->second);
        m_entries.erase(found);
    }
    m_pending.insert_or_assign(std::string(key), std::nullopt);
}

void PreferenceStore::DeleteAll() {
    m_entries.clear();
    m_entryBytes = 0;
    m_pending.clear();
    m_pendingDeleteAll = true;
}

bool PreferenceStore::Flush() {
    const size_t changes = m_pending.size() + (m_pendingDeleteAll ? 1 : 0);
    if (!m_database) {
        Log::Error("Preferences {}: not open; {} changes not saved", m_file.string(), changes);
        return false;
    }
    if (changes == 0) return true;

    sqlite3* database = m_database.get();
    std::string error;
    const bool written = Exec(database, "BEGIN IMMEDIATE") && WriteChanges(error) && Exec(database, "COMMIT");
    if (!written) {
        if (error.empty()) error = sqlite3_errmsg(database);
        if (!sqlite3_get_autocommit(database)) Exec(database, "ROLLBACK");
        // Said once: a full disk fails every save until it is freed.
        if (!m_flushFailing)
            Log::Error(
                "Preferences {}: flush failed ({}); the game goes on with what it holds in memory, and "
                "keeps {} changes for the next flush",
                m_file.string(), error, changes);
        m_flushFailing = true;
        return false;
    }
    if (m_flushFailing) Log::Info("Preferences {}: flushed again, with every kept change", m_file.string());
    m_flushFailing = false;
    m_pending.clear();
    m_pendingDeleteAll = false;
    return true;
}

bool PreferenceStore::WriteChanges(std::string& error) const {
    sqlite3* database = m_database.get();
    if (m_pendingDeleteAll && !Exec(database, DELETE_ALL_SQL)) return false;
    Statement upsert = Prepare(database, UPSERT_SQL);
    Statement remove = Prepare(database, DELETE_SQL);
    if (!upsert || !remove) return false;
    for (const auto& [key, change] : m_pending) {
        sqlite3_stmt* statement = change ? upsert.get() : remove.get();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (change) BindValue(statement, *change);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            // Read now: finalizing the statements on the way out may replace the message.
            error = sqlite3_errmsg(database);
            return false;
        }
    }
    return true;
}

}  // namespace skid
