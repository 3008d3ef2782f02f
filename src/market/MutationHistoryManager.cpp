/*
 * Keeps a ledger of bank and inventory changes that the server has not confirmed, held in memory
 * per key and mirrored entry by entry in the preference store. Initialise has to run first: it
 * loads the stored entries between the confirmed index and the next free one, and sends them. From
 * then on a change is recorded, flushed, and sent when a batch is due, and the answer names the
 * index up to which ClearQueue drops records. Pending records lie strictly between the two
 * indices. After a list changes, CalculateMutation must refresh its cached sum.
 */
#include "market/MutationHistoryManager.h"

#include "core/json/JsonSerializer.h"
#include "core/umbrella/Umbrella.h"
#include "core/utils/TimeUtils.h"
#include "market/MarketEvents.h"
#include "platform/log/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "server/MutationHistoryData.h"
#include "server/ResponseObjectHandler.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameSettings.h"

#include <algorithm>
#include <limits>

namespace QNMarket {

using QNCore::JsonTable;
using QNCore::JsonValue;

MutationHistoryManager::MutationHistoryManager(skid::PreferenceStore& store, Services services)
    : m_store(store), m_services(std::move(services)) {}

MutationHistoryManager::MutationHistoryManager(skid::PreferenceStore& store)
    : MutationHistoryManager(store, Services()) {}

// m_alive goes with the object, so a send callback that still holds the weak pointer finds it
// expired.
MutationHistoryManager::~MutationHistoryManager() = default;

// The fallback is looked up on each call, so Umbrella is not touched when a server was handed in.
QNCore::IServer& MutationHistoryManager::Server() const {
    return m_services.server ? *m_services.server : QNCore::Umbrella::Instance().Server();
}

int64_t MutationHistoryManager::Now() const {
    return m_services.now ? m_services.now() : QNCore::Utils::TimeUtils::GetEpochTimeMills();
}

bool MutationHistoryManager::Reachable() const {
    return m_services.reachable ? m_services.reachable()
                                : QNCore::Umbrella::Instance().Core().DeviceHasInternetReachability();
}

// Holds a 64-bit sum at the nearest 32-bit limit instead of letting it wrap: 2147483652 becomes
// 2147483647.
int32_t MutationHistoryManager::Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string MutationHistoryManager::EntryKey(int32_t index) {
    return TRANSACTION + std::to_string(index);
}

std::string MutationHistoryManager::Encode(const Mutation& mutation) {
    const JsonTable table{{"mutationIndex", mutation.mutationIndex},
                          {"amount", mutation.amount},
                          {"type", mutation.type},
                          {"description", mutation.description},
                          {"objectType", static_cast<int32_t>(mutation.objectType)},
                          {"objectKey", mutation.objectKey}};
    // If encoding fails, the stored "{}" has no integer index, so Decode turns it down at the next
    // start and Initialise lists it as unreadable.
    return QNCore::JsonSerializer::JsonEncode(JsonValue(table)).value_or("{}");
}

// Checks the fields that decide where a record goes and what it counts for; type and description
// are taken as they come. A number stored as text, such as "5" for the amount, makes the whole
// entry unreadable.
std::optional<MutationHistoryManager::Mutation> MutationHistoryManager::Decode(const std::string& text) {
    const std::optional<JsonValue> value = QNCore::JsonSerializer::JsonDecode(text);
    if (!value || !value->IsTable()) return std::nullopt;
    const JsonValue& index = (*value)["mutationIndex"];
    const JsonValue& amount = (*value)["amount"];
    const JsonValue& objectType = (*value)["objectType"];
    const JsonValue& key = (*value)["objectKey"];
    if (!index.IsInt() || !amount.IsInt() || !objectType.IsInt() || !key.IsString() ||
        key.GetString()->empty())
        return std::nullopt;
    // The cast below would accept any integer, and TreeOf treats whatever is not BANK as
    // inventory, so a stored 7 has to be stopped here.
    if (objectType.AsInt() != 0 && objectType.AsInt() != 1) return std::nullopt;
    Mutation mutation;
    mutation.mutationIndex = index.AsInt();
    mutation.amount = amount.AsInt();
    mutation.type = (*value)["type"].AsString();
    mutation.description = (*value)["description"].AsString();
    mutation.objectType = static_cast<ObjectType>(objectType.AsInt());
    mutation.objectKey = key.AsString();
    return mutation;
}

// Limits come first, then the two indices, then the entries between them, then the sums, and last
// the send, which relies on all of these.
void MutationHistoryManager::Initialise() {
    const auto settings = m_services.settings ? m_services.settings()
                                              : QNCore::Umbrella::Instance().GameSettings().GetGameSettings();
    if (settings && settings->mutationHistorySettings) {
        // The settings may raise the limits, never lower them.
        m_timeOutMax = std::max(settings->mutationHistorySettings->defaultTimeOut, DEFAULT_TIMEOUT);
        m_mutationCountMax = std::max(settings->mutationHistorySettings->defaultPositiveMutationsCount,
                                      DEFAULT_POSITIVE_MUTATIONS_COUNT);
    }

    // Indices start at 1, which leaves 0 to mean that nothing has been confirmed yet.
    m_currentMutationIndex = std::max(m_store.GetInt(MUTATION_INDEX, 1), 1);
    m_lastMutationIndexSent = std::max(m_store.GetInt(LAST_MUTATION_INDEX, 0), 0);
    if (m_lastMutationIndexSent >= m_currentMutationIndex) {
        // Nothing can be pending; the counter goes on above every index already used.
        skid::Log::Warn("market: the stored confirmed index {} is not below the counter {}",
                        m_lastMutationIndexSent, m_currentMutationIndex);
        // With 12 confirmed and a counter of 5 the counter becomes 13, and the load loop below,
        // from 13 to below 13, reads nothing.
        m_currentMutationIndex = m_lastMutationIndexSent + 1;
    }
    m_bankMutationTree.clear();
    m_inventoryMutationTree.clear();
    m_bankMutationValue.clear();
    m_inventoryMutationValue.clear();
    m_unreadableEntries.clear();
    for (int32_t index = m_lastMutationIndexSent + 1; index < m_currentMutationIndex; ++index) {
        const std::string key = EntryKey(index);
        // A gap in the range is no error: the index simply has no record.
        if (!m_store.HasKey(key)) continue;
        std::optional<Mutation> mutation = Decode(m_store.GetString(key));
        // The index inside the entry must match its key, because ClearQueue builds the key to
        // delete from the index in the record.
        if (!mutation || mutation->mutationIndex != index) {
            skid::Log::Warn("market: the stored change {} is unreadable and is skipped", key);
            m_unreadableEntries.insert(index);
            continue;
        }
        if (mutation->type.empty()) continue;
        // The key is read before push_back moves the record away. The loop runs upwards, so each
        // list ends up in index order.
        TreeOf(mutation->objectType)[mutation->objectKey].push_back(std::move(*mutation));
    }
    // CalculateMutation writes to the sums and leaves the trees alone, so calling it while walking
    // a tree is fine.
    for (const auto& [key, list] : m_bankMutationTree) CalculateMutation(key, ObjectType::BANK);
    for (const auto& [key, list] : m_inventoryMutationTree) CalculateMutation(key, ObjectType::INVENTORY);
    // Forced, since no new change has made a batch due at this point.
    RequestSendToServer(true);
}

bool MutationHistoryManager::DoBankTransaction(const std::string& currencyId, int32_t amount,
                                               const std::string& description) {
    return AddMutation(ObjectType::BANK, currencyId, amount, description);
}

bool MutationHistoryManager::DoInventoryTransaction(const std::string& inventoryCode, int32_t amount) {
    return AddMutation(ObjectType::INVENTORY, inventoryCode, amount, {});
}

// Plays the changes through on running totals without recording anything. The answer holds for the
// present connection state and pending records; online it is true at once, as AddMutation asks for
// no floor there.
bool MutationHistoryManager::WouldRecordAll(const std::vector<Change>& changes) const {
    if (Reachable()) return true;
    std::map<std::pair<int, std::string>, int64_t> pending;
    for (const Change& change : changes) {
        if (change.amount == 0) continue;
        const auto id = std::make_pair(static_cast<int>(change.type), change.key);
        // The first change to a key starts its total from what is already pending; later ones
        // build on the total so far. Bank and inventory keys of the same name stay apart through
        // the type in the pair.
        auto [it, added] = pending.try_emplace(id, 0);
        if (added) {
            const auto& tree = TreeOf(change.type);
            if (auto found = tree.find(change.key); found != tree.end())
                for (const Mutation& mutation : found->second) it->second += mutation.amount;
        }
        const int32_t cap = GetMutationCap(change.key, change.type);
        // Reaching the floor counts as passing it. With a floor of -10 and -9 pending, +5 gives -4
        // and passes, then -6 gives -10 and fails.
        if (cap != 0 && it->second + change.amount <= cap) return false;
        it->second += change.amount;
    }
    return true;
}

bool MutationHistoryManager::AddMutation(ObjectType type, const std::string& key, int32_t amount,
                                         const std::string& description) {
    if (amount == 0) return false;
    if (Reachable()) {
        AddMutationInternal(type, key, amount, description);
        RequestSendToServer(false);
    } else {
        // Widened to 64 bits so that adding the amount cannot overflow.
        const int64_t pending = CalculateMutation(key, type);
        const int32_t cap = GetMutationCap(key, type);
        if (cap != 0 && pending + amount <= cap) {
            skid::Log::Info("market: an offline change of {} to \"{}\" would pass its floor {}", amount, key,
                            cap);
            return false;
        }
        AddMutationInternal(type, key, amount, description);
    }
    // Has to come before the event, so that a listener asking GetBankMutation reads the new sum
    // and not the cached old one.
    CalculateMutation(key, type);
    if (type == ObjectType::BANK) MarketEvents::SendCurrencyUpdated();
    return true;
}

// Searches from the back, where the newest record sits. The pointer leads into the vector, so it
// holds only until that list changes; null means the record is no longer pending.
MutationHistoryManager::Mutation* MutationHistoryManager::FindPending(ObjectType type, const std::string& key,
                                                                      int32_t index) {
    auto& tree = TreeOf(type);
    auto found = tree.find(key);
    if (found == tree.end()) return nullptr;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        if (it->mutationIndex == index) return &*it;
    return nullptr;
}

void MutationHistoryManager::AddMutationInternal(ObjectType type, const std::string& key, int32_t amount,
                                                 const std::string& description) {
    // Only a bank deposit to the same key as the newest record may merge, and only while the merge
    // window is open. Spends and inventory changes get a record of their own.
    Mutation* last = nullptr;
    if (type == ObjectType::BANK && amount >= 0 && m_lastMutationIsValid &&
        m_lastMutation.objectType == ObjectType::BANK && m_lastMutation.objectKey == key)
        last = FindPending(ObjectType::BANK, key, m_lastMutation.mutationIndex);
    // A merge that would leave the 32-bit range starts a record of its own.
    if (last && (last->type != TYPE_TRANSACTION ||
                 static_cast<int64_t>(last->amount) + amount > std::numeric_limits<int32_t>::max()))
        last = nullptr;

    if (!last) {
        Mutation mutation;
        mutation.mutationIndex = m_currentMutationIndex;
        mutation.amount = amount;
        mutation.type = TYPE_TRANSACTION;
        mutation.objectType = type;
        mutation.objectKey = key;
        mutation.description = (type == ObjectType::BANK && description.empty()) ? "none" : description;
        // Entry and counter go into the store before the one Commit below, so the flush carries
        // both. A counter left behind would hand the same index out again after a restart and
        // overwrite this entry.
        WriteEntry(mutation);
        TreeOf(type)[key].push_back(mutation);
        m_currentMutationIndex += 1;
        m_store.SetInt(MUTATION_INDEX, m_currentMutationIndex);
        Commit("a change");
        m_lastMutation = {type, key, mutation.mutationIndex};
        m_lastMutationIsValid = true;
        // Counts new records, whatever their sign; merges add nothing to it.
        m_positiveMutationCount += 1;
    } else {
        last->amount += amount;
        // Both parts stay readable: "b" followed by "c" gives "b;c", and a deposit without a
        // description adds "none". The index is unchanged, so the same stored entry is overwritten
        // and the counter stays.
        last->description += ";" + (description.empty() ? std::string("none") : description);
        WriteEntry(*last);
        Commit("a merged change");
    }

    // A batch is due after a spend, at the record that fills the count, or once more than the
    // time-out has passed since the last send. With the defaults, nine records or exactly 10000 ms
    // are still inside.
    if (!(amount >= 0 && m_positiveMutationCount < m_mutationCountMax &&
          Now() - m_timeStamp <= m_timeOutMax)) {
        m_positiveMutationCount = 0;
        // The flag outlives this call: a batch that comes due offline stays due until a later
        // RequestSendToServer takes it up.
        m_canSendToServer = true;
        m_lastMutationIsValid = false;
    }
}

void MutationHistoryManager::WriteEntry(const Mutation& mutation) {
    m_store.SetString(EntryKey(mutation.mutationIndex), Encode(mutation));
}

void MutationHistoryManager::Commit(const char* what) {
    // A change is only kept once it has reached the file: a killed process loses what was not
    // flushed. A failed flush keeps the changes for the next one.
    if (!m_store.Flush()) skid::Log::Error("market: {} did not reach the disk yet", what);
}

// Recounts from the records and replaces the cached sum. A key without records gets a cached 0,
// which is how a sum is reset after its last record is confirmed.
int32_t MutationHistoryManager::CalculateMutation(const std::string& objectKey, ObjectType type) {
    int64_t sum = 0;
    const auto& tree = TreeOf(type);
    if (auto found = tree.find(objectKey); found != tree.end())
        for (const Mutation& mutation : found->second) sum += mutation.amount;
    const int32_t value = Saturate(sum);
    SumsOf(type)[objectKey] = value;
    return value;
}

int32_t MutationHistoryManager::GetBankMutation(const std::string& currencyId) {
    auto found = m_bankMutationValue.find(currencyId);
    return found != m_bankMutationValue.end() ? found->second
                                              : CalculateMutation(currencyId, ObjectType::BANK);
}

int32_t MutationHistoryManager::GetInventoryMutation(const std::string& inventoryCode) {
    auto found = m_inventoryMutationValue.find(inventoryCode);
    return found != m_inventoryMutationValue.end() ? found->second
                                                   : CalculateMutation(inventoryCode, ObjectType::INVENTORY);
}

// Counts the records directly and leaves the cache alone, which lets it be const.
int32_t MutationHistoryManager::GetInventoryItemBalance(const std::string& code) const {
    int64_t sum = 0;
    if (auto found = m_inventoryMutationTree.find(code); found != m_inventoryMutationTree.end())
        for (const Mutation& mutation : found->second) sum += mutation.amount;
    return Saturate(sum);
}

// 0 stands for no floor, so a key without an entry is unlimited.
int32_t MutationHistoryManager::GetMutationCap(const std::string& objectKey, ObjectType type) const {
    const auto& caps = type == ObjectType::BANK ? m_bankCapTree : m_inventoryCapTree;
    auto found = caps.find(objectKey);
    return found != caps.end() ? found->second : 0;
}

// Floors live in memory only and have to be set again on a new manager; setting 0 lifts one.
void MutationHistoryManager::SetMutationCap(const std::string& objectKey, ObjectType type, int32_t newCap) {
    (type == ObjectType::BANK ? m_bankCapTree : m_inventoryCapTree)[objectKey] = newCap;
}

std::vector<MutationHistoryManager::Mutation> MutationHistoryManager::GetPendingMutations() const {
    std::vector<Mutation> list;
    for (const Tree* tree : {&m_bankMutationTree, &m_inventoryMutationTree})
        for (const auto& [key, mutations] : *tree)
            list.insert(list.end(), mutations.begin(), mutations.end());
    // Each key's list is in order but the keys interleave, for example coin 1 and 3 with hat 2.
    // RequestSendToServer relies on the last element having the highest index.
    std::stable_sort(list.begin(), list.end(),
                     [](const Mutation& a, const Mutation& b) { return a.mutationIndex < b.mutationIndex; });
    return list;
}

// A batch is everything pending, including records of an earlier batch that is still unanswered.
void MutationHistoryManager::RequestSendToServer(bool forceSend) {
    if (!m_canSendToServer && !forceSend) return;
    m_canSendToServer = false;
    if (m_lastMutationIndexSent + 1 >= m_currentMutationIndex) return;
    // Starts the time-out that AddMutationInternal measures.
    m_timeStamp = Now();
    std::vector<Mutation> batch = GetPendingMutations();
    // The range can be open and still hold no record, when its entries are unreadable or absent.
    if (batch.empty()) return;
    // What has left the device is never changed again: the next deposit starts a record.
    m_lastMutationIsValid = false;
    // Taken now because the batch is moved into the options below.
    const int32_t batchHighest = batch.back().mutationIndex;

    QNServer::PartialOnlineData::PartialOnlineDataOptions options(
        std::move(batch), std::vector<std::string>{"bank", "base_inventory"});
    options.requestGroupId = REQUEST_GROUP;
    options.cacheTimeOut = 0;
    // The callbacks capture this, so they must see the weak pointer alive before touching any
    // member.
    std::weak_ptr<bool> alive = m_alive;
    // Counted before the send, so that a callback run inside the call finds its batch in the
    // count.
    ++m_batchesInFlight;
    const std::string key = QNServer::PartialOnlineData::SendPartialOnlineData(
        options,
        {[this, alive](const JsonTable&) {
             if (alive.expired()) return;
             --m_batchesInFlight;
             skid::Log::Info("market: a batch of changes was not confirmed; it goes out again later");
         },
         [this, alive, batchHighest](const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
             if (alive.expired()) return;
             --m_batchesInFlight;
             OnBatchAnswer(answer, batchHighest);
         },
         nullptr},
        &Server());
    if (key.empty()) --m_batchesInFlight;
}

void MutationHistoryManager::OnBatchAnswer(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer,
                                           int32_t batchHighest) {
    Server().WriteOutCache();
    // A first hit of another type gives null here too, and then nothing is dropped.
    auto history = answer ? answer->GetHitFromIndex<QNServer::MutationHistoryData>(0) : nullptr;
    if (!history) {
        skid::Log::Warn("market: a batch answer carries no mutation history; nothing is confirmed");
    } else {
        // The server cannot have applied more than this batch carried: anything above is not ours
        // to drop.
        ClearQueue(std::min(history->currentMutationIndex, batchHighest));
    }
    // Sends what came due in the meantime, such as changes made offline; without a due batch it
    // does nothing.
    RequestSendToServer(false);
}

void MutationHistoryManager::ClearQueue(int32_t untilMutationIndex) {
    // Answers can arrive out of order: after 9 is confirmed, a late 8 changes nothing.
    if (untilMutationIndex <= m_lastMutationIndexSent) return;
    // Held below the counter, so the next index handed out is still above the confirmed one.
    untilMutationIndex = std::min(untilMutationIndex, m_currentMutationIndex - 1);
    m_lastMutationIndexSent = untilMutationIndex;
    m_store.SetInt(LAST_MUTATION_INDEX, m_lastMutationIndexSent);
    for (ObjectType type : {ObjectType::BANK, ObjectType::INVENTORY}) {
        Tree& tree = TreeOf(type);
        for (auto it = tree.begin(); it != tree.end();) {
            auto& list = it->second;
            // Runs backwards so that an erase does not shift the elements still to be visited.
            for (size_t i = list.size(); i-- > 0;) {
                if (list[i].mutationIndex > untilMutationIndex) continue;
                m_store.DeleteKey(EntryKey(list[i].mutationIndex));
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
            // Copied because erasing the node destroys the key, and the sum is still to be
            // refreshed under it.
            const std::string key = it->first;
            if (list.empty()) {
                it = tree.erase(it);
            } else {
                ++it;
            }
            CalculateMutation(key, type);
        }
    }
    // The set is ordered, so the walk can stop at the first index above the confirmed one.
    for (auto it = m_unreadableEntries.begin();
         it != m_unreadableEntries.end() && *it <= untilMutationIndex;) {
        m_store.DeleteKey(EntryKey(*it));
        it = m_unreadableEntries.erase(it);
    }
    // One flush covers the new index and the deletions. The load in Initialise starts above the
    // confirmed index, so an entry at or below it is not read back.
    Commit("a confirmation");
}

}  // namespace QNMarket
