#pragma once

#include <atomic>
#include <condition_variable>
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
// before it returns), bound statements only. One connection, one call's transaction at a time in
// this process (BEGIN IMMEDIATE, so another process on the same file waits instead of failing
// halfway). The file is created mode 0600: it holds every player's signing key.
//
// Commits are grouped: a call's transaction is a savepoint inside one SQLite transaction that the
// calls waiting for the connection carry on, and the last of them (or the MAX_GROUP-th) commits it
// for all, so one disk flush serves many calls. Commit still answers only once its writes are on
// disk, and false for every call of a group whose commit failed.
class SqliteBackendStore final : public IBackendStore {
public:
    // None (logged) when the file cannot be opened or set up.
    static std::unique_ptr<SqliteBackendStore> Open(const std::filesystem::path& file);
    ~SqliteBackendStore() override;
    SqliteBackendStore(const SqliteBackendStore&) = delete;
    SqliteBackendStore& operator=(const SqliteBackendStore&) = delete;

    std::unique_ptr<IBackendTransaction> Begin(const std::string& environment) override;
    std::vector<std::string> ListPlayers(const std::string& environment, int limit) override;
    std::vector<std::string> ListAnalyticsEvents(const std::string& environment, const std::string& playerId,
                                                 int limit) override;
    std::vector<std::string> ListLatestAnalyticsEvents(const std::string& environment,
                                                       const std::string& playerId, int limit) override;
    PlayerPage SearchPlayers(const std::string& environment, const std::string& text, int offset,
                             int limit) override;
    PlayerCounts CountPlayers(const std::string& environment) override;
    void ForEachObject(const std::string& environment, const std::string& objectType,
                       const Visit& visit) override;
    void ForEachAnalyticsEvent(const std::string& environment, const Visit& visit) override;

    // How many calls wait for the connection at this moment.
    int CallsWaiting() const { return m_wanting.load(); }

private:
    class Transaction;

    // Calls whose writes wait for one commit.
    struct Group {
        bool settled = false;  // under m_settleMutex
        bool committed = false;
        std::condition_variable done;
    };

    explicit SqliteBackendStore(sqlite3* database);
    // The prepared statement for this text, reset and unbound; prepared once per store.
    sqlite3_stmt* Statement(const char* sql);
    // The stored events `sql` selects for a player, at most `limit`, each as its JSON text.
    std::vector<std::string> ListEvents(const char* sql, const std::string& environment,
                                        const std::string& playerId, int limit);
    // The connection, counted as wanted while it is waited for.
    std::unique_lock<std::mutex> Acquire();
    // At the end of each use of the connection: commits the group unless another call is about to
    // carry it on.
    void EndCall();
    void CommitGroup();
    void ResetStatements();
    // Runs sql (parameters bound as ?1, ?2, ...) and visits the two columns of each row.
    void VisitRows(const char* sql, const std::vector<std::string>& parameters, const Visit& visit);

    static constexpr int MAX_GROUP = 32;

    sqlite3* m_database = nullptr;
    std::mutex m_mutex;  // held while a call's transaction runs
    // Apart from the connection's mutex, so that a settled group's calls return at once instead of
    // queueing for the connection one by one.
    std::mutex m_settleMutex;
    std::atomic<int> m_wanting{0};
    bool m_groupOpen = false;  // the SQLite transaction the group's savepoints live in
    int m_groupCalls = 0;
    std::shared_ptr<Group> m_group;
    std::map<const char*, sqlite3_stmt*> m_statements;
};

}  // namespace QNBackend
