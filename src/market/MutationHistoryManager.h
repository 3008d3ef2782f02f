#pragma once

#include "core/services/Services.h"
#include "server/PartialOnlineData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skid {
class PreferenceStore;
}
namespace QNSettings {
class GameSettings;
}

namespace QNMarket {

// The device's changes to the player's bank and inventory that the server has not confirmed yet.
// Each change is stored in the preference store as it happens (and flushed before the call
// returns), so it survives a crash; changes go to the server in batches, and an answer naming the
// highest index the server applied drops the confirmed ones.
class MutationHistoryManager {
public:
    using Mutation = QNServer::PartialOnlineData::Mutation;
    using ObjectType = Mutation::ObjectType;

    static constexpr const char* TYPE_TRANSACTION = "transaction";
    static constexpr const char* MUTATION_INDEX = "transhist_transaction_id";
    static constexpr const char* LAST_MUTATION_INDEX = "last_transhist_transaction_id";
    static constexpr const char* TRANSACTION = "transhist_transaction_";
    static constexpr int32_t DEFAULT_TIMEOUT = 10000;
    static constexpr int32_t DEFAULT_POSITIVE_MUTATIONS_COUNT = 10;
    static constexpr const char* REQUEST_GROUP = "QNMarket::MutationHistoryManager";

    // What the ledger runs on; every member left empty takes Umbrella's (server, network, settings)
    // or the system clock.
    struct Services {
        QNCore::IServer* server = nullptr;
        std::function<int64_t()> now;     // ms since 1970 UTC
        std::function<bool()> reachable;  // any network connection
        std::function<std::shared_ptr<const QNSettings::GameSettings>()> settings;
    };

    MutationHistoryManager(skid::PreferenceStore& store, Services services);
    explicit MutationHistoryManager(skid::PreferenceStore& store);
    ~MutationHistoryManager();
    MutationHistoryManager(const MutationHistoryManager&) = delete;
    MutationHistoryManager& operator=(const MutationHistoryManager&) = delete;

    // Reads the limits from the settings, loads the stored pending changes and sends them.
    void Initialise();

    // False when nothing was recorded: an amount of 0, or an offline change that would pass the
    // key's floor.
    bool DoBankTransaction(const std::string& currencyId, int32_t amount, const std::string& description);
    bool DoInventoryTransaction(const std::string& inventoryCode, int32_t amount);
    // Whether every one of these changes, made in order, would be recorded (the floors; an amount
    // of 0 is no change and passes).
    struct Change {
        ObjectType type;
        std::string key;
        int32_t amount;
    };
    bool WouldRecordAll(const std::vector<Change>& changes) const;

    int32_t GetBankMutation(const std::string& currencyId);
    int32_t GetInventoryMutation(const std::string& inventoryCode);
    int32_t GetInventoryItemBalance(const std::string& code) const;
    int32_t CalculateMutation(const std::string& objectKey, ObjectType type);
    int32_t GetMutationCap(const std::string& objectKey, ObjectType type) const;
    void SetMutationCap(const std::string& objectKey, ObjectType type, int32_t newCap);

    // Sends every pending change when a batch is due, or always with `forceSend`. Sending ends the
    // merge window: a change that has left the device is never changed again.
    void RequestSendToServer(bool forceSend);
    // Confirms every change up to the index (never below what is already confirmed).
    void ClearQueue(int32_t untilMutationIndex);

    // The pending changes in index order.
    std::vector<Mutation> GetPendingMutations() const;
    bool HasPending() const { return m_lastMutationIndexSent + 1 < m_currentMutationIndex; }
    // Batches sent and not yet answered.
    int GetBatchesInFlight() const { return m_batchesInFlight; }
    int32_t GetCurrentMutationIndex() const { return m_currentMutationIndex; }
    int32_t GetLastMutationIndexSent() const { return m_lastMutationIndexSent; }
    int32_t GetTimeOutMax() const { return m_timeOutMax; }
    int32_t GetMutationCountMax() const { return m_mutationCountMax; }

    // The stored form of one change, and back; none for an entry that is not a change.
    static std::string Encode(const Mutation& mutation);
    static std::optional<Mutation> Decode(const std::string& text);

private:
    using Tree = std::map<std::string, std::vector<Mutation>>;
    using Sums = std::map<std::string, int32_t>;

    bool AddMutation(ObjectType type, const std::string& key, int32_t amount, const std::string& description);
    void AddMutationInternal(ObjectType type, const std::string& key, int32_t amount,
                             const std::string& description);
    // The mutation records in the trees by index (the last mutation is found through it).
    Mutation* FindPending(ObjectType type, const std::string& key, int32_t index);
    void WriteEntry(const Mutation& mutation);
    void Commit(const char* what);
    void OnBatchAnswer(const std::shared_ptr<QNServer::ResponseObjectHandler>& answer, int32_t batchHighest);
    Tree& TreeOf(ObjectType type) {
        return type == ObjectType::BANK ? m_bankMutationTree : m_inventoryMutationTree;
    }
    const Tree& TreeOf(ObjectType type) const {
        return type == ObjectType::BANK ? m_bankMutationTree : m_inventoryMutationTree;
    }
    Sums& SumsOf(ObjectType type) {
        return type == ObjectType::BANK ? m_bankMutationValue : m_inventoryMutationValue;
    }
    QNCore::IServer& Server() const;
    int64_t Now() const;
    bool Reachable() const;
    static int32_t Saturate(int64_t value);
    static std::string EntryKey(int32_t index);

    skid::PreferenceStore& m_store;
    Services m_services;

    Tree m_bankMutationTree;
    Tree m_inventoryMutationTree;
    Sums m_bankMutationValue;
    Sums m_inventoryMutationValue;
    std::map<std::string, int32_t> m_bankCapTree;
    std::map<std::string, int32_t> m_inventoryCapTree;
    // The stored entries in the pending range that are not changes: deleted once confirmed past.
    std::set<int32_t> m_unreadableEntries;

    // The record the next small deposit may merge into: its object type, key and index.
    struct LastMutation {
        ObjectType objectType = ObjectType::BANK;
        std::string objectKey;
        int32_t mutationIndex = 0;
    };
    LastMutation m_lastMutation;
    bool m_lastMutationIsValid = false;
    int32_t m_currentMutationIndex = 1;
    int32_t m_lastMutationIndexSent = 0;
    int64_t m_timeStamp = 0;
    bool m_canSendToServer = false;
    int32_t m_positiveMutationCount = 0;
    int32_t m_timeOutMax = DEFAULT_TIMEOUT;
    int32_t m_mutationCountMax = DEFAULT_POSITIVE_MUTATIONS_COUNT;
    int m_batchesInFlight = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace QNMarket
