/*
 * Answers the game's economy calls: the player's bank and inventory, the catalogue lists, the
 * settings, batches of balance changes and analytics events. Reads take objects from the store or
 * the environment and wrap them as hits. The batch call is the one that alters balances: it sorts
 * the queued changes by index, tests each with Check against the balances in memory, and writes
 * the touched objects once at the end. The player's last mutation index makes a repeated batch
 * harmless, because an index at or below it is skipped.
 */
#include "backend/EconomyCalls.h"

#include <algorithm>
#include <limits>

#include "backend/PlayerCalls.h"
#include "backend/ServerObjects.h"
#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"

namespace QNBackend {

namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr int32_t MAX_LIMIT = 1000;
constexpr const char* TRANSACTION = "transaction";

// The catalogue objects a list call returns: the first "limit" (1 to 1000, default 1000).
std::vector<const JsonValue*> Listed(const CallContext& context, const std::vector<JsonValue>& objects) {
    const JsonValue* limitValue = context.args.Find("limit");
    // A limit of 0 or -5 becomes 1 and 5000 becomes 1000, so an odd limit is never an error.
    const int32_t limit = std::clamp(limitValue ? limitValue->AsInt(MAX_LIMIT) : MAX_LIMIT, 1, MAX_LIMIT);
    std::vector<const JsonValue*> listed;
    for (const JsonValue& object : objects) {
        if (static_cast<int32_t>(listed.size()) >= limit) break;
        // The list holds pointers into the catalogue, so it must not outlive the vector passed in.
        listed.push_back(&object);
    }
    return listed;
}

// Used for the helper objects, which the "limit" argument does not cut.
std::vector<const JsonValue*> All(const std::vector<JsonValue>& objects) {
    std::vector<const JsonValue*> all;
    for (const JsonValue& object : objects) all.push_back(&object);
    return all;
}

// Shared by the bank and inventory calls. A player without a stored object of this type gets a
// not-found answer, not an empty object.
BackendAnswer OwnObject(CallContext& context, const char* objectType) {
    auto object = context.store.FindObject(context.player->playerId, objectType);
    if (!object)
        return BackendAnswer::Inner(BackendAnswer::NOT_FOUND, std::string("the player has no ") + objectType);
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", ServerObjects::Hits({&*object}));
}

// A queue entry with its index read out for sorting. The value points into the request's arguments
// and is valid only as long as they are.
struct Entry {
    int64_t index;
    const JsonValue* value;
};

// What one entry changes: the balance of `code` in `balances` becomes `result`.
struct Change {
    // Points into the bank or inventory the batch has loaded, so setting a value here changes the
    // object that is stored later.
    JsonTable* balances = nullptr;
    std::string code;
    int32_t result = 0;
    bool bank = false;  // the bank's balances (else the inventory's)
};

// Why an entry cannot be applied, or empty when it can (and `change` then says what it does).
std::string Check(const CallContext& context, const JsonValue& entry, JsonTable& bank, JsonTable& inventory,
                  Change& change) {
    const std::string objectType = entry["object_type"].AsString();
    const JsonValue& parameters = entry["parameters"];
    if (!parameters.IsTable()) return "no parameters";
    if (parameters["type"].AsString() != TRANSACTION) return "unknown mutation type";
    if (!parameters["amount"].IsInteger()) return "no whole amount";
    const int64_t amount = parameters["amount"].AsInt64();
    // Any amount outside this range takes every balance out of 0..2147483647 (and could overflow).
    if (amount < std::numeric_limits<int32_t>::min() || amount > std::numeric_limits<int32_t>::max())
        return "the amount would take the balance out of 0..2147483647";
    // Both names refer to fields of the caller's change, so they may be partly filled even when a
    // problem is returned. The caller uses the change only when the text is empty.
    JsonTable*& balances = change.balances;
    std::string& code = change.code;
    if (objectType == PlayerCalls::BANK) {
        code = parameters["currency_code"].AsString();
        // Only codes known to the environment are accepted, so a batch cannot create a balance
        // under a made-up name.
        if (!context.environment.HasCurrency(code)) return "unknown currency \"" + code + "\"";
        change.bank = true;
    } else if (objectType == PlayerCalls::INVENTORY) {
        code = parameters["item_code"].AsString();
        // A product's contents travel as inventory changes, also a currency it gives: that one is
        // the bank's.
        if (context.environment.HasInventoryItem(code)) {
            change.bank = false;
        } else if (context.environment.HasCurrency(code)) {
            change.bank = true;
        } else {
            return "unknown item \"" + code + "\"";
        }
    } else {
        return "unknown object type \"" + objectType + "\"";
    }
    // The balances come from the object the code belongs to, which for a currency sent as an
    // inventory change is the bank.
    JsonTable& owner = change.bank ? bank : inventory;
    balances = owner.Find("balances") ? owner.Find("balances")->GetTable() : nullptr;
    if (!balances) return "the stored balances are unreadable";
    const JsonValue* balance = balances->Find(code);
    // A code without a balance counts as 0. The sum is made in 64 bits, so 2147483647 + 1 gives
    // 2147483648 and is refused below instead of wrapping round; 10 - 15 gives -5 and is refused
    // too.
    const int64_t result = (balance ? balance->AsInt64(0) : 0) + amount;
    if (result < 0 || result > std::numeric_limits<int32_t>::max())
        return "the balance of \"" + code + "\" would leave 0..2147483647";
    change.result = static_cast<int32_t>(result);
    return {};
}

// Whether the request asks for this object type in its answer. A missing or malformed list asks
// for nothing and is no error.
bool Returns(const CallContext& context, const char* objectType) {
    const JsonValue& types = context.args["returned_object_types"];
    if (!types.IsList()) return false;
    for (const JsonValue& type : *types.GetList())
        if (type.AsString() == objectType) return true;
    return false;
}

}  // namespace

BackendAnswer EconomyCalls::Bank(CallContext& context) {
    return OwnObject(context, PlayerCalls::BANK);
}

BackendAnswer EconomyCalls::Inventory(CallContext& context) {
    return OwnObject(context, PlayerCalls::INVENTORY);
}

BackendAnswer EconomyCalls::Currencies(CallContext& context) {
    return BackendAnswer::Inner(BackendAnswer::OK, "OK",
                                ServerObjects::Hits(Listed(context, context.environment.currencies)));
}

BackendAnswer EconomyCalls::Products(CallContext& context) {
    // The limit cuts the products only; their categories are added in full, so a listed product
    // does not lose its category to the limit.
    JsonTable resources = ServerObjects::Hits(Listed(context, context.environment.products));
    ServerObjects::AddHelpers(resources, All(context.environment.productCategories));
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", std::move(resources));
}

BackendAnswer EconomyCalls::InventoryItems(CallContext& context) {
    JsonTable resources = ServerObjects::Hits(Listed(context, context.environment.inventoryItems));
    ServerObjects::AddHelpers(resources, All(context.environment.inventoryGroups));
    ServerObjects::AddHelpers(resources, All(context.environment.inventoryCategories));
    ServerObjects::AddHelpers(resources, All(context.environment.itemRarities));
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", std::move(resources));
}

BackendAnswer EconomyCalls::Settings(CallContext& context) {
    // A settings document in the context takes precedence; without one the environment's own
    // settings are served.
    return BackendAnswer::Inner(
        BackendAnswer::OK, "OK",
        ServerObjects::Hits({context.settings ? context.settings.get() : &context.environment.settings}));
}

// Applies a batch in three stages: check the shape of the whole queue, apply the entries in memory
// in index order, then store what changed. A malformed queue refuses everything, while an entry
// that breaks an economy rule is refused alone and the rest go on.
BackendAnswer EconomyCalls::PartialOnlineData(CallContext& context) {
    const JsonValue& queue = context.args["queue"];
    if (!queue.IsList() || queue.Size() > MAX_BATCH_ENTRIES)
        return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST,
                                    "\"queue\" must be a list of at most 1000 entries");
    std::vector<Entry> entries;
    for (const JsonValue& entry : *queue.GetList()) {
        const JsonValue& index = entry["mutation_index"];
        if (!index.IsInteger() || index.AsInt64() < 1)
            return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST, "a queue entry has no mutation index");
        entries.push_back({index.AsInt64(), &entry});
    }
    // The game may queue entries in any order, but the index test below needs them rising. The
    // sort is stable, so of two entries with the same index the first one queued is taken and the
    // second skipped.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });

    const std::string& playerId = context.player->playerId;
    auto bank = context.store.FindObject(playerId, PlayerCalls::BANK);
    auto inventory = context.store.FindObject(playerId, PlayerCalls::INVENTORY);
    auto history = context.store.FindObject(playerId, PlayerCalls::MUTATION_HISTORY);
    if (!bank || !inventory || !history)
        return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the player's economy is unreadable");

    // A reference to the caller's player, so the index raised in the loop is also what
    // UpdatePlayer stores.
    StoredPlayer& player = *context.player;
    const int64_t lastBefore = player.lastMutationIndex;
    bool bankChanged = false;
    bool inventoryChanged = false;
    for (const Entry& entry : entries) {
        // With a last index of 7, a queue of 6, 8, 8, 10 skips 6, takes 8, skips the second 8 and
        // takes 10. Index 9 can then no longer be applied, since gaps are not waited for.
        if (entry.index <= player.lastMutationIndex) {
            context.record.skipped.push_back(entry.index);
            continue;
        }
        // The index is used up before the check, so a refused entry is not tried again when the
        // game resends it.
        player.lastMutationIndex = entry.index;
        Change change;
        const std::string problem =
            Check(context, *entry.value, *bank->GetTable(), *inventory->GetTable(), change);
        if (!problem.empty()) {
            skid::Log::Warn("backend: player {} mutation {} refused: {}", playerId, entry.index, problem);
            context.record.refused.push_back(entry.index);
            continue;
        }
        // The new balance is visible to the next entry at once: from 5, a change of -5 leaves 0
        // and a following -1 is refused.
        change.balances->Set(change.code, change.result);
        (change.bank ? bankChanged : inventoryChanged) = true;
        context.record.applied.push_back(entry.index);
    }

    // Once a write fails, the && stops the later ones from being tried.
    bool stored = true;
    if (bankChanged) {
        ServerObjects::Touch(*bank->GetTable(), context.now);
        stored = stored && context.store.PutObject(playerId, PlayerCalls::BANK, *bank);
    }
    if (inventoryChanged) {
        ServerObjects::Touch(*inventory->GetTable(), context.now);
        stored = stored && context.store.PutObject(playerId, PlayerCalls::INVENTORY, *inventory);
    }
    // True also when every new entry was refused, because their indexes are used up and must be
    // remembered. A batch of only old entries writes nothing.
    if (player.lastMutationIndex != lastBefore) {
        history->GetTable()->Set("current_mutation_index", player.lastMutationIndex);
        ServerObjects::Touch(*history->GetTable(), context.now);
        stored = stored && context.store.PutObject(playerId, PlayerCalls::MUTATION_HISTORY, *history) &&
                 context.store.UpdatePlayer(player);
    }
    if (!stored) return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the batch could not be stored");

    // The history always goes back, so the game learns the last index reached. Bank and inventory
    // follow only on request, whether or not they changed.
    std::vector<const JsonValue*> hits{&*history};
    if (Returns(context, PlayerCalls::BANK)) hits.push_back(&*bank);
    if (Returns(context, PlayerCalls::INVENTORY)) hits.push_back(&*inventory);
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", ServerObjects::Hits(hits));
}

BackendAnswer EconomyCalls::AnalyticsEvents(CallContext& context) {
    const QNCore::JsonValue* events = context.args.Find("events");
    if (!events || !events->IsList())
        return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST, "events must be a list");
    // All events are checked before the first is stored, so one malformed event refuses the list
    // without leaving part of it behind.
    for (const QNCore::JsonValue& record : *events->GetList()) {
        const QNCore::JsonValue* type = record.Find("event_type");
        const QNCore::JsonValue* time = record.Find("device_time_ms");
        const QNCore::JsonValue* order = record.Find("order");
        if (!record.IsTable() || !type || !type->IsString() || !time || !time->IsInteger() || !order ||
            !order->IsInteger())
            return BackendAnswer::Inner(BackendAnswer::BAD_REQUEST,
                                        "each event needs event_type, device_time_ms and order");
    }
    for (const QNCore::JsonValue& record : *events->GetList()) {
        // Keeps both the server's time and the device's, and the whole event as JSON, so
        // parameters not read here are still kept.
        StoredAnalyticsEvent event{
            context.player->playerId,           context.now,
            record["device_time_ms"].AsInt64(), record["order"].AsInt64(),
            record["event_type"].AsString(),    QNCore::JsonSerializer::JsonEncode(record).value_or("{}")};
        if (!context.store.AddAnalyticsEvent(event))
            return BackendAnswer::Inner(BackendAnswer::SERVER_ERROR, "the events could not be stored");
    }
    return BackendAnswer::Inner(BackendAnswer::OK, "OK", ServerObjects::Hits({}));
}

}  // namespace QNBackend
