#pragma once

#include <optional>
#include <string>

#include "core/json/JsonValue.h"

namespace QNBackend {

class BackendService;
class FaultScript;
class RequestLog;
class RequestStats;

// What each page of the operator's console shows, as JSON (the console's endpoints answer these
// as they stand). Reads only: the changes are the console server's, which audits them.
class ConsolePages {
public:
    // The log and the statistics are optional.
    ConsolePages(BackendService& service, FaultScript& faults, RequestLog* log, RequestStats* stats);

    // Players and locks, the gate, the active fault rules, the settings document's stamp, and per
    // minute of the last hour the requests, their p99 and the error codes.
    QNCore::JsonValue Overview(const std::string& environment);
    // One page of a search (see IBackendStore::SearchPlayers); page from 1.
    QNCore::JsonValue Players(const std::string& environment, const std::string& text, int page, int perPage);
    // Identity fields (never the creation key), A/B groups, bank, inventory, the mutation history
    // with the indexes each batch applied, refused and skipped, the consent record, the player's
    // last requests and last analytics events; none for an unknown player.
    std::optional<QNCore::JsonValue> Player(const std::string& environment, const std::string& playerId);
    // The document served, its stamp and version, and the history (newest first, without documents).
    QNCore::JsonValue Settings(const std::string& environment);
    // Per A/B test and group: players, and from their stored events the races played, the mean of
    // each player's highest level number and the sessions per player, with the counts behind each.
    QNCore::JsonValue AbTests(const std::string& environment);
    // The last request log lines, oldest first, of one environment (empty: any) and one player
    // (empty: any).
    QNCore::JsonValue Log(size_t lines, const std::string& environment, const std::string& player);

    static constexpr const char* GAME_OVER_EVENT = "zelvoro_game_over_stats";
    static constexpr const char* SESSION_EVENT = "session_length";
    static constexpr const char* LEVEL_PARAMETER = "level_number";
    static constexpr int MAX_PER_PAGE = 200;

private:
    BackendService& m_service;
    FaultScript& m_faults;
    RequestLog* m_log;
    RequestStats* m_stats;
};

}  // namespace QNBackend
