/*
 * Takes a call from its path to a committed answer, and gives operators a few actions on the same
 * gates and store. Handle finds the environment, HandleInEnvironment decodes "request_data",
 * checks the gate and opens the transaction, HandleSigned proves who is calling, and Route picks
 * the call. These steps share one CallContext, and a call's changes are kept only by the Commit in
 * HandleInEnvironment. Gates can change while calls run, so they are read and written under
 * m_gateMutex once the service is built.
 */
#include "backend/BackendService.h"

#include <charconv>

#include "backend/CallContext.h"
#include "backend/EconomyCalls.h"
#include "backend/PlayerCalls.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"

namespace QNBackend {

namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr size_t MAX_SEGMENTS = 4;  // environment, endpoint, object, action

// "/live/users" gives live and users. A doubled or trailing slash gives an empty segment, which
// Handle refuses, and a path without a leading slash gives no segments at all.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> segments;
    if (path.empty() || path[0] != '/') return segments;
    size_t start = 1;
    // With <= a trailing slash still yields its last, empty segment: for "/live/" start reaches 6,
    // the size, and "" is added.
    while (start <= path.size()) {
        // At the last segment find returns npos, which min turns into the end of the path.
        const size_t end = std::min(path.find('/', start), path.size());
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

bool HasEmptySegment(const std::vector<std::string>& segments) {
    for (const auto& segment : segments)
        if (segment.empty()) return true;
    return false;
}

// The path of a URL ("https://host:port/live/users" gives "/live/users"), or empty.
std::string PathOfUri(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos) return {};
    // Skips the three characters of "://", so the next slash is the one after host and port.
    const size_t path = uri.find('/', scheme + 3);
    if (path == std::string::npos) return {};
    // Cuts off query and fragment. Without either, npos - path is still longer than the rest, and
    // substr stops at the end of the text.
    return uri.substr(path, uri.find_first_of("?#", path) - path);
}

// Reads "1.10.0" as 1, 10, 0. Empty text, "1..2" and "1.0b" give nullopt.
std::optional<std::vector<int64_t>> VersionParts(const std::string& version) {
    std::vector<int64_t> parts;
    size_t start = 0;
    while (start <= version.size()) {
        const size_t end = std::min(version.find('.', start), version.size());
        int64_t part = 0;
        const char* first = version.data() + start;
        const char* last = version.data() + end;
        auto [stop, error] = std::from_chars(first, last, part);
        // In turn: an empty part, a part that is no number or too large for int64_t, characters
        // left after the number, and a negative number.
        if (first == last || error != std::errc() || stop != last || part < 0) return std::nullopt;
        parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// Chooses the calls whose answer is kept for a repeat. "partial-online-data" is sent as a POST but
// is run afresh each time.
bool IsMutating(const CallContext& context) {
    return context.request.method != "GET" && context.Endpoint() != "partial-online-data";
}

}  // namespace

// m_settings is built from m_seed, since the parameter has been moved from by then; this needs
// m_seed declared before m_settings in the class. Each environment of the seed gets a gate here,
// which GateOf counts on.
BackendService::BackendService(BackendSeed seed, IBackendStore& store, Clock clock)
    : m_seed(std::move(seed)), m_store(store), m_clock(std::move(clock)), m_settings(m_seed) {
    for (const auto& environment : m_seed.Environments())
        m_gates[environment.name] = GateState{environment.maintenance, environment.minimumVersion};
}

// Compares part by part as numbers, with missing parts as 0: "1.10" passes a minimum of "1.9"
// because 10 > 9, and "1.1" equals "1.1.0". If either text cannot be read the answer is false, so
// a client that sends no version fails a gate that has a minimum.
bool BackendService::VersionAtLeast(const std::string& version, const std::string& minimum) {
    auto have = VersionParts(version);
    auto need = VersionParts(minimum);
    if (!have || !need) return false;
    for (size_t i = 0; i < std::max(have->size(), need->size()); ++i) {
        const int64_t a = i < have->size() ? (*have)[i] : 0;
        const int64_t b = i < need->size() ? (*need)[i] : 0;
        if (a != b) return a > b;
    }
    return true;
}

// Returns a copy, so the caller needs no lock afterwards. The [] would add an entry for an unknown
// name, so pass only names found in the seed.
BackendService::GateState BackendService::GateOf(const std::string& environment) {
    std::lock_guard lock(m_gateMutex);
    return m_gates[environment];
}

// For names that come from outside: find leaves the map as it is, and an unknown name gives
// nullopt.
std::optional<BackendService::GateState> BackendService::Gate(const std::string& environment) {
    std::lock_guard lock(m_gateMutex);
    auto gate = m_gates.find(environment);
    if (gate == m_gates.end()) return std::nullopt;
    return gate->second;
}

bool BackendService::SetMaintenance(const std::string& environment, bool on) {
    std::lock_guard lock(m_gateMutex);
    auto gate = m_gates.find(environment);
    if (gate == m_gates.end()) return false;
    // Holds from the next call that reads its gate; a call already past GateOf goes on with the
    // copy it took.
    gate->second.maintenance = on;
    return true;
}

bool BackendService::SetMinimumVersion(const std::string& environment, const std::string& version) {
    // Checked before it is stored, because VersionAtLeast fails for an unreadable minimum and
    // would turn every client away. An empty version lifts the limit.
    if (!version.empty() && !VersionParts(version)) return false;
    std::lock_guard lock(m_gateMutex);
    auto gate = m_gates.find(environment);
    if (gate == m_gates.end()) return false;
    gate->second.minimumVersion = version;
    return true;
}

// Rewrites the whole player record with the new flag in one transaction. HandleSigned reads the
// flag when a later call loads the player.
bool BackendService::SetLocked(const std::string& environment, const std::string& playerId, bool locked) {
    if (!m_seed.Find(environment)) return false;
    auto transaction = m_store.Begin(environment);
    if (!transaction) return false;
    auto player = transaction->FindPlayer(playerId);
    if (!player) return false;
    player->locked = locked;
    // Commits only if the update succeeded; the early returns above leave without a commit as
    // well.
    return transaction->UpdatePlayer(*player) && transaction->Commit();
}

// Only reads, so the transaction ends without a Commit. An object the player does not have shows
// as null members in the result, not as a failure.
std::optional<JsonValue> BackendService::DescribePlayer(const std::string& environment,
                                                        const std::string& playerId) {
    if (!m_seed.Find(environment)) return std::nullopt;
    auto transaction = m_store.Begin(environment);
    auto player = transaction ? transaction->FindPlayer(playerId) : std::nullopt;
    if (!player) return std::nullopt;
    auto part = [&](const char* objectType, const char* key) {
        auto object = transaction->FindObject(playerId, objectType);
        return object ? (*object)[key] : JsonValue();
    };
    return JsonValue(JsonTable{{"player_id", playerId},
                               {"locked", player->locked},
                               {"country", part(PlayerCalls::PLAYER, "country")},
                               {"locale", part(PlayerCalls::PLAYER, "locale")},
                               {"client_ab_groups", part(PlayerCalls::PLAYER, "client_ab_groups")},
                               {"advertising_id", part(PlayerCalls::PLAYER, "advertising_id")},
                               {"vendor_id", part(PlayerCalls::PLAYER, "vendor_id")},
                               {"last_mutation_index", player->lastMutationIndex},
                               {"bank", part(PlayerCalls::BANK, "balances")},
                               {"inventory", part(PlayerCalls::INVENTORY, "balances")},
                               {"consents", part(PlayerCalls::CONSENT_RECORD, "consents")}});
}

bool BackendService::RevokeConsent(const std::string& environment, const std::string& playerId,
                                   const std::string& consentId) {
    if (!m_seed.Find(environment)) return false;
    auto transaction = m_store.Begin(environment);
    if (!transaction || !transaction->FindPlayer(playerId)) return false;
    // The commit is reached only when the consent was revoked.
    return PlayerCalls::RevokeConsent(*transaction, playerId, consentId, m_clock()) && transaction->Commit();
}

// Fills the record before the first check, so a refused call still leaves its method, path and
// claimed player there.
BackendAnswer BackendService::Handle(const BackendRequest& request, RequestRecord& record) {
    record.method = request.method;
    record.path = request.path;
    record.player = request.Field("auth_player_id");
    // Starts from the worst case. Only a signature that passes the checks in HandleSigned becomes
    // VALID, so a call stopped earlier, for instance by maintenance, stays INVALID if it carried a
    // hash.
    record.signature = request.payload.Find("request_data_hash") ? RequestRecord::Signature::INVALID
                                                                 : RequestRecord::Signature::ABSENT;
    const std::vector<std::string> segments = SplitPath(request.path);
    if (segments.empty() || HasEmptySegment(segments))
        return BackendAnswer::Outer(BackendAnswer::NOT_FOUND, "no such path");
    const EnvironmentSeed* environment = m_seed.Find(segments[0]);
    if (!environment) return BackendAnswer::Outer(BackendAnswer::NOT_FOUND, "no such environment");
    record.environment = environment->name;
    if (segments.size() < 2 || segments.size() > MAX_SEGMENTS)
        return BackendAnswer::Inner(BackendAnswer::NOT_FOUND, "no such call");
    // Drops the environment: "/live/users/p1" goes on as users, p1, with the endpoint first.
    return HandleInEnvironment(*environment, request, {segments.begin() + 1, segments.end()}, record);
}

BackendAnswer BackendService::HandleInEnvironment(const EnvironmentSeed& environment,
                                                  const BackendRequest& request,
                                                  const std::vector<std::string>& segments,
                                                  RequestRecord& record) {
    // "request_data" is JSON text inside the payload. It is kept as text because the signature
    // covers it as sent, and decoded separately to reach "args" and "uri".
    const JsonValue* requestData = request.payload.Find("request_data");
    if (!requestData || !requestData->IsString())
        return BackendAnswer::Outer(BackendAnswer::BAD_REQUEST, "no \"request_data\" text");
    QNCore::JsonDecodeOptions options;
    // The payload holds this JSON as a single string, so its nesting has not been counted yet and
    // needs its own limit.
    options.maxDepth = BackendRequest::MAX_JSON_DEPTH;
    options.maxInputBytes = BackendRequest::MAX_BODY_BYTES;
    std::string reason;
    auto data = QNCore::JsonSerializer::JsonDecode(*requestData->GetString(), options, &reason);
    // "args" may be missing or null and then becomes an empty table in the context. The reason
    // stays empty when the text decoded but has the wrong shape.
    if (!data || !data->IsTable() || !(*data)["uri"].IsString() ||
        !((*data)["args"].IsTable() || (*data)["args"].IsNull()))
        return BackendAnswer::Outer(BackendAnswer::BAD_REQUEST,
                                    "\"request_data\" is not an object with \"args\" and \"uri\"" +
                                        (reason.empty() ? std::string() : ": " + reason));

    // One copy serves both tests, so a change made in between cannot mix two states. The gate
    // comes before the store is opened, so a call refused here costs no transaction.
    const GateState gate = GateOf(environment.name);
    if (gate.maintenance) return BackendAnswer::Inner(BackendAnswer::MAINTENANCE, "Down for maintenance");
    if (!gate.minimumVersion.empty() &&
        !VersionAtLeast(request.Field("game_edition_version"), gate.minimumVersion))
        return BackendAnswer::Inner(BackendAnswer::VERSION_ERROR, "This version is no longer supported");

    auto transaction = m_store.Begin(environment.name);
    if (!transaction) return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the store is unavailable");
    CallContext context{environment,
                        request,
                        *transaction,
                        record,
                        segments,
                        *requestData->GetString(),
                        (*data)["args"].IsTable() ? (*data)["args"] : JsonValue(JsonTable{}),
                        (*data)["uri"].AsString(),
                        m_clock(),
                        std::nullopt,
                        m_settings.Current(environment.name)};
    // Creation does not go through HandleSigned, which needs a stored player whose key can check
    // the signature; a new player has none yet.
    const bool creation = request.method == "POST" && segments.size() == 1 && segments[0] == "users";
    BackendAnswer answer = creation ? PlayerCalls::Create(context) : HandleSigned(context);
    // The order matters: a server error skips Commit, and so drops what the call wrote. Answers
    // with lower codes, refusals among them, do commit.
    if (answer.Code() >= BackendAnswer::SERVER_ERROR || !transaction->Commit()) {
        // Nothing of this call is kept, so nothing may be told as done.
        return answer.Code() >= BackendAnswer::SERVER_ERROR
                   ? answer
                   : BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the store could not commit");
    }
    return answer;
}

// Checks in order: the fields are present, query and body agree, the player exists, the signature
// matches, the signed path is the one called, the player is not locked. Only then does the call
// run, or its kept answer come back.
BackendAnswer BackendService::HandleSigned(CallContext& context) {
    const BackendRequest& request = context.request;
    const std::string playerId = request.Field("auth_player_id");
    const std::string signature = request.Field("request_data_hash");
    if (playerId.empty() || signature.empty())
        return BackendAnswer::Inner(BackendAnswer::UNAUTHORIZED, "the call is not signed");
    // The query's player lies outside the signed text, so it has to agree with the payload.
    // FromQuery leaves it unset, and such calls skip this test.
    if (request.queryPlayerId && *request.queryPlayerId != playerId)
        return BackendAnswer::Inner(BackendAnswer::UNAUTHORIZED,
                                    "the query and the body name different players");
    context.player = context.store.FindPlayer(playerId);
    if (!context.player) return BackendAnswer::Inner(BackendAnswer::UNAUTHORIZED, "unknown player");
    // Hashes the text as the client sent it. Encoding the decoded data again could change spacing
    // or member order, and the hash with it.
    const std::string expected =
        skid::Digest::HmacSha256Base64(context.player->creationKey, context.requestDataText);
    // An empty result means there is nothing to compare with, so it is refused. The constant-time
    // comparison does not reveal through its duration how much of the signature matched.
    if (expected.empty() || !skid::Digest::SameInConstantTime(expected, signature))
        return BackendAnswer::Inner(BackendAnswer::UNAUTHORIZED, "bad signature");
    // The signature covers "request_data" but not the HTTP path, so the uri inside ties the two
    // together: one signed for "/live/bank" is refused on "/live/inventory". It is compared with
    // the path before decoding, as the client wrote it.
    if (PathOfUri(context.uri) != request.rawPath)
        return BackendAnswer::Inner(BackendAnswer::UNAUTHORIZED, "the signed uri names another path");
    // Set before the lock test, so a locked player's call is still recorded as properly signed,
    // and only a caller who holds the key learns of the lock.
    context.record.signature = RequestRecord::Signature::VALID;
    if (context.player->locked) return BackendAnswer::Inner(BackendAnswer::LOCKED, "The player is locked");

    if (!IsMutating(context)) return Route(context);
    // Player and signature together identify a call. The same text sent again has the same
    // signature, so it gets the first answer back and its change is not made twice.
    if (auto first = context.store.FindAnswer(playerId, signature)) {
        auto resources = QNCore::JsonSerializer::JsonDecode(first->resourcesText);
        context.record.replayed = true;
        return BackendAnswer::Inner(first->code, first->message,
                                    resources && resources->IsTable() ? *resources->GetTable() : JsonTable{});
    }
    BackendAnswer answer = Route(context);
    // A server error is not kept, so the client can send the same call again and have it run.
    if (answer.Code() < BackendAnswer::SERVER_ERROR) {
        const auto text = QNCore::JsonSerializer::JsonEncode(JsonValue(answer.Resources()));
        // Stored through the same transaction as the change, so both are committed or neither is.
        // If the answer cannot be kept, the error returned here also stops the commit; otherwise a
        // repeat would run the change a second time.
        if (!text || !context.store.PutAnswer(playerId, signature,
                                              StoredAnswer{answer.Code(), answer.Message(), *text}))
            return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the answer could not be kept");
    }
    return answer;
}

// The count includes the endpoint, so users/p1 has 2. A known endpoint with the wrong method or
// count matches no branch and ends at the NOT_FOUND below.
BackendAnswer BackendService::Route(CallContext& context) {
    const std::string& method = context.request.method;
    const std::string& endpoint = context.Endpoint();
    const size_t count = context.segments.size();
    if (endpoint == "users" && count == 2) {
        if (method == "GET") return PlayerCalls::Get(context);
        if (method == "PUT") return PlayerCalls::Update(context);
    }
    // Here the second segment is a fixed word, whereas under "users" it varies.
    if (endpoint == "gdpr" && count == 2 && context.segments[1] == "consent" && method == "PUT")
        return PlayerCalls::UpdateConsent(context);
    if (method == "POST" && count == 1) {
        if (endpoint == "partial-online-data") return EconomyCalls::PartialOnlineData(context);
        if (endpoint == "analytics_events") return EconomyCalls::AnalyticsEvents(context);
    }
    if (method == "GET" && count == 1) {
        if (endpoint == "bank") return EconomyCalls::Bank(context);
        if (endpoint == "inventory") return EconomyCalls::Inventory(context);
        if (endpoint == "currencies") return EconomyCalls::Currencies(context);
        if (endpoint == "products") return EconomyCalls::Products(context);
        if (endpoint == "inventory-items") return EconomyCalls::InventoryItems(context);
        if (endpoint == "games-settings") return EconomyCalls::Settings(context);
    }
    return BackendAnswer::Inner(BackendAnswer::NOT_FOUND, "no such call");
}

}  // namespace QNBackend
