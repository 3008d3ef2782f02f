/*
 * Builds the JSON tables behind the console's pages from the store, the settings, the fault
 * script, the request log and the request statistics. Most pages are gathered for one environment;
 * the log page treats it as an optional filter. Stored and logged texts go through Decode, after
 * which they are filtered, counted or copied into the answer. The request log and the statistics
 * may be absent: their lists are then empty, and a "has_" flag lets the page tell that apart from
 * having no traffic.
 */
#include "backend/ConsolePages.h"

#include <algorithm>
#include <map>
#include <set>

#include "backend/BackendService.h"
#include "backend/FaultScript.h"
#include "backend/PlayerCalls.h"
#include "backend/RequestLog.h"
#include "backend/RequestStats.h"
#include "core/json/JsonSerializer.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr size_t PLAYER_REQUESTS = 50;
constexpr int PLAYER_EVENTS = 100;
constexpr const char* MUTATION_PATH = "/partial-online-data";

// Text that does not parse becomes a null value instead of an error, so one bad row does not stop
// a whole page.
JsonValue Decode(const std::string& text) {
    return QNCore::JsonSerializer::JsonDecode(text).value_or(JsonValue());
}

// A parameter the game may send as a number or as its text.
std::optional<int64_t> WholeNumber(const JsonValue& value) {
    if (value.IsNumber()) return value.AsInt64();
    if (value.IsString()) {
        try {
            size_t used = 0;
            const int64_t number = std::stoll(*value.GetString(), &used);
            // stoll stops at the first character that is not part of the number, so the count must
            // cover the whole text: "12" gives 12, while "12abc" uses 2 of 5 characters and gives
            // none. Text without digits or out of range throws, and ends as none too.
            if (used == value.GetString()->size()) return number;
        } catch (...) {
        }
    }
    return std::nullopt;
}

// The size test comes first because the unsigned subtraction would wrap round for a text shorter
// than the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ConsolePages::ConsolePages(BackendService& service, FaultScript& faults, RequestLog* log, RequestStats* stats)
    : m_service(service), m_faults(faults), m_log(log), m_stats(stats) {}

JsonValue ConsolePages::Overview(const std::string& environment) {
    const PlayerCounts counts = m_service.Store().CountPlayers(environment);
    // An environment without a gate state is shown with the default one.
    const auto gate = m_service.Gate(environment).value_or(BackendService::GateState{});
    JsonList activeFaults;
    const JsonValue rules = Decode(m_faults.Describe());
    // Relies on Describe giving a JSON table with a "rules" list.
    for (const JsonValue& rule : *rules["rules"].GetList()) {
        const std::string ruleEnvironment = rule["environment"].AsString();
        // Only a remaining count of exactly 0 marks a rule as spent, so a negative count still
        // lists it. A rule with an empty environment is shown for every environment.
        if (rule["remaining"].AsInt64() != 0 && (ruleEnvironment.empty() || ruleEnvironment == environment))
            activeFaults.push_back(rule);
    }
    JsonList minutes;
    std::map<int, int64_t> codes;
    int64_t requests = 0;
    if (m_stats) {
        // Each error count is used twice: in its own minute's table and in the hour's totals. If
        // code 7 occurs 2 times in one minute and 3 in another, the minutes show 2 and 3 and the
        // total shows 5.
        for (const auto& minute : m_stats->LastHour(environment, m_service.Now())) {
            JsonTable minuteCodes;
            for (const auto& [code, count] : minute.errorCodes) {
                minuteCodes.Set(std::to_string(code), count);
                codes[code] += count;
            }
            requests += minute.requests;
            // The rate is the mean over the minute: 90 requests give 1.5 per second.
            minutes.emplace_back(JsonTable{{"start", minute.startMs},
                                           {"requests", minute.requests},
                                           {"per_second", static_cast<double>(minute.requests) / 60.0},
                                           {"p99_ms", minute.p99Ms},
                                           {"error_codes", std::move(minuteCodes)}});
        }
    }
    JsonTable codeTable;
    for (const auto& [code, count] : codes) codeTable.Set(std::to_string(code), count);
    const auto settings = m_service.Settings().Current(environment);
    return JsonTable{{"environment", environment},
                     {"players", counts.players},
                     {"locked", counts.locked},
                     {"maintenance", gate.maintenance},
                     {"minimum_version", gate.minimumVersion},
                     {"faults", std::move(activeFaults)},
                     {"requests_last_hour", requests},
                     {"error_codes", std::move(codeTable)},
                     {"minutes", std::move(minutes)},
                     {"settings_updated_on", settings ? (*settings)["updated_on"].AsInt64() : int64_t{0}},
                     {"has_request_stats", m_stats != nullptr}};
}

JsonValue ConsolePages::Players(const std::string& environment, const std::string& text, int page,
                                int perPage) {
    // Both values are bounded before the offset is worked out, so the offset cannot be negative
    // and the page count below never divides by zero. Page 3 at 10 per page skips 20 rows.
    perPage = std::clamp(perPage, 1, MAX_PER_PAGE);
    page = std::max(page, 1);
    const PlayerPage found =
        m_service.Store().SearchPlayers(environment, text, (page - 1) * perPage, perPage);
    JsonList players;
    for (const PlayerRow& row : found.players)
        players.emplace_back(JsonTable{{"player_id", row.playerId},
                                       {"country", row.country},
                                       {"vendor_id", row.vendorId},
                                       {"locked", row.locked},
                                       {"created_on", row.createdOn}});
    // The page count rounds up: 41 players at 10 per page give (41 + 9) / 10 = 5 pages, and no
    // players give 0.
    return JsonTable{{"query", text},
                     {"page", page},
                     {"per_page", perPage},
                     {"total", found.total},
                     {"pages", (found.total + perPage - 1) / perPage},
                     {"players", std::move(players)}};
}

// Gives none when the environment has no transaction to offer or the player is not stored. The
// player's own objects are read inside one transaction, whose scope closes before the log is
// scanned and the store is asked for events.
std::optional<JsonValue> ConsolePages::Player(const std::string& environment, const std::string& playerId) {
    JsonTable page;
    {
        auto transaction = m_service.Store().Begin(environment);
        auto stored = transaction ? transaction->FindPlayer(playerId) : std::nullopt;
        if (!stored) return std::nullopt;
        // A player whose object is missing still gets a page: the id, install id and lock state
        // come from the stored record, not from this object.
        const JsonValue player = transaction->FindObject(playerId, PlayerCalls::PLAYER).value_or(JsonValue());
        JsonTable identity{{"player_id", playerId}, {"install_id", stored->installId}};
        for (const char* key : {"country", "locale", "vendor_id", "advertising_id", "status", "player_type",
                                "created_on", "last_active", "updated_on"})
            identity.Set(key, player[key]);
        page.Set("identity", std::move(identity));
        page.Set("locked", stored->locked);
        page.Set("client_ab_groups", player["client_ab_groups"]);
        page.Set("bank",
                 transaction->FindObject(playerId, PlayerCalls::BANK).value_or(JsonValue())["balances"]);
        page.Set("inventory",
                 transaction->FindObject(playerId, PlayerCalls::INVENTORY).value_or(JsonValue())["balances"]);
        page.Set("last_mutation_index", stored->lastMutationIndex);
        page.Set("consent_record",
                 transaction->FindObject(playerId, PlayerCalls::CONSENT_RECORD).value_or(JsonValue()));
    }  // the transaction ends unwritten: reads only
    JsonList requests;
    JsonList batches;
    if (m_log) {
        // Only the log's recent lines are searched, so a player with older traffic alone shows no
        // requests. Both player and environment must match, because the log mixes environments.
        for (const std::string& text : m_log->Recent(RequestLog::RECENT_LINES)) {
            JsonValue line = Decode(text);
            if (line["player"].AsString() != playerId || line["environment"].AsString() != environment)
                continue;
            // The line is copied here before the next statement moves it away; the order of the
            // two must stay.
            if (EndsWith(line["path"].AsString(), MUTATION_PATH)) batches.push_back(line);
            requests.push_back(std::move(line));
        }
    }
    // The newest last, as many as the page shows.
    auto lastOnes = [](JsonList list, size_t count) {
        // Drops from the front: of 70 lines with a count of 50, the first 20 go. The size test
        // keeps the iterator from landing before the beginning.
        if (list.size() > count) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(count));
        return list;
    };
    page.Set("requests", lastOnes(std::move(requests), PLAYER_REQUESTS));
    // Trimmed apart from the requests, so a batch can be listed here even when 50 newer requests
    // have pushed it out of the list above.
    page.Set("mutation_batches", lastOnes(std::move(batches), PLAYER_REQUESTS));
    page.Set("has_request_log", m_log != nullptr);
    JsonList events;
    for (const std::string& text :
         m_service.Store().ListLatestAnalyticsEvents(environment, playerId, PLAYER_EVENTS))
        events.push_back(Decode(text));
    page.Set("events", std::move(events));
    return JsonValue(std::move(page));
}

JsonValue ConsolePages::Settings(const std::string& environment) {
    const auto history = m_service.Settings().History(environment);
    const auto current = m_service.Settings().Current(environment);
    JsonList versions;
    int64_t currentVersion = 0;
    for (const SettingsVersion& version : history) {
        // Compares which document object is held, not its contents, so a version with identical
        // text is not marked as served. The first test keeps a null current from matching.
        const bool served = current && version.document == current;
        if (served) currentVersion = version.version;
        versions.emplace_back(JsonTable{{"version", version.version},
                                        {"published_on", version.publishedOn},
                                        {"by", version.by},
                                        {"note", version.note},
                                        {"updated_on", (*version.document)["updated_on"].AsInt64()},
                                        {"served", served}});
    }
    // The version stays 0 when no entry of the history is the served document. Without a current
    // document the time is 0 and the document null.
    return JsonTable{{"environment", environment},
                     {"version", currentVersion},
                     {"updated_on", current ? (*current)["updated_on"].AsInt64() : int64_t{0}},
                     {"document", current ? *current : JsonValue()},
                     {"history", std::move(versions)}};
}

// Works in three passes: players are grouped by test and group, events are summed per player, and
// the two are then joined by player id. Events are thus read once, however many tests a player is
// in.
JsonValue ConsolePages::AbTests(const std::string& environment) {
    // test -> group -> the group's players
    std::map<std::string, std::map<std::string, std::vector<std::string>>> groups;
    m_service.Store().ForEachObject(
        environment, PlayerCalls::PLAYER, [&](const std::string& id, const std::string& text) {
            const JsonValue player = Decode(text);
            const JsonTable* tests = player["client_ab_groups"].GetTable();
            // A player without a table of groups belongs to no test and is left out of the counts.
            if (!tests) return;
            for (size_t i = 0; i < tests->Size(); ++i)
                groups[tests->KeyAt(i)][tests->ValueAt(i).AsString()].push_back(id);
        });
    struct Played {
        int64_t races = 0;
        int64_t sessions = 0;
        std::optional<int64_t> highestLevel;
    };
    std::map<std::string, Played> played;
    m_service.Store().ForEachAnalyticsEvent(environment, [&](const std::string& id, const std::string& text) {
        const JsonValue event = Decode(text);
        const std::string type = event["event_type"].AsString();
        if (type == GAME_OVER_EVENT) {
            Played& player = played[id];
            ++player.races;
            // The first level seen seeds the maximum, so levels 3, 7 and 5 leave 7. A missing or
            // unreadable level still counts as a race but leaves the maximum alone.
            if (auto level = WholeNumber(event["parameters"][LEVEL_PARAMETER]))
                player.highestLevel = std::max(player.highestLevel.value_or(*level), *level);
        } else if (type == SESSION_EVENT) {
            ++played[id].sessions;
        }
    });
    JsonList tests;
    for (const auto& [test, byGroup] : groups) {
        JsonList rows;
        for (const auto& [group, players] : byGroup) {
            int64_t races = 0, sessions = 0, withEvents = 0, withLevel = 0, levels = 0;
            for (const std::string& id : players) {
                auto found = played.find(id);
                // A player with neither kind of event above adds nothing to the sums but stays in
                // the group's player count.
                if (found == played.end()) continue;
                ++withEvents;
                races += found->second.races;
                sessions += found->second.sessions;
                if (found->second.highestLevel) {
                    ++withLevel;
                    levels += *found->second.highestLevel;
                }
            }
            const auto count = static_cast<int64_t>(players.size());
            JsonValue meanLevel;  // null while no player has reported a level
            // Averages each player's highest level over those who reported one, while the
            // per-player rates divide by the whole group. With 4 players, 6 races and two highest
            // levels of 4 and 9, the mean level is 6.5 and the races per player 1.5.
            if (withLevel > 0) meanLevel = static_cast<double>(levels) / static_cast<double>(withLevel);
            rows.emplace_back(JsonTable{
                {"group", group},
                {"players", count},
                {"players_with_events", withEvents},
                {"races", races},
                {"races_per_player", count ? static_cast<double>(races) / static_cast<double>(count) : 0.0},
                {"mean_level", std::move(meanLevel)},
                {"level_players", withLevel},
                {"sessions", sessions},
                {"sessions_per_player",
                 count ? static_cast<double>(sessions) / static_cast<double>(count) : 0.0}});
        }
        tests.emplace_back(JsonTable{{"test", test}, {"groups", std::move(rows)}});
    }
    return JsonTable{{"environment", environment}, {"tests", std::move(tests)}};
}

// An empty environment or player leaves that filter off. Filtering comes before trimming, so the
// limit counts matching lines.
JsonValue ConsolePages::Log(size_t lines, const std::string& environment, const std::string& player) {
    JsonList kept;
    if (m_log)
        for (const std::string& text : m_log->Recent(RequestLog::RECENT_LINES)) {
            JsonValue line = Decode(text);
            if (!environment.empty() && line["environment"].AsString() != environment) continue;
            if (!player.empty() && line["player"].AsString() != player) continue;
            kept.push_back(std::move(line));
        }
    // Keeps the end of the list, which holds the newest lines: 30 matches with a limit of 20 lose
    // the first 10.
    if (kept.size() > lines) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(lines));
    return JsonTable{{"lines", std::move(kept)}, {"has_request_log", m_log != nullptr}};
}

}  // namespace QNBackend
