#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/BackendStore.h"

struct pg_conn;

namespace QNBackend {

// The back-end's data in PostgreSQL (libpq), for several stateless back-end processes on one
// database. A transaction holds one pooled connection; reading a player takes its row lock (SELECT
// ... FOR UPDATE), so one player's calls run one after another across every process while other
// players' run side by side. Every statement is bound. The connection text may hold a password: it
// is never logged. The pool opens at most `maxConnections`; a call that finds them all busy waits
// for one, so several processes together stay inside the cluster's connection limit.
class PostgresBackendStore final : public IBackendStore {
public:
    // None (logged, without the connection text) when the database cannot be reached or set up.
    static constexpr int DEFAULT_MAX_CONNECTIONS = 16;
    static std::unique_ptr<PostgresBackendStore> Open(const std::string& connection,
                                                      int maxConnections = DEFAULT_MAX_CONNECTIONS);
    ~PostgresBackendStore() override;
    PostgresBackendStore(const PostgresBackendStore&) = delete;
    PostgresBackendStore& operator=(const PostgresBackendStore&) = delete;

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

private:
    class Transaction;

    PostgresBackendStore(std::string connection, int maxConnections)
        : m_connection(std::move(connection)), m_maxConnections(maxConnections) {}
    // An idle connection, or a new one while fewer than the most are open, or else the next one
    // given back; null (logged) when none can be made.
    pg_conn* Take();
    void Give(pg_conn* connection);

    std::string m_connection;
    const int m_maxConnections;
    std::mutex m_mutex;
    std::condition_variable m_given;
    std::vector<pg_conn*> m_idle;
    int m_open = 0;  // connections made and not yet finished, idle or taken
};

}  // namespace QNBackend
