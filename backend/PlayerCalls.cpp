/*
 * Answers the calls that create, read and change a player, reading and writing through the
 * transaction held in the call context. Nothing here commits: a refused or failed call returns an
 * error answer, and ending the transaction is left to the caller. Create works without a signed
 * player and looks for an earlier answer before it writes anything. Get, Update and UpdateConsent
 * read context.player without a check, so it must be set before they run. The client's consent
 * update and the operator's revocation both start from ConsentRecordFor, which supplies a record
 * whose consent list exists.
 */
#include "backend/PlayerCalls.h"

#include "backend/ServerObjects.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/codec/SecureRandom.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

// bytes: the signing key the client keeps and signs with.
constexpr size_t CREATION_KEY_BYTES = 32;
// bytes: the longest install id, locale or player field taken.
constexpr size_t MAX_FIELD_BYTES = 256;
// Creation is unsigned; its first answer is kept under the install id (with this prefix, which no
// player id has) and a digest of the request, so each installation keeps its own recent answers.
constexpr const char* CREATION_ANSWER_PREFIX = "install:";
// The player fields a PUT users may set (each only when a non-empty text is given).
constexpr const char* UPDATABLE_FIELDS[] = {"country", "push_notification_token", "advertising_id",
                                            "vendor_id", "facebook_business_token"};
// What a client may send. ADMIN_REVOKED is left out, so a request that carries it is refused as
// malformed.
constexpr const char* CONSENT_STATUSES[] = {"consented", "refused"};
// Bounds the list of one request, not the stored record: 64 elements pass, 65 refuse the whole
// request.
constexpr size_t MAX_CONSENTS = 64;
// Groups beyond this count are dropped without an error, and the creation goes on.
constexpr size_t MAX_AB_GROUPS = 64;

// Any other type gives an empty text, so callers handle a wrong type and an empty value in one
// check.
std::string Text(const JsonValue& value) {
    return value.IsString() ? *value.GetString() : std::string();
}

// Relies on Create having checked the lengths of "locale" and "vendor_id", which are copied here
// as they came. The other fields start at fixed values, apart from the A/B groups.
JsonTable NewPlayerDocument(const std::string& id, const CallContext& context) {
    JsonTable player = ServerObjects::NewDocument(id, PlayerCalls::PLAYER, context.now);
    player.Set("country", "");
    player.Set("push_notification_token", "");
    player.Set("status", "active");
    player.Set("last_active", context.now);
    player.Set("player_type", "regular_player");
    player.Set("acquisition", JsonList{});
    player.Set("record_analytics", true);
    player.Set("advertising_id", "");
    player.Set("vendor_id", context.request.Field("vendor_id"));
    player.Set("pristine_player", true);
    player.Set("facebook_business_token", "");
    player.Set("locale", context.request.Field("locale"));
    // A/B test id -> group letter; only short texts are kept, so a client cannot store junk here.
    if (const JsonValue* groups = context.request.payload.Find("client_ab_groups");
        groups && groups->IsTable()) {
        // The size is tested before each insertion, so entries skipped for their type or length do
        // not use up the limit. A table with no usable entry still sets an empty
        // "client_ab_groups"; without a table the field is absent.
        JsonTable kept;
        for (const auto& [test, group] : *groups->GetTable())
            if (kept.Size() < MAX_AB_GROUPS && test.size() <= MAX_FIELD_BYTES && group.IsString() &&
                group.GetString()->size() <= MAX_FIELD_BYTES)
                kept.Set(test, group);
        player.Set("client_ab_groups", std::move(kept));
    }
    return player;
}

// The row goes in first and the chain stops at the first failure, so when the id is already taken
// no document of the existing player is overwritten. What was written before a failure stays
// pending in the transaction, which must then not be committed.
bool WriteNewPlayer(CallContext& context, const StoredPlayer& row, const JsonTable& player) {
    JsonTable bank = ServerObjects::NewDocument("bank_" + row.playerId, PlayerCalls::BANK, context.now);
    JsonTable balances;
    for (const auto& [code, amount] : context.environment.gifts) balances.Set(code, amount);
    bank.Set("balances", std::move(balances));
    JsonTable inventory =
        ServerObjects::NewDocument("inventory_" + row.playerId, PlayerCalls::INVENTORY, context.now);
    inventory.Set("balances", JsonTable{});
    inventory.Set("player_id", row.playerId);
    JsonTable history = ServerObjects::NewDocument("mutation_history_" + row.playerId,
                                                   PlayerCalls::MUTATION_HISTORY, context.now);
    // Starts at the same 0 as the last mutation index in the row that Create builds.
    history.Set("current_mutation_index", int64_t{0});
    return context.store.InsertPlayer(row) &&
           context.store.PutObject(row.playerId, PlayerCalls::PLAYER, player) &&
           context.store.PutObject(row.playerId, PlayerCalls::BANK, bank) &&
           context.store.PutObject(row.playerId, PlayerCalls::INVENTORY, inventory) &&
           context.store.PutObject(row.playerId, PlayerCalls::MUTATION_HISTORY, history);
}

// A call on users/<id> must name the signed player; args "player_ids", when given, too.
bool NamesOnlyThePlayer(const CallContext& context) {
    // The path is checked even when the arguments carry a list of ids.
    if (context.Object() != context.player->playerId) return false;
    const JsonValue* ids = context.args.Find("player_ids");
    if (!ids) return true;
    if (!ids->IsList()) return false;
    // An element that is not a text reads as empty and so fails the comparison. An empty list
    // passes, and so does the player's own id given twice.
    for (const JsonValue& id : *ids->GetList())
        if (Text(id) != context.player->playerId) return false;
    return true;
}

// The consent elements of a request, or none when one is malformed.
std::optional<std::vector<JsonTable>> ReadConsents(const JsonValue& list) {
    // All or nothing: one bad element rejects the list before any consent is merged, so a request
    // is not applied in part.
    if (!list.IsList() || list.Size() > MAX_CONSENTS) return std::nullopt;
    std::vector<JsonTable> consents;
    for (const JsonValue& element : *list.GetList()) {
        const std::string id = Text(element["consent_id"]);
        const std::string status = Text(element["status"]);
        bool known = false;
        for (const char* allowed : CONSENT_STATUSES) known = known || status == allowed;
        // A missing status reads as empty, which matches no allowed status, so it needs no test of
        // its own.
        if (id.empty() || id.size() > MAX_FIELD_BYTES || !known || !element["device_time"].IsInteger())
            return std::nullopt;
        // Copies just the three checked fields; anything else the client put in the element is not
        // stored.
        consents.push_back(JsonTable{
            {"consent_id", id}, {"status", status}, {"device_time", element["device_time"].AsInt64()}});
    }
    return consents;
}

// Keeps per consent id the element with the latest device time (a later arrival wins a tie).
// True when the record changed.
bool MergeConsent(JsonList& kept, const JsonTable& incoming) {
    // With a kept device time of 100, an element of 90 is ignored, one of 100 with another status
    // replaces it, and an identical one of 100 counts as no change. The callers' elements come
    // from ReadConsents, so the fields looked up here exist.
    const std::string id = Text(*incoming.Find("consent_id"));
    for (JsonValue& existing : kept) {
        if (existing["consent_id"].AsString() != id) continue;
        if (incoming.Find("device_time")->AsInt64() < existing["device_time"].AsInt64()) return false;
        // A resent consent reports no change, which spares UpdateConsent a write.
        if (existing == JsonValue(incoming)) return false;
        existing = incoming;
        return true;
    }
    kept.emplace_back(incoming);
    return true;
}

// A new record is returned but not stored; that is left to the caller. A stored record without a
// consent list is replaced by a new one, so callers can use the list without checking it.
JsonTable ConsentRecordFor(IBackendTransaction& store, const std::string& playerId, int64_t now) {
    auto found = store.FindObject(playerId, PlayerCalls::CONSENT_RECORD);
    if (found && (*found)["consents"].IsList()) return *found->GetTable();
    JsonTable record = ServerObjects::NewDocument("gdpr_" + playerId, PlayerCalls::CONSENT_RECORD, now);
    record.Set("consents", JsonList{});
    return record;
}

}  // namespace

// The order matters: check the fields, look for the first answer, make the id and key, write the
// player, then keep the answer for a resend.
BackendAnswer PlayerCalls::Create(CallContext& context) {
    const std::string installId = context.request.Field("install_id");
    if (installId.empty() || installId.size() > MAX_FIELD_BYTES ||
        context.request.Field("locale").size() > MAX_FIELD_BYTES ||
        context.request.Field("vendor_id").size() > MAX_FIELD_BYTES)
        return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST,
                                    "a player needs an install id of 1 to 256 bytes");
    const std::string answerOwner = CREATION_ANSWER_PREFIX + installId;
    // The same install id and request text give the same key, while a request that differs in one
    // byte counts as a new creation.
    const std::string answerKey = skid::Digest::HmacSha256Base64(installId, context.requestDataText);
    // This must come before any write. With the PostgreSQL store it also takes the lock that makes
    // a simultaneous resend wait for the first creation to end.
    if (auto first = context.store.FindAnswer(answerOwner, answerKey)) {
        context.record.replayed = true;
        auto resources = QNCore::JsonSerializer::JsonDecode(first->resourcesText);
        if (resources && resources->IsTable()) {
            const JsonValue& order = (*resources)["order"];
            // A creation answer lists one player, so the first id in "order" is the one to put in
            // the log record.
            context.record.player = order[size_t{0}].AsString();
            return BackendAnswer::Inner(first->code, first->message, *resources->GetTable());
        }
    }

    // Both values are made before the first write, so a failing random source leaves nothing
    // stored.
    auto id = skid::SecureRandom::UuidV4();
    auto key = skid::SecureRandom::Base64Text(CREATION_KEY_BYTES);
    if (!id || !key) return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "no secure random source");
    StoredPlayer row{*id, *key, installId, 0, false};
    const JsonTable player = NewPlayerDocument(*id, context);
    if (!WriteNewPlayer(context, row, player))
        return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the player could not be stored");
    const JsonValue playerValue(player);
    JsonTable resources = ServerObjects::Hits({&playerValue});
    // The key is added beside the player and not inside its document, so Get, which answers from
    // that document, does not return it.
    resources.Set("creation_key", *key);
    context.record.player = *id;
    BackendAnswer answer = BackendAnswer::Inner(BackendAnswer::CREATED, "Created", std::move(resources));
    // The kept text includes the key, so a resend gets the same id and the same key as the first
    // answer.
    const auto text = QNCore::JsonSerializer::JsonEncode(JsonValue(answer.Resources()));
    // Creation fails when its answer cannot be kept, since a resend would then find nothing and
    // make a second player.
    if (!text || !context.store.PutAnswer(answerOwner, answerKey,
                                          StoredAnswer{answer.Code(), answer.Message(), *text}))
        return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the player could not be stored");
    return answer;
}

// A signed player can exist as a row and still lack its document, which gives NOT_FOUND here. The
// consent helper is added only when a record is stored.
BackendAnswer PlayerCalls::Get(CallContext& context) {
    if (!NamesOnlyThePlayer(context))
        return BackendAnswer::Inner(BackendAnswer::FORBIDDEN, "another player's record");
    auto player = context.store.FindObject(context.player->playerId, PLAYER);
    if (!player) return BackendAnswer::Inner(BackendAnswer::NOT_FOUND, "the player has no record");
    JsonTable resources = ServerObjects::Hits({&*player});
    if (auto consents = context.store.FindObject(context.player->playerId, CONSENT_RECORD))
        ServerObjects::AddHelpers(resources, {&*consents});
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", std::move(resources));
}

// The fields are set on a copy in memory, so a bad third field refuses the request without storing
// the first two.
BackendAnswer PlayerCalls::Update(CallContext& context) {
    if (!NamesOnlyThePlayer(context))
        return BackendAnswer::Inner(BackendAnswer::FORBIDDEN, "another player's record");
    auto player = context.store.FindObject(context.player->playerId, PLAYER);
    if (!player) return BackendAnswer::Inner(BackendAnswer::NOT_FOUND, "the player has no record");
    for (const char* field : UPDATABLE_FIELDS) {
        const JsonValue* value = context.args.Find(field);
        if (!value || value->IsNull()) continue;
        if (!value->IsString() || value->GetString()->size() > MAX_FIELD_BYTES)
            return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST,
                                        std::string("\"") + field + "\" must be a short text");
        // An empty text leaves the old value in place, so a field cannot be cleared through this
        // call.
        if (!value->GetString()->empty()) player->GetTable()->Set(field, *value);
    }
    // Set even when no field was given, so an empty update still marks the player as active.
    player->GetTable()->Set("last_active", context.now);
    ServerObjects::Touch(*player->GetTable(), context.now);
    if (!context.store.PutObject(context.player->playerId, PLAYER, *player))
        return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the player could not be stored");
    return BackendAnswer::Inner(BackendAnswer::UPDATED, "Updated", ServerObjects::Hits({&*player}));
}

BackendAnswer PlayerCalls::UpdateConsent(CallContext& context) {
    const JsonValue* list = context.args.Find("consent_list");
    // A missing list and a malformed one both end as none and get the same answer.
    auto consents = list ? ReadConsents(*list) : std::nullopt;
    if (!consents)
        return BackendAnswer::Inner(
            BackendAnswer::BAD_REQUEST,
            "\"consent_list\" needs elements with consent_id, status and device_time");
    JsonTable record = ConsentRecordFor(context.store, context.player->playerId, context.now);
    bool changed = false;
    // MergeConsent stands on the left of the "or" so that it runs for each element; the other way
    // round, the first change would skip the rest of the list.
    for (const JsonTable& consent : *consents)
        changed = MergeConsent(*record.Find("consents")->GetList(), consent) || changed;
    if (changed) {
        ServerObjects::Touch(record, context.now);
        if (!context.store.PutObject(context.player->playerId, CONSENT_RECORD, record))
            return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the consents could not be stored");
    }
    // The answer carries the whole merged record, also when nothing changed. An empty list from a
    // player without consents gets a new, unsaved record.
    const JsonValue recordValue(std::move(record));
    return BackendAnswer::Inner(BackendAnswer::UPDATED, "Updated", ServerObjects::Hits({&recordValue}));
}

// Changes the status alone and keeps the device time, against which MergeConsent compares later
// elements.
bool PlayerCalls::RevokeConsent(IBackendTransaction& store, const std::string& playerId,
                                const std::string& consentId, int64_t now) {
    JsonTable record = ConsentRecordFor(store, playerId, now);
    bool found = false;
    for (JsonValue& consent : *record.Find("consents")->GetList()) {
        if (consent["consent_id"].AsString() != consentId) continue;
        consent.GetTable()->Set("status", ADMIN_REVOKED);
        found = true;
    }
    // Returns before the write, so asking about an unknown consent does not store the empty record
    // made above.
    if (!found) return false;
    ServerObjects::Touch(record, now);
    return store.PutObject(playerId, CONSENT_RECORD, record);
}

}  // namespace QNBackend
