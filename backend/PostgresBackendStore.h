#pragma once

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
// is never logged.
class PostgresBackendStore final : public IBackendStore {
public:
    // None (logged, without the connection text) when the database cannot be reached or set up.
    static std::unique_ptr<PostgresBackendStore> Open(const std::string& connection);
    ~PostgresBackendStore() override;
    PostgresBackendStore(const PostgresBackendStore&) = delete;
    PostgresBackendStore& operator=(const PostgresBackendStore&) = delete;

    std::unique_ptr<IBackendTransaction> Begin(const std::string& environment) override;
    std::vector<std::string> ListPlayers(const std::string& environment, int limit) override;

private:
    class Transaction;

    explicit PostgresBackendStore(std::string connection) : m_connection(std::move(connection)) {}
    // An idle connection or a new one; null (logged) when none can be made.
    pg_conn* Take();
    void Give(pg_conn* connection);

    std::string m_connection;
    std::mutex m_mutex;
    std::vector<pg_conn*> m_idle;
};

}  // namespace QNBackend
