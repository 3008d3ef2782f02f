#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/JsonValue.h"

namespace QNBackend {

// One player of one environment as the back-end keeps it. The creation key is the player's signing
// secret: it must stay readable to verify signatures, so the database file is the owner's alone and
// no key ever reaches a log.
struct StoredPlayer {
    std::string playerId;
    std::string creationKey;
    std::string installId;
    // The highest mutation index counted for this player (applied or refused); 0 before any.
    int64_t lastMutationIndex = 0;
    bool locked = false;
};

// The first answer given to a mutating call, kept under its signature so that a resend gets it
// again without being applied twice. The envelope (and its "time") is made anew for each resend.
// One analytics event of a player, as the game recorded it. The device time, the order and the
// name tell one event from another: a batch sent twice is kept once.
struct StoredAnalyticsEvent {
    std::string playerId;
    int64_t receivedOn = 0;
    int64_t deviceTimeMs = 0;
    int64_t order = 0;
    std::string eventType;
    std::string recordText;  // the event's JSON object as received
};

struct StoredAnswer {
    int code = 0;
    std::string message;
    std::string resourcesText;
};

// One row of the operator's player list: what the search looks at, read from the player's record.
struct PlayerRow {
    std::string playerId;
    std::string country;
    std::string vendorId;
    bool locked = false;
    int64_t createdOn = 0;
};

// One page of a player search, and how many players match in all.
struct PlayerPage {
    int64_t total = 0;
    std::vector<PlayerRow> players;
};

struct PlayerCounts {
    int64_t players = 0;
    int64_t locked = 0;
};

// One unit of work on one environment's data. Reads see the transaction's own writes. Nothing is
// kept unless Commit answers true; a transaction dropped without it is rolled back. Every write of
// one transaction lands together or not at all, so an answer sent after Commit always describes data
// that is on disk.
class IBackendTransaction {
public:
    virtual ~IBackendTransaction() = default;

    virtual std::optional<StoredPlayer> FindPlayer(const std::string& playerId) = 0;
    // False when the id is taken or the write failed.
    virtual bool InsertPlayer(const StoredPlayer& player) = 0;
    // Writes lastMutationIndex and locked.
    virtual bool UpdatePlayer(const StoredPlayer& player) = 0;

    // The player's object of that type ("player", "bank", "base_inventory", ...), or none.
    virtual std::optional<QNCore::JsonValue> FindObject(const std::string& playerId,
                                                        const std::string& objectType) = 0;
    virtual bool PutObject(const std::string& playerId, const std::string& objectType,
                           const QNCore::JsonValue& document) = 0;

    virtual std::optional<StoredAnswer> FindAnswer(const std::string& playerId,
                                                   const std::string& signature) = 0;
    // Keeps the newest answers per player only (MAX_KEPT_ANSWERS), so the table cannot grow without end.
    virtual bool PutAnswer(const std::string& playerId, const std::string& signature,
                           const StoredAnswer& answer) = 0;

    // True also when the event was already held (and is then ignored).
    virtual bool AddAnalyticsEvent(const StoredAnalyticsEvent& event) = 0;

    virtual bool Commit() = 0;

    static constexpr int MAX_KEPT_ANSWERS = 64;
};

// Where the back-end keeps its players. Calls are safe from any thread; transactions of one store
// never interleave their writes for one player.
class IBackendStore {
public:
    virtual ~IBackendStore() = default;

    // None (logged) when the store cannot start one.
    virtual std::unique_ptr<IBackendTransaction> Begin(const std::string& environment) = 0;
    // Up to `limit` player ids of the environment, oldest first (for the operator).
    virtual std::vector<std::string> ListPlayers(const std::string& environment, int limit) = 0;
    // Up to `limit` of the player's analytics events (their JSON objects), in the order received.
    virtual std::vector<std::string> ListAnalyticsEvents(const std::string& environment,
                                                         const std::string& playerId, int limit) = 0;

    // The player's last `limit` analytics events, in the order received (for the operator's page).
    virtual std::vector<std::string> ListLatestAnalyticsEvents(const std::string& environment,
                                                               const std::string& playerId, int limit) = 0;
    // The players whose id starts with `text`, whose vendor id is `text` or whose country is `text`
    // (any case); every player for an empty text. Oldest first, `limit` from `offset`.
    virtual PlayerPage SearchPlayers(const std::string& environment, const std::string& text, int offset,
                                     int limit) = 0;
    virtual PlayerCounts CountPlayers(const std::string& environment) = 0;
    // Every player's object of one type (its JSON text), and every analytics event of the environment
    // (player id and the event's JSON text), in no promised order; for the operator's summaries.
    using Visit = std::function<void(const std::string& playerId, const std::string& text)>;
    virtual void ForEachObject(const std::string& environment, const std::string& objectType,
                               const Visit& visit) = 0;
    virtual void ForEachAnalyticsEvent(const std::string& environment, const Visit& visit) = 0;
};

// A stored object's text read back: none (logged) when it is not a JSON object, which only a damaged
// database gives.
std::optional<QNCore::JsonValue> DecodeStoredObject(const std::string& text, const std::string& objectType);

}  // namespace QNBackend
