#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backend/BackendStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace QNBackend {

// The back-end's data in one SQLite file: write-ahead log, synchronous FULL (a commit is on disk
// before it returns), bound statements only. One connection, one transaction at a time in this
// process (BEGIN IMMEDIATE, so another process on the same file waits instead of failing halfway).
// The file is created mode 0600: it holds every player's signing key.
class SqliteBackendStore final : public IBackendStore {
public:
    // None (logged) when the file cannot be opened or set up.
    static std::unique_ptr<SqliteBackendStore> Open(const std::filesystem::path& file);
    ~SqliteBackendStore() override;
    SqliteBackendStore(const SqliteBackendStore&) = delete;
    SqliteBackendStore& operator=(const SqliteBackendStore&) = delete;

    std::unique_ptr<IBackendTransaction> Begin(const std::string& environment) override;
    std::vector<std::string> ListPlayers(const std::string& environment, int limit) override;

private:
    class Transaction;

    explicit SqliteBackendStore(sqlite3* database) : m_database(database) {}
    // The prepared statement for this text, reset and unbound; prepared once per store.
    sqlite3_stmt* Statement(const char* sql);

    sqlite3* m_database = nullptr;
    std::mutex m_mutex;  // held for the whole life of a transaction
    std::map<const char*, sqlite3_stmt*> m_statements;
};

}  // namespace QNBackend
