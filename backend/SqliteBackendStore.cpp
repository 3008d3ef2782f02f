/*
 * Stores players, their objects, kept answers and analytics records in SQLite over one shared
 * connection. Calls that arrive close together share a single database transaction, the group:
 * Begin opens it if needed and gives each call a savepoint, and Commit releases that savepoint and
 * waits until the whole group is settled. EndCall decides whether the group stays open for a
 * waiting caller or is committed now. Reads outside a transaction take the same connection lock
 * and end through EndCall as well. Prepared statements are cached and reused, so they must be
 * touched only while that lock is held.
 */
#include "backend/SqliteBackendStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using skid::Log;

// milliseconds: another back-end process on the same file holds the write lock for one request.
constexpr int BUSY_TIMEOUT_MS = 10000;
// Octal for read and write by the owner and nothing for others. open() applies it just to a file
// it creates, while the fchmod() in Open also sets it on a file that already existed.
constexpr mode_t OWNER_ONLY_FILE = 0600;

// The UNIQUE and PRIMARY KEY constraints do real work: the OR IGNORE and OR REPLACE statements
// below depend on them to spot duplicates. The integer ids give rows their order of arrival, which
// the listings and the pruning sort by. The two partial indexes can serve a query only if it
// repeats their expression and their object_type condition, so change both sides together.
constexpr const char* SCHEMA_SQL =
    "CREATE TABLE IF NOT EXISTS players (id INTEGER PRIMARY KEY, environment TEXT NOT NULL, player_id TEXT "
    "NOT "
    "NULL, creation_key TEXT NOT NULL, install_id TEXT NOT NULL, last_mutation_index INTEGER NOT NULL, "
    "locked "
    "INTEGER NOT NULL, UNIQUE (environment, player_id));"
    "CREATE TABLE IF NOT EXISTS objects (environment TEXT NOT NULL, player_id TEXT NOT NULL, object_type "
    "TEXT "
    "NOT NULL, document TEXT NOT NULL, PRIMARY KEY (environment, player_id, object_type)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS answers (id INTEGER PRIMARY KEY, environment TEXT NOT NULL, player_id TEXT "
    "NOT "
    "NULL, signature TEXT NOT NULL, code INTEGER NOT NULL, message TEXT NOT NULL, resources TEXT NOT NULL, "
    "UNIQUE (environment, player_id, signature));"
    "CREATE TABLE IF NOT EXISTS analytics_events (id INTEGER PRIMARY KEY, environment TEXT NOT NULL, "
    "player_id "
    "TEXT NOT NULL, received_on INTEGER NOT NULL, events TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS analytics_records (id INTEGER PRIMARY KEY, environment TEXT NOT NULL, "
    "player_id TEXT NOT NULL, "
    "received_on INTEGER NOT NULL, device_time_ms INTEGER NOT NULL, event_order INTEGER NOT NULL, event_type "
    "TEXT NOT NULL, "
    "record TEXT NOT NULL, UNIQUE (environment, player_id, device_time_ms, event_order, event_type));"
    // The operator's player search by vendor id and by country.
    "CREATE INDEX IF NOT EXISTS player_vendor_ids ON objects (environment, json_extract(document, "
    "'$.vendor_id')) "
    "WHERE object_type = 'player';"
    "CREATE INDEX IF NOT EXISTS player_countries ON objects (environment, lower(json_extract(document, "
    "'$.country'))) WHERE object_type = 'player';";

// As in the other statements here, ?1 is the environment. FindPlayer reads the columns by
// position, so their order is part of the contract.
constexpr const char* FIND_PLAYER_SQL =
    "SELECT creation_key, install_id, last_mutation_index, locked FROM players WHERE environment = ?1 AND "
    "player_id = ?2";
// A player that already exists leaves the table unchanged without an error; InsertPlayer notices
// it by the count of changed rows.
constexpr const char* INSERT_PLAYER_SQL =
    "INSERT OR IGNORE INTO players (environment, player_id, creation_key, install_id, last_mutation_index, "
    "locked) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// The creation key and the install id are not written again after the insert, so changes to them
// in a StoredPlayer have no effect here.
constexpr const char* UPDATE_PLAYER_SQL =
    "UPDATE players SET last_mutation_index = ?3, locked = ?4 WHERE environment = ?1 AND player_id = ?2";
constexpr const char* LIST_PLAYERS_SQL =
    "SELECT player_id FROM players WHERE environment = ?1 ORDER BY id LIMIT ?2";
constexpr const char* FIND_OBJECT_SQL =
    "SELECT document FROM objects WHERE environment = ?1 AND player_id = ?2 AND object_type = ?3";
constexpr const char* PUT_OBJECT_SQL =
    "INSERT OR REPLACE INTO objects (environment, player_id, object_type, document) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* FIND_ANSWER_SQL =
    "SELECT code, message, resources FROM answers WHERE environment = ?1 AND player_id = ?2 AND signature = "
    "?3";
constexpr const char* PUT_ANSWER_SQL =
    "INSERT OR IGNORE INTO answers (environment, player_id, signature, code, message, resources) VALUES (?1, "
    "?2, ?3, ?4, ?5, ?6)";
// Keeps the ?3 newest rows of one player. With ids 5, 6, 7, 8 and ?3 = 2, the subquery skips 8 and
// 7 and yields 6, so 5 and 6 are deleted. With too few rows it yields NULL, the comparison is not
// true, and nothing is deleted.
constexpr const char* PRUNE_ANSWERS_SQL =
    "DELETE FROM answers WHERE environment = ?1 AND player_id = ?2 AND id <= (SELECT id FROM answers WHERE "
    "environment = ?1 AND player_id = ?2 ORDER BY id DESC LIMIT 1 OFFSET ?3)";
// A record with the same environment, player, device time, order and type as a stored one is
// dropped silently, so sending a batch twice stores it once.
constexpr const char* ADD_EVENT_SQL =
    "INSERT OR IGNORE INTO analytics_records (environment, player_id, received_on, device_time_ms, "
    "event_order, event_type, "
    "record) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* LIST_EVENTS_SQL =
    "SELECT record FROM analytics_records WHERE environment = ?1 AND player_id = ?2 ORDER BY id LIMIT ?3";

// The operator's player search: the row ids of the players whose id starts with ?2, whose vendor id
// is ?2 or whose country is ?2 in any case (every player for an empty ?2), each branch on an index
// (named, since the planner without statistics prefers the primary key's scan).
#define MATCHED_SQL                                                                                         \
    "WITH matched(id) AS (SELECT id FROM players WHERE environment = ?1 AND ?2 = '' "                       \
    "UNION SELECT id FROM players WHERE environment = ?1 AND ?2 <> '' AND player_id >= ?2 AND player_id < " \
    "?2 "                                                                                                   \
    "|| char(1114111) "                                                                                     \
    "UNION SELECT p.id FROM objects o INDEXED BY player_vendor_ids JOIN players p ON p.environment = "      \
    "o.environment AND p.player_id = "                                                                      \
    "o.player_id WHERE o.environment = ?1 AND o.object_type = 'player' AND json_extract(o.document, "       \
    "'$.vendor_id') = ?2 "                                                                                  \
    "UNION SELECT p.id FROM objects o INDEXED BY player_countries JOIN players p ON p.environment = "       \
    "o.environment AND p.player_id = "                                                                      \
    "o.player_id WHERE o.environment = ?1 AND o.object_type = 'player' AND lower(json_extract(o.document, " \
    "'$.country')) = lower(?2)) "
// UNION removes duplicates, so a player matched by both id and country appears once. The prefix
// match is a range: for "ab" it runs from "ab" up to "ab" followed by the highest code point,
// which an index can serve. The page of ids is cut before the joins, so only its rows have their
// JSON read. The LEFT JOIN keeps players who have no 'player' object; their JSON columns are NULL.
constexpr const char* SEARCH_PLAYERS_SQL = MATCHED_SQL
    "SELECT p.player_id, json_extract(o.document, '$.country'), json_extract(o.document, '$.vendor_id'), "
    "p.locked, json_extract(o.document, '$.created_on') FROM (SELECT id FROM matched ORDER BY id LIMIT ?3 "
    "OFFSET "
    "?4) page JOIN players p ON p.id = page.id LEFT JOIN objects o ON o.environment = p.environment AND "
    "o.player_id = p.player_id AND o.object_type = 'player' ORDER BY p.id";
// Built from the same match as the search, so the total always follows the same rules as the
// pages.
constexpr const char* COUNT_SEARCH_SQL = MATCHED_SQL "SELECT count(*) FROM matched";
#undef MATCHED_SQL
// The inner query picks the newest rows and the outer one turns them back to oldest first: ids 1
// to 5 with a limit of 2 give 4, then 5.
constexpr const char* LIST_LATEST_EVENTS_SQL =
    "SELECT record FROM (SELECT id, record FROM analytics_records WHERE environment = ?1 AND player_id = ?2 "
    "ORDER BY id DESC LIMIT ?3) ORDER BY id";
// sum over no rows is NULL in SQL, so coalesce makes an environment without players report 0
// locked.
constexpr const char* COUNT_PLAYERS_SQL =
    "SELECT count(*), coalesce(sum(locked != 0), 0) FROM players WHERE environment = ?1";
constexpr const char* EACH_OBJECT_SQL =
    "SELECT player_id, document FROM objects WHERE environment = ?1 AND object_type = ?2";
constexpr const char* EACH_EVENT_SQL =
    "SELECT player_id, record FROM analytics_records WHERE environment = ?1 ORDER BY id";

// SQLITE_TRANSIENT makes SQLite copy the text at once. The statements are cached and outlive the
// strings bound to them, so a borrowed pointer would dangle. The explicit length keeps embedded
// zero bytes.
void Bind(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Bind(sqlite3_stmt* statement, int index, int64_t value) {
    sqlite3_bind_int64(statement, index, value);
}

// A NULL column becomes an empty string. The text is fetched before its byte count, since fetching
// may convert the value and change its size. The copy is needed because SQLite's buffer is valid
// only until the statement is stepped or reset.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Logs at most 40 characters of the SQL, which keeps the long schema out of the log. SQLite
// allocates the error text, so it has to be released with sqlite3_free, which accepts null.
bool Exec(sqlite3* database, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    Log::Error("backend store: {} failed: {}", std::string(sql).substr(0, 40), error ? error : "?");
    sqlite3_free(error);
    return false;
}

}  // namespace

// One call's share of the group, fenced off by the savepoint "call". It owns the connection lock
// from Begin until Commit gives it up or the object is destroyed, so the same thread must not call
// the store's other methods in between: the mutex is not recursive. The first database error marks
// the call as failed for good, and Commit then refuses.
class SqliteBackendStore::Transaction final : public IBackendTransaction {
public:
    Transaction(SqliteBackendStore& store, std::unique_lock<std::mutex> lock, std::string environment)
        : m_store(store), m_lock(std::move(lock)), m_environment(std::move(environment)) {}

    ~Transaction() override {
        if (m_finished) return;
        // Undoes this call's writes only; the group's earlier calls stay.
        m_store.ResetStatements();
        // ROLLBACK TO undoes the writes but leaves the savepoint on SQLite's stack, so RELEASE
        // must follow to remove it before another call opens its own.
        Exec(m_store.m_database, "ROLLBACK TO call");
        Exec(m_store.m_database, "RELEASE call");
        // Runs while m_lock is still held; members are destroyed after this body, and that is what
        // frees the connection.
        m_store.EndCall();
    }

    std::optional<StoredPlayer> FindPlayer(const std::string& playerId) override {
        sqlite3_stmt* statement = Prepared(FIND_PLAYER_SQL);
        if (!statement) return std::nullopt;
        Bind(statement, 2, playerId);
        const int step = sqlite3_step(statement);
        // SQLITE_DONE means there is no such player. Any other code is an error, which gives the
        // caller the same empty result but makes Commit fail later, so an error cannot pass for a
        // missing player in committed data.
        if (step != SQLITE_ROW) {
            if (step != SQLITE_DONE) Fail("find player");
            return std::nullopt;
        }
        StoredPlayer player;
        player.playerId = playerId;
        player.creationKey = ColumnText(statement, 0);
        player.installId = ColumnText(statement, 1);
        player.lastMutationIndex = sqlite3_column_int64(statement, 2);
        player.locked = sqlite3_column_int64(statement, 3) != 0;
        return player;
    }

    bool InsertPlayer(const StoredPlayer& player) override {
        sqlite3_stmt* statement = Prepared(INSERT_PLAYER_SQL);
        if (!statement) return false;
        Bind(statement, 2, player.playerId);
        Bind(statement, 3, player.creationKey);
        Bind(statement, 4, player.installId);
        Bind(statement, 5, player.lastMutationIndex);
        Bind(statement, 6, int64_t{player.locked ? 1 : 0});
        // A duplicate returns false without failing the transaction, so the caller can go on and
        // still commit.
        return Done(statement, "insert player") && sqlite3_changes(m_store.m_database) == 1;
    }

    bool UpdatePlayer(const StoredPlayer& player) override {
        sqlite3_stmt* statement = Prepared(UPDATE_PLAYER_SQL);
        if (!statement) return false;
        Bind(statement, 2, player.playerId);
        Bind(statement, 3, player.lastMutationIndex);
        Bind(statement, 4, int64_t{player.locked ? 1 : 0});
        // SQLite counts the rows matched by the WHERE clause, even if the values stay the same, so
        // false without a logged error means the player does not exist.
        return Done(statement, "update player") && sqlite3_changes(m_store.m_database) == 1;
    }

    std::optional<QNCore::JsonValue> FindObject(const std::string& playerId,
                                                const std::string& objectType) override {
        sqlite3_stmt* statement = Prepared(FIND_OBJECT_SQL);
        if (!statement) return std::nullopt;
        Bind(statement, 2, playerId);
        Bind(statement, 3, objectType);
        const int step = sqlite3_step(statement);
        if (step != SQLITE_ROW) {
            if (step != SQLITE_DONE) Fail("find object");
            return std::nullopt;
        }
        return DecodeStoredObject(ColumnText(statement, 0), objectType);
    }

    bool PutObject(const std::string& playerId, const std::string& objectType,
                   const QNCore::JsonValue& document) override {
        auto text = QNCore::JsonSerializer::JsonEncode(document);
        sqlite3_stmt* statement = text ? Prepared(PUT_OBJECT_SQL) : nullptr;
        // A document that cannot be encoded fails the whole call, so writes made earlier in it are
        // not committed without this one.
        if (!statement) return Fail("encode object");
        Bind(statement, 2, playerId);
        Bind(statement, 3, objectType);
        Bind(statement, 4, *text);
        return Done(statement, "put object");
    }

    std::optional<StoredAnswer> FindAnswer(const std::string& playerId,
                                           const std::string& signature) override {
        sqlite3_stmt* statement = Prepared(FIND_ANSWER_SQL);
        if (!statement) return std::nullopt;
        Bind(statement, 2, playerId);
        Bind(statement, 3, signature);
        const int step = sqlite3_step(statement);
        if (step != SQLITE_ROW) {
            if (step != SQLITE_DONE) Fail("find answer");
            return std::nullopt;
        }
        // The columns follow the order in FIND_ANSWER_SQL: code, message, resources.
        return StoredAnswer{static_cast<int>(sqlite3_column_int64(statement, 0)), ColumnText(statement, 1),
                            ColumnText(statement, 2)};
    }

    bool PutAnswer(const std::string& playerId, const std::string& signature,
                   const StoredAnswer& answer) override {
        sqlite3_stmt* statement = Prepared(PUT_ANSWER_SQL);
        if (!statement) return false;
        Bind(statement, 2, playerId);
        Bind(statement, 3, signature);
        Bind(statement, 4, int64_t{answer.code});
        Bind(statement, 5, answer.message);
        Bind(statement, 6, answer.resourcesText);
        // A signature already stored keeps its first answer, and that counts as success. Pruning
        // happens in the same savepoint, so the new answer and the removal of old ones take effect
        // together or not at all.
        if (!Done(statement, "put answer")) return false;
        statement = Prepared(PRUNE_ANSWERS_SQL);
        if (!statement) return false;
        Bind(statement, 2, playerId);
        Bind(statement, 3, int64_t{MAX_KEPT_ANSWERS - 1});
        return Done(statement, "prune answers");
    }

    bool AddAnalyticsEvent(const StoredAnalyticsEvent& event) override {
        sqlite3_stmt* statement = Prepared(ADD_EVENT_SQL);
        if (!statement) return false;
        Bind(statement, 2, event.playerId);
        Bind(statement, 3, event.receivedOn);
        Bind(statement, 4, event.deviceTimeMs);
        Bind(statement, 5, event.order);
        Bind(statement, 6, event.eventType);
        Bind(statement, 7, event.recordText);
        // True for a duplicate as well: an ignored insert also ends with SQLITE_DONE.
        return Done(statement, "add an analytics event");
    }

    // Success here means that the group's COMMIT succeeded, not just this call's own statements.
    // The method blocks until then, and a failed group makes each of its waiting calls return
    // false.
    bool Commit() override {
        if (m_finished) return false;
        if (m_failed) return false;  // the destructor rolls back
        m_store.ResetStatements();
        // Folds this call's writes into the group's transaction; nothing is durable yet. If it
        // fails, m_finished stays false, so the destructor still rolls back and ends the call.
        if (!Exec(m_store.m_database, "RELEASE call")) {
            m_failed = true;
            return false;
        }
        m_finished = true;
        // The pointer is copied before EndCall, which may settle this group and put a fresh one in
        // m_group. Waiting on the new one would miss the result.
        const std::shared_ptr<Group> group = m_store.m_group;
        // Counted before EndCall, which compares the number with MAX_GROUP.
        ++m_store.m_groupCalls;
        m_store.EndCall();
        // Must come before the wait. When EndCall leaves the group open, a later caller has to
        // take this lock to settle it; holding on to it would block both sides forever.
        m_lock.unlock();
        std::unique_lock settle(m_store.m_settleMutex);
        // The predicate returns at once if EndCall has already settled the group, and it also
        // covers spurious wake-ups.
        group->done.wait(settle, [&group] { return group->settled; });
        return group->committed;
    }

private:
    // The statement with the environment bound as ?1; null (and the transaction failed) when it
    // cannot be prepared.
    sqlite3_stmt* Prepared(const char* sql) {
        // Statements are shared by their SQL, so asking for the same one again resets it and drops
        // its earlier bindings and row. Read the columns before that.
        sqlite3_stmt* statement = m_store.Statement(sql);
        if (!statement) {
            Fail("prepare");
            return nullptr;
        }
        Bind(statement, 1, m_environment);
        return statement;
    }

    // For statements that return no rows: anything but SQLITE_DONE is a failure.
    bool Done(sqlite3_stmt* statement, const char* what) {
        if (sqlite3_step(statement) == SQLITE_DONE) return true;
        return Fail(what);
    }

    // Always returns false, so callers can return its result directly. The message is the
    // connection's latest error, so call this before running anything else on it.
    bool Fail(const char* what) {
        Log::Error("backend store: {} failed: {}", what, sqlite3_errmsg(m_store.m_database));
        m_failed = true;
        return false;
    }

    // A reference, so the store has to outlive its transactions.
    SqliteBackendStore& m_store;
    std::unique_lock<std::mutex> m_lock;
    std::string m_environment;
    bool m_failed = false;
    // Set once the savepoint is released; from then on the destructor does nothing, even if the
    // group fails later.
    bool m_finished = false;
};

std::unique_ptr<SqliteBackendStore> SqliteBackendStore::Open(const std::filesystem::path& file) {
    // Made owner-only before SQLite opens it; its -wal and -shm files take the same mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, OWNER_ONLY_FILE);
    if (fd < 0) {
        Log::Error("backend store: cannot create {}", file.string());
        return nullptr;
    }
    ::fchmod(fd, OWNER_ONLY_FILE);
    ::close(fd);

    sqlite3* database = nullptr;
    // No create flag is needed, since the file exists by now. FULLMUTEX makes SQLite serialize use
    // of the connection itself.
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        Log::Error("backend store: cannot open {}: {}", file.string(),
                   database ? sqlite3_errmsg(database) : "?");
        // SQLite can hand back a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close(database);
        return nullptr;
    }
    // From here the store owns the connection, so the early return below closes it through the
    // destructor.
    std::unique_ptr<SqliteBackendStore> store(new SqliteBackendStore(database));
    sqlite3_busy_timeout(database, BUSY_TIMEOUT_MS);
    // With synchronous=FULL in WAL mode each COMMIT waits for a disk sync, a cost that the calls
    // of one group share. The schema uses IF NOT EXISTS throughout, so reopening an existing file
    // keeps its data.
    if (!Exec(database, "PRAGMA journal_mode=WAL") || !Exec(database, "PRAGMA synchronous=FULL") ||
        !Exec(database, "PRAGMA foreign_keys=ON") || !Exec(database, SCHEMA_SQL))
        return nullptr;
    return store;
}

// A group exists from the start because Commit and CommitGroup use m_group without testing it.
SqliteBackendStore::SqliteBackendStore(sqlite3* database)
    : m_database(database), m_group(std::make_shared<Group>()) {}

SqliteBackendStore::~SqliteBackendStore() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, statement] : m_statements) sqlite3_finalize(statement);
    sqlite3_close(m_database);
}

sqlite3_stmt* SqliteBackendStore::Statement(const char* sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        // Resetting does not remove old parameter values, so they are cleared separately;
        // otherwise a value from an earlier call could stay bound.
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_database, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        // Failures are not cached, so the next request prepares the statement again.
        return nullptr;
    }
    m_statements.emplace(sql, statement);
    return statement;
}

// The Find methods return after the first row and leave their statements midway. This ends them
// before a savepoint or the transaction is closed; bindings stay in place.
void SqliteBackendStore::ResetStatements() {
    for (auto& [sql, statement] : m_statements) sqlite3_reset(statement);
}

// Raises the counter before blocking, so the current holder can see in EndCall that someone is
// waiting, and lowers it once the lock is held, so a holder does not count itself. Each Acquire
// must be followed by EndCall or CommitGroup before the lock is released, because an earlier
// holder may have left its group for this one to settle.
std::unique_lock<std::mutex> SqliteBackendStore::Acquire() {
    ++m_wanting;
    std::unique_lock lock(m_mutex);
    --m_wanting;
    return lock;
}

void SqliteBackendStore::EndCall() {
    // A failed statement can make SQLite roll the whole transaction back: then the group is lost
    // and is settled at once as failed.
    const bool lost = m_groupOpen && sqlite3_get_autocommit(m_database) != 0;
    // Leaves the group open if another caller is waiting and there is room. Say A finishes while B
    // waits: A's writes stay uncommitted, B joins the same transaction, and when B ends with
    // nobody waiting, one COMMIT settles both. MAX_GROUP bounds how long a steady stream of
    // callers can delay that.
    if (!lost && m_wanting.load() > 0 && m_groupCalls < MAX_GROUP) return;
    CommitGroup();
}

// Settles the current group and starts an empty one; the caller holds the connection lock. Without
// an open transaction the group is settled as not committed.
void SqliteBackendStore::CommitGroup() {
    bool committed = false;
    if (m_groupOpen) {
        // Zero means that the transaction is still open. Otherwise SQLite has already rolled it
        // back, and committed stays false.
        if (sqlite3_get_autocommit(m_database) == 0) {
            ResetStatements();
            committed = Exec(m_database, "COMMIT");
            // A failed COMMIT can leave the transaction open, which would make the next BEGIN
            // fail.
            if (!committed) Exec(m_database, "ROLLBACK");
        }
        m_groupOpen = false;
    }
    {
        // The flags change under the mutex the waiters use, so a waiter cannot test settled, miss
        // the notification and then sleep on.
        std::lock_guard settle(m_settleMutex);
        m_group->committed = committed;
        m_group->settled = true;
    }
    m_group->done.notify_all();
    // Waiters hold their own shared pointer to the old group, so it lives until the last of them
    // has read the result.
    m_group = std::make_shared<Group>();
    m_groupCalls = 0;
}

// Returns null when no transaction or savepoint can be opened. On success the lock moves into the
// returned object, so commit or destroy that object on the thread that called Begin.
std::unique_ptr<IBackendTransaction> SqliteBackendStore::Begin(const std::string& environment) {
    std::unique_lock lock = Acquire();
    if (!m_groupOpen) {
        // IMMEDIATE takes the write lock up front, so waiting for another process happens here and
        // not at a later write in the middle of a call. Calls that join an open group skip this
        // step.
        if (!Exec(m_database, "BEGIN IMMEDIATE")) {
            CommitGroup();  // nothing open: settles no one, but keeps the next call from waiting
            return nullptr;
        }
        m_groupOpen = true;
    }
    if (!Exec(m_database, "SAVEPOINT call")) {
        // The transaction itself may still hold earlier calls' writes, so the group ends by the
        // usual rule instead of being dropped.
        EndCall();
        return nullptr;
    }
    return std::make_unique<Transaction>(*this, std::move(lock), environment);
}

// Shares the connection with the open group, so it also sees writes that are not committed yet. A
// statement that cannot be prepared gives an empty list. SQLite treats a negative limit as no
// limit.
std::vector<std::string> SqliteBackendStore::ListPlayers(const std::string& environment, int limit) {
    std::vector<std::string> players;
    std::unique_lock lock = Acquire();
    if (sqlite3_stmt* statement = Statement(LIST_PLAYERS_SQL)) {
        Bind(statement, 1, environment);
        Bind(statement, 2, int64_t{limit});
        while (sqlite3_step(statement) == SQLITE_ROW) players.push_back(ColumnText(statement, 0));
        // Ends the read before EndCall, which may commit.
        sqlite3_reset(statement);
    }
    EndCall();
    return players;
}

std::vector<std::string> SqliteBackendStore::ListAnalyticsEvents(const std::string& environment,
                                                                 const std::string& playerId, int limit) {
    return ListEvents(LIST_EVENTS_SQL, environment, playerId, limit);
}

std::vector<std::string> SqliteBackendStore::ListLatestAnalyticsEvents(const std::string& environment,
                                                                       const std::string& playerId,
                                                                       int limit) {
    return ListEvents(LIST_LATEST_EVENTS_SQL, environment, playerId, limit);
}

// Serves both event listings, so any SQL passed in has to take environment, player and limit as ?1
// to ?3 and return the record as its first column.
std::vector<std::string> SqliteBackendStore::ListEvents(const char* sql, const std::string& environment,
                                                        const std::string& playerId, int limit) {
    std::vector<std::string> events;
    std::unique_lock lock = Acquire();
    if (sqlite3_stmt* statement = Statement(sql)) {
        Bind(statement, 1, environment);
        Bind(statement, 2, playerId);
        Bind(statement, 3, int64_t{limit});
        while (sqlite3_step(statement) == SQLITE_ROW) events.push_back(ColumnText(statement, 0));
        sqlite3_reset(statement);
    }
    EndCall();
    return events;
}

PlayerPage SqliteBackendStore::SearchPlayers(const std::string& environment, const std::string& text,
                                             int offset, int limit) {
    PlayerPage page;
    std::unique_lock lock = Acquire();
    // The count and the page run under one hold of the lock, so no other call through this store
    // can change the data between them. The total ignores the paging: an offset of 50 and a limit
    // of 25 return matches 51 to 75, whatever the total is.
    if (sqlite3_stmt* statement = Statement(COUNT_SEARCH_SQL)) {
        Bind(statement, 1, environment);
        Bind(statement, 2, text);
        if (sqlite3_step(statement) == SQLITE_ROW) page.total = sqlite3_column_int64(statement, 0);
        sqlite3_reset(statement);
    }
    if (sqlite3_stmt* statement = Statement(SEARCH_PLAYERS_SQL)) {
        Bind(statement, 1, environment);
        Bind(statement, 2, text);
        Bind(statement, 3, int64_t{limit});
        Bind(statement, 4, int64_t{offset});
        // For a player without a 'player' object the country and vendor id come out as empty
        // strings and the creation time as 0, SQLite's integer for NULL.
        while (sqlite3_step(statement) == SQLITE_ROW)
            page.players.push_back(
                PlayerRow{ColumnText(statement, 0), ColumnText(statement, 1), ColumnText(statement, 2),
                          sqlite3_column_int64(statement, 3) != 0, sqlite3_column_int64(statement, 4)});
        sqlite3_reset(statement);
    }
    EndCall();
    return page;
}

PlayerCounts SqliteBackendStore::CountPlayers(const std::string& environment) {
    PlayerCounts counts;
    std::unique_lock lock = Acquire();
    if (sqlite3_stmt* statement = Statement(COUNT_PLAYERS_SQL)) {
        Bind(statement, 1, environment);
        // An aggregate without GROUP BY gives exactly one row, even for an unknown environment, so
        // a single step is enough.
        if (sqlite3_step(statement) == SQLITE_ROW) {
            counts.players = sqlite3_column_int64(statement, 0);
            counts.locked = sqlite3_column_int64(statement, 1);
        }
        sqlite3_reset(statement);
    }
    EndCall();
    return counts;
}

// The rows are copied while the connection is held and visited after it is let go, so a slow
// visitor (the operator's summaries decode every row) never holds up the game's calls.
void SqliteBackendStore::VisitRows(const char* sql, const std::vector<std::string>& parameters,
                                   const Visit& visit) {
    // Holds the complete result in memory, so its size grows with the number of matching rows.
    std::vector<std::pair<std::string, std::string>> rows;
    {
        std::unique_lock lock = Acquire();
        if (sqlite3_stmt* statement = Statement(sql)) {
            // SQLite numbers parameters from 1, so parameters[0] becomes ?1. The list has to
            // follow the order used in the SQL.
            for (size_t i = 0; i < parameters.size(); ++i)
                Bind(statement, static_cast<int>(i) + 1, parameters[i]);
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.emplace_back(ColumnText(statement, 0), ColumnText(statement, 1));
            sqlite3_reset(statement);
        }
        EndCall();
    }
    // The lock is free here, so a visitor may call the store again. It sees the rows as they were
    // read, without later changes.
    for (const auto& [playerId, text] : rows) visit(playerId, text);
}

void SqliteBackendStore::ForEachObject(const std::string& environment, const std::string& objectType,
                                       const Visit& visit) {
    // EACH_OBJECT_SQL has no ORDER BY, so visitors must not depend on the order of the players.
    VisitRows(EACH_OBJECT_SQL, {environment, objectType}, visit);
}

void SqliteBackendStore::ForEachAnalyticsEvent(const std::string& environment, const Visit& visit) {
    // Events arrive in the order they were stored, with the players' records interleaved.
    VisitRows(EACH_EVENT_SQL, {environment}, visit);
}

}  // namespace QNBackend
