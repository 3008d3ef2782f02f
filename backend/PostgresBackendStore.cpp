/*
 * Stores players, their JSON documents, kept answers and analytics records in PostgreSQL, with the
 * environment as a column of every table. Connections come from a bounded pool: Take lends one,
 * waiting if need be, and Give returns it. Begin passes a connection to a Transaction, which holds
 * it until destroyed and rolls back unless Commit succeeded. After one failed statement a
 * Transaction refuses further ones and cannot commit, so callers may check for failure at the end.
 * The listing, counting and visiting methods borrow a connection for single statements outside
 * such a transaction.
 */
#include "backend/PostgresBackendStore.h"

#include <algorithm>
#include <cstdlib>

#include <libpq-fe.h>

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using skid::Log;

// Held while the tables are made, so two processes starting together do not race on them.
constexpr const char* SCHEMA_LOCK_SQL = "SELECT pg_advisory_lock(7211001)";
// The lock belongs to the session and outlives a transaction, so it has to be released before the
// connection goes to the pool.
constexpr const char* SCHEMA_UNLOCK_SQL = "SELECT pg_advisory_unlock(7211001)";
// Safe to repeat at each start, since existing tables are left as they are. The growing ids record
// insertion order, which the listings sort by, and the UNIQUE constraints are what the ON CONFLICT
// clauses below rely on.
constexpr const char* SCHEMA_SQL =
    "CREATE TABLE IF NOT EXISTS players (id BIGSERIAL PRIMARY KEY, environment TEXT NOT NULL, player_id TEXT "
    "NOT "
    "NULL, creation_key TEXT NOT NULL, install_id TEXT NOT NULL, last_mutation_index BIGINT NOT NULL, locked "
    "BOOLEAN NOT NULL, UNIQUE (environment, player_id));"
    "CREATE TABLE IF NOT EXISTS objects (environment TEXT NOT NULL, player_id TEXT NOT NULL, object_type "
    "TEXT NOT "
    "NULL, document TEXT NOT NULL, PRIMARY KEY (environment, player_id, object_type));"
    "CREATE TABLE IF NOT EXISTS answers (id BIGSERIAL PRIMARY KEY, environment TEXT NOT NULL, player_id TEXT "
    "NOT "
    "NULL, signature TEXT NOT NULL, code INTEGER NOT NULL, message TEXT NOT NULL, resources TEXT NOT NULL, "
    "UNIQUE "
    "(environment, player_id, signature));"
    "CREATE TABLE IF NOT EXISTS analytics_events (id BIGSERIAL PRIMARY KEY, environment TEXT NOT NULL, "
    "player_id "
    "TEXT NOT NULL, received_on BIGINT NOT NULL, events TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS analytics_records (id BIGSERIAL PRIMARY KEY, environment TEXT NOT NULL, "
    "player_id TEXT NOT NULL, "
    "received_on BIGINT NOT NULL, device_time_ms BIGINT NOT NULL, event_order BIGINT NOT NULL, event_type "
    "TEXT NOT NULL, "
    "record TEXT NOT NULL, UNIQUE (environment, player_id, device_time_ms, event_order, event_type));";

// FOR UPDATE holds the row until the transaction ends, so two calls for one player run one after
// the other and cannot both act on the same last mutation index.
constexpr const char* FIND_PLAYER_SQL =
    "SELECT creation_key, install_id, last_mutation_index, locked FROM players WHERE environment = $1 AND "
    "player_id = $2 FOR UPDATE";
// A taken player id inserts no row instead of raising an error, which would abort the transaction;
// InsertPlayer sees this in the row count.
constexpr const char* INSERT_PLAYER_SQL =
    "INSERT INTO players (environment, player_id, creation_key, install_id, last_mutation_index, locked) "
    "VALUES "
    "($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING";
// The creation key and install id are not updated here, so changes to them in a StoredPlayer are
// not saved.
constexpr const char* UPDATE_PLAYER_SQL =
    "UPDATE players SET last_mutation_index = $3, locked = $4 WHERE environment = $1 AND player_id = $2";
constexpr const char* LIST_PLAYERS_SQL =
    "SELECT player_id FROM players WHERE environment = $1 ORDER BY id LIMIT $2";
constexpr const char* FIND_OBJECT_SQL =
    "SELECT document FROM objects WHERE environment = $1 AND player_id = $2 AND object_type = $3";
// Replaces the whole document, so a caller must read it, change it and write all of it back.
constexpr const char* PUT_OBJECT_SQL =
    "INSERT INTO objects (environment, player_id, object_type, document) VALUES ($1, $2, $3, $4) ON CONFLICT "
    "(environment, player_id, object_type) DO UPDATE SET document = EXCLUDED.document";
// Two resends of one unsigned creation must not both create: the first holds this lock until it
// commits, and the second then finds its answer.
constexpr const char* LOCK_ANSWER_SQL =
    "SELECT pg_advisory_xact_lock(hashtextextended($1 || chr(10) || $2 || chr(10) || $3, 0))";
// Run after the lock above, as a statement of its own, so that it sees an answer committed while
// the lock was awaited.
constexpr const char* FIND_ANSWER_SQL =
    "SELECT code, message, resources FROM answers WHERE environment = $1 AND player_id = $2 AND signature = "
    "$3";
// The first answer under a signature stays; a second one is dropped without an error.
constexpr const char* PUT_ANSWER_SQL =
    "INSERT INTO answers (environment, player_id, signature, code, message, resources) VALUES ($1, $2, $3, "
    "$4, $5, "
    "$6) ON CONFLICT DO NOTHING";
constexpr const char* PRUNE_ANSWERS_SQL =
    "DELETE FROM answers WHERE environment = $1 AND player_id = $2 AND id <= (SELECT id FROM answers WHERE "
    "environment = $1 AND player_id = $2 ORDER BY id DESC LIMIT 1 OFFSET $3)";
// An event with the same player, device time, order and type is taken as a resend and ignored.
constexpr const char* ADD_EVENT_SQL =
    "INSERT INTO analytics_records (environment, player_id, received_on, device_time_ms, event_order, "
    "event_type, "
    "record) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING";
// Takes the oldest records: with ids 1 to 5 and a limit of 2 it gives 1 and 2, where
// LIST_LATEST_EVENTS_SQL gives 4 and 5.
constexpr const char* LIST_EVENTS_SQL =
    "SELECT record FROM analytics_records WHERE environment = $1 AND player_id = $2 ORDER BY id LIMIT $3";

// The operator's player search: the player's record gives country and vendor id. $2 is the search
// text ('' for every player).
#define SEARCH_FROM_SQL                                                                                   \
    " FROM players p LEFT JOIN objects o ON o.environment = p.environment AND o.player_id = p.player_id " \
    "AND o.object_type = 'player' WHERE p.environment = $1 AND ($2 = '' OR left(p.player_id, "            \
    "length($2)) = $2 OR o.document::json->>'vendor_id' = $2 OR "                                         \
    "lower(o.document::json->>'country') = lower($2))"
// The left join keeps players without a document, who show empty texts and a creation time of 0.
// The search text matches the start of an id, a whole vendor id, or a country in any letter case.
// It is compared with left() and not LIKE, so % and _ are ordinary characters.
constexpr const char* SEARCH_PLAYERS_SQL =
    "SELECT p.player_id, coalesce(o.document::json->>'country', ''), "
    "coalesce(o.document::json->>'vendor_id', "
    "''), p.locked, coalesce((o.document::json->>'created_on')::bigint, 0)" SEARCH_FROM_SQL
    " ORDER BY p.id LIMIT $3 OFFSET $4";
// Shares its FROM and WHERE with the search, so the total counts the same players that the pages
// list.
constexpr const char* COUNT_SEARCH_SQL = "SELECT count(*)" SEARCH_FROM_SQL;
#undef SEARCH_FROM_SQL
// The inner query picks the newest rows and the outer one puts them back in order of arrival.
constexpr const char* LIST_LATEST_EVENTS_SQL =
    "SELECT record FROM (SELECT id, record FROM analytics_records WHERE environment = $1 AND player_id = $2 "
    "ORDER BY id DESC LIMIT $3) AS latest ORDER BY id";
constexpr const char* COUNT_PLAYERS_SQL =
    "SELECT count(*), count(*) FILTER (WHERE locked) FROM players WHERE environment = $1";
// Has no ORDER BY, so visitors must not depend on the order of the players.
constexpr const char* EACH_OBJECT_SQL =
    "SELECT player_id, document FROM objects WHERE environment = $1 AND object_type = $2";
constexpr const char* EACH_EVENT_SQL =
    "SELECT player_id, record FROM analytics_records WHERE environment = $1 ORDER BY id";

// Frees a result on each way out, early returns included.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Values travel apart from the SQL, so they need no quoting. The pointers refer into the
// parameters, which outlive this blocking call. Results come back as text, so callers parse
// numbers and compare booleans with "t".
Result Run(PGconn* connection, const char* sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const auto& parameter : parameters) values.push_back(parameter.c_str());
    return Result(PQexecParams(connection, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
}

// A query that finds no rows succeeds too, so callers check the row count themselves. A null
// result reads as a fatal error and gives false.
bool Succeeded(const Result& result) {
    const ExecStatusType status = PQresultStatus(result.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// For statements without parameters. PQexec accepts several statements in one text, as the table
// script needs, which PQexecParams does not.
bool Exec(PGconn* connection, const char* sql) {
    Result result(PQexec(connection, sql));
    if (Succeeded(result)) return true;
    // The first 40 characters name the statement without putting the whole table script in the
    // log.
    Log::Error("backend store: {} failed: {}", std::string(sql).substr(0, 40), PQerrorMessage(connection));
    return false;
}

}  // namespace

// Owns its connection from Begin to destruction and refers to the store, which must therefore
// outlive it.
class PostgresBackendStore::Transaction final : public IBackendTransaction {
public:
    Transaction(PostgresBackendStore& store, PGconn* connection, std::string environment)
        : m_store(store), m_connection(connection), m_environment(std::move(environment)) {}

    // The rollback comes before the connection is returned; otherwise the next borrower would
    // start inside this unfinished transaction. It also covers a failed COMMIT.
    ~Transaction() override {
        if (!m_finished) Exec(m_connection, "ROLLBACK");
        m_store.Give(m_connection);
    }

    // None means no such player or a failed statement; in the second case Commit will also refuse.
    std::optional<StoredPlayer> FindPlayer(const std::string& playerId) override {
        Result result = Query(FIND_PLAYER_SQL, {playerId});
        if (!result || PQntuples(result.get()) != 1) return std::nullopt;
        StoredPlayer player;
        player.playerId = playerId;
        player.creationKey = PQgetvalue(result.get(), 0, 0);
        player.installId = PQgetvalue(result.get(), 0, 1);
        player.lastMutationIndex = std::stoll(PQgetvalue(result.get(), 0, 2));
        player.locked = std::string(PQgetvalue(result.get(), 0, 3)) == "t";
        return player;
    }

    // False without failing the transaction when the id exists: the statement succeeded but
    // changed 0 rows.
    bool InsertPlayer(const StoredPlayer& player) override {
        Result result =
            Query(INSERT_PLAYER_SQL, {player.playerId, player.creationKey, player.installId,
                                      std::to_string(player.lastMutationIndex), player.locked ? "t" : "f"});
        return result && std::string(PQcmdTuples(result.get())) == "1";
    }

    // Also false when no row matches, so an unknown player is not created by an update.
    bool UpdatePlayer(const StoredPlayer& player) override {
        Result result = Query(UPDATE_PLAYER_SQL, {player.playerId, std::to_string(player.lastMutationIndex),
                                                  player.locked ? "t" : "f"});
        return result && std::string(PQcmdTuples(result.get())) == "1";
    }

    std::optional<QNCore::JsonValue> FindObject(const std::string& playerId,
                                                const std::string& objectType) override {
        Result result = Query(FIND_OBJECT_SQL, {playerId, objectType});
        if (!result || PQntuples(result.get()) != 1) return std::nullopt;
        return DecodeStoredObject(PQgetvalue(result.get(), 0, 0), objectType);
    }

    bool PutObject(const std::string& playerId, const std::string& objectType,
                   const QNCore::JsonValue& document) override {
        // A document that cannot be encoded fails the whole transaction, so the writes made before
        // it are not committed without it.
        auto text = QNCore::JsonSerializer::JsonEncode(document);
        if (!text) return Fail("encode object");
        return static_cast<bool>(Query(PUT_OBJECT_SQL, {playerId, objectType, *text}));
    }

    std::optional<StoredAnswer> FindAnswer(const std::string& playerId,
                                           const std::string& signature) override {
        // The lock is taken even when no answer exists, since that is when two resends could both
        // create. If locking fails the transaction is marked failed, so a caller that reads none
        // as "not seen yet" cannot commit a second creation.
        if (!Query(LOCK_ANSWER_SQL, {playerId, signature})) return std::nullopt;
        Result result = Query(FIND_ANSWER_SQL, {playerId, signature});
        if (!result || PQntuples(result.get()) != 1) return std::nullopt;
        return StoredAnswer{std::stoi(PQgetvalue(result.get(), 0, 0)), PQgetvalue(result.get(), 0, 1),
                            PQgetvalue(result.get(), 0, 2)};
    }

    bool PutAnswer(const std::string& playerId, const std::string& signature,
                   const StoredAnswer& answer) override {
        // Storing and pruning share the transaction, so both take effect or neither does. A
        // signature that already has an answer still counts as success.
        return Query(PUT_ANSWER_SQL, {playerId, signature, std::to_string(answer.code), answer.message,
                                      answer.resourcesText}) &&
               Query(PRUNE_ANSWERS_SQL, {playerId, std::to_string(MAX_KEPT_ANSWERS - 1)});
    }

    // True for an ignored duplicate as well, so a client that resends its events is not told of a
    // failure.
    bool AddAnalyticsEvent(const StoredAnalyticsEvent& event) override {
        return static_cast<bool>(
            Query(ADD_EVENT_SQL,
                  {event.playerId, std::to_string(event.receivedOn), std::to_string(event.deviceTimeMs),
                   std::to_string(event.order), event.eventType, event.recordText}));
    }

    bool Commit() override {
        // PostgreSQL answers COMMIT in a failed transaction with a rollback but reports the
        // command as completed, so the failure has to be caught here and not from the result.
        if (m_finished || m_failed) return false;
        m_finished = Exec(m_connection, "COMMIT");
        return m_finished;
    }

private:
    // The statement run with the environment as $1; null (and the transaction failed) on an error.
    Result Query(const char* sql, std::vector<std::string> parameters) {
        // The server would reject further statements anyway; stopping here keeps the first error
        // as the one in the log.
        if (m_failed) return nullptr;
        // Callers leave the environment out, so their first parameter is $2 in the SQL: FindPlayer
        // passes one value for a statement that uses $1 and $2.
        parameters.insert(parameters.begin(), m_environment);
        Result result = Run(m_connection, sql, parameters);
        if (Succeeded(result)) return result;
        Fail(PQresultErrorMessage(result.get()));
        return nullptr;
    }

    // Returns false so that a caller can fail and return in one step.
    bool Fail(const char* what) {
        Log::Error("backend store: a statement failed: {}", what);
        m_failed = true;
        return false;
    }

    PostgresBackendStore& m_store;
    PGconn* m_connection;
    std::string m_environment;
    bool m_failed = false;
    // Set only by a successful COMMIT; until then the destructor rolls back.
    bool m_finished = false;
};

// Connects at once, so a wrong connection text or an unreachable server shows up here as null and
// not at the first call.
std::unique_ptr<PostgresBackendStore> PostgresBackendStore::Open(const std::string& connection,
                                                                 int maxConnections) {
    // A limit of 0 or less becomes 1, since Take would otherwise wait for ever.
    std::unique_ptr<PostgresBackendStore> store(
        new PostgresBackendStore(connection, std::max(1, maxConnections)));
    PGconn* first = store->Take();
    if (!first) return nullptr;
    const bool ready = Exec(first, SCHEMA_LOCK_SQL) && Exec(first, SCHEMA_SQL);
    // Run even when making the tables failed, because closing the session would otherwise be the
    // only thing to release the lock for other processes.
    Exec(first, SCHEMA_UNLOCK_SQL);
    store->Give(first);
    return ready ? std::move(store) : nullptr;
}

// Closes the idle connections; those still lent out are not in this list, so transactions must end
// first.
PostgresBackendStore::~PostgresBackendStore() {
    for (PGconn* connection : m_idle) PQfinish(connection);
}

// m_open counts idle, lent and still connecting connections together, and it is changed under the
// mutex. Null means that connecting failed; a full pool makes the caller wait instead.
PGconn* PostgresBackendStore::Take() {
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (!m_idle.empty()) {
                PGconn* connection = m_idle.back();
                m_idle.pop_back();
                // PQstatus gives the last known state without asking the server. A broken
                // connection is closed and its place freed, so the loop can go on to the next one
                // or open a new one.
                if (PQstatus(connection) == CONNECTION_OK) return connection;
                PQfinish(connection);
                --m_open;
            }
            if (m_open < m_maxConnections) break;
            // The wait releases the mutex, and the loop then looks again, because another thread
            // may have taken the returned connection first. With a limit of 2 and both lent, a
            // third caller stops here until Give runs.
            m_given.wait(lock);
        }
        ++m_open;  // this thread's, made below without the lock
    }
    // Connecting can be slow, so it is done without the mutex, and other threads can still take
    // and return connections.
    PGconn* connection = PQconnectdb(m_connection.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        Log::Error("backend store: cannot connect to PostgreSQL: {}", PQerrorMessage(connection));
        PQfinish(connection);
        {
            // The place reserved above is given back and one waiter woken; without this each
            // failed attempt would shrink the pool for good.
            std::lock_guard lock(m_mutex);
            --m_open;
        }
        m_given.notify_one();
        return nullptr;
    }
    // The server's notices ("relation already exists, skipping") are not ours to print.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return connection;
}

// Broken connections are returned here too, and Take discards them later, so the count of open
// ones need not change.
void PostgresBackendStore::Give(PGconn* connection) {
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(connection);
    }
    m_given.notify_one();
}

// The isolation level is stated so that a server default cannot alter it: FindAnswer needs its
// second statement to see what was committed during the first. On a failed BEGIN the connection
// goes straight back to the pool.
std::unique_ptr<IBackendTransaction> PostgresBackendStore::Begin(const std::string& environment) {
    PGconn* connection = Take();
    if (!connection) return nullptr;
    if (!Exec(connection, "BEGIN ISOLATION LEVEL READ COMMITTED")) {
        Give(connection);
        return nullptr;
    }
    return std::make_unique<Transaction>(*this, connection, environment);
}

// Lists players in order of insertion. A failure gives an empty list, the same as an environment
// without players.
std::vector<std::string> PostgresBackendStore::ListPlayers(const std::string& environment, int limit) {
    std::vector<std::string> players;
    PGconn* connection = Take();
    if (!connection) return players;
    Result result = Run(connection, LIST_PLAYERS_SQL, {environment, std::to_string(limit)});
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            players.emplace_back(PQgetvalue(result.get(), row, 0));
    Give(connection);
    return players;
}

std::vector<std::string> PostgresBackendStore::ListAnalyticsEvents(const std::string& environment,
                                                                   const std::string& playerId, int limit) {
    std::vector<std::string> events;
    PGconn* connection = Take();
    if (!connection) return events;
    Result result = Run(connection, LIST_EVENTS_SQL, {environment, playerId, std::to_string(limit)});
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            events.emplace_back(PQgetvalue(result.get(), row, 0));
    Give(connection);
    return events;
}

// Gives the newest records but with the oldest of them first, so the last element is the latest
// arrival.
std::vector<std::string> PostgresBackendStore::ListLatestAnalyticsEvents(const std::string& environment,
                                                                         const std::string& playerId,
                                                                         int limit) {
    std::vector<std::string> events;
    PGconn* connection = Take();
    if (!connection) return events;
    Result result = Run(connection, LIST_LATEST_EVENTS_SQL, {environment, playerId, std::to_string(limit)});
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            events.emplace_back(PQgetvalue(result.get(), row, 0));
    Give(connection);
    return events;
}

// Counting and fetching are separate statements, so a player added in between can make the total
// differ from the page. If one fails, the other's part is still filled in.
PlayerPage PostgresBackendStore::SearchPlayers(const std::string& environment, const std::string& text,
                                               int offset, int limit) {
    PlayerPage page;
    PGconn* connection = Take();
    if (!connection) return page;
    Result count = Run(connection, COUNT_SEARCH_SQL, {environment, text});
    if (Succeeded(count) && PQntuples(count.get()) == 1)
        page.total = std::atoll(PQgetvalue(count.get(), 0, 0));
    // The SQL takes the limit before the offset, the reverse of this method's arguments. An offset
    // of 20 with a limit of 10 gives the 21st to the 30th match.
    Result result = Run(connection, SEARCH_PLAYERS_SQL,
                        {environment, text, std::to_string(limit), std::to_string(offset)});
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            page.players.push_back(PlayerRow{
                PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1),
                PQgetvalue(result.get(), row, 2), std::string(PQgetvalue(result.get(), row, 3)) == "t",
                std::atoll(PQgetvalue(result.get(), row, 4))});
    Give(connection);
    return page;
}

// Both numbers come from one statement and so describe the same moment; on a failure the counts
// keep their initial values.
PlayerCounts PostgresBackendStore::CountPlayers(const std::string& environment) {
    PlayerCounts counts;
    PGconn* connection = Take();
    if (!connection) return counts;
    Result result = Run(connection, COUNT_PLAYERS_SQL, {environment});
    if (Succeeded(result) && PQntuples(result.get()) == 1) {
        counts.players = std::atoll(PQgetvalue(result.get(), 0, 0));
        counts.locked = std::atoll(PQgetvalue(result.get(), 0, 1));
    }
    Give(connection);
    return counts;
}

void PostgresBackendStore::ForEachObject(const std::string& environment, const std::string& objectType,
                                         const Visit& visit) {
    PGconn* connection = Take();
    if (!connection) return;
    Result result = Run(connection, EACH_OBJECT_SQL, {environment, objectType});
    // The result is held in client memory, so the connection can go back before the visits. A
    // visitor may then use the store itself, even with a pool of one, and a slow visitor keeps no
    // connection busy.
    Give(connection);
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            visit(PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1));
}

// Visits in order of arrival across all players of the environment. The whole result is loaded
// before the first visit, so memory use grows with the number of records.
void PostgresBackendStore::ForEachAnalyticsEvent(const std::string& environment, const Visit& visit) {
    PGconn* connection = Take();
    if (!connection) return;
    Result result = Run(connection, EACH_EVENT_SQL, {environment});
    Give(connection);
    if (Succeeded(result))
        for (int row = 0; row < PQntuples(result.get()); ++row)
            visit(PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1));
}

}  // namespace QNBackend
