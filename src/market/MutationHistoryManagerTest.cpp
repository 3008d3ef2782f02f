// The ledger over a recording server and a preference store in a temporary directory.
#include "market/MutationHistoryManager.h"

#include "core/json/JsonSerializer.h"
#include "market/MarketEvents.h"
#include "platform/storage/PreferenceStore.h"
#include "server/EconomyRecordTypes.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameSettings.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QNMarket {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using Type = MutationHistoryManager::ObjectType;

// Clock, connection and server answers are in the test's hands: a send is only recorded, and its
// answer arrives when the test calls Confirm or ConfirmIndex.
class MutationHistoryManagerTest : public ::testing::Test {
protected:
    MutationHistoryManagerTest() {
        // Without the registered record types the cache could not build the history record that a
        // confirmation carries.
        QNServer::EconomyRecordTypes::Register(m_factory);
        OpenStore();
    }
    // The event listeners are shared by the whole process, so they are cleared before the next
    // test.
    ~MutationHistoryManagerTest() override { MarketEvents::ClearAll(); }

    // Reopens the same file. A ledger keeps a reference to the store it was given, so it has to be
    // reset before the store is replaced.
    void OpenStore() { m_store = std::make_unique<skid::PreferenceStore>(m_dir.Path() / "preferences.db"); }

    // A ledger as at start-up; `settings` none: no settings document.
    MutationHistoryManager& Start(std::shared_ptr<const QNSettings::GameSettings> settings = nullptr) {
        MutationHistoryManager::Services services;
        services.server = &m_server;
        // Clock and connection are read through this at each call, so a test can change m_now or
        // m_online after Start.
        services.now = [this] { return m_now; };
        services.reachable = [this] { return m_online; };
        services.settings = [settings] { return settings; };
        // The old ledger is gone before Initialise runs, so the new one takes over from what the
        // store holds.
        m_ledger = std::make_unique<MutationHistoryManager>(*m_store, services);
        m_ledger->Initialise();
        return *m_ledger;
    }

    // Sends made so far (each a partial-online-data request).
    size_t Sends() { return m_server.Requests().size(); }
    // The reference leads into the recorded requests, so it should not be kept across another
    // send.
    const JsonList& Queue(size_t send) {
        return *m_server.Requests()[send].request->requestData.args.Find("queue")->GetList();
    }
    std::vector<int32_t> QueueIndices(size_t send) {
        std::vector<int32_t> indices;
        for (const JsonValue& entry : Queue(send)) indices.push_back(entry["mutation_index"].AsInt());
        return indices;
    }
    // The server's answer to a send: its history record at `index`, or `first` as the first hit.
    void Confirm(size_t send, std::optional<JsonTable> first) {
        // The answer has the records by id in "hits" and their sequence in "order"; with none
        // given both stay empty, so there is no first hit.
        JsonTable hits;
        JsonList order;
        if (first) {
            // The id is copied out before the record is moved into the hits.
            const std::string id = first->Find("object_id")->AsString();
            order.emplace_back(id);
            hits.Set(id, std::move(*first));
        }
        JsonTable resources{{"hits", std::move(hits)}, {"order", std::move(order)}};
        // A copy: the answer may queue the next batch, which moves the recorded requests.
        auto finished = m_server.Requests()[send].finished;
        finished(std::make_shared<QNServer::ResponseObjectHandler>(JsonValue(std::move(resources)), m_cache));
    }
    void ConfirmIndex(size_t send, int32_t index) {
        // Each answer's record under an id of its own, so the cache hands back this one.
        Confirm(send, JsonTable{{"object_id", "history_" + std::to_string(send)},
                                {"object_type", "mutation_history_data"},
                                {"updated_on", m_now},
                                {"current_mutation_index", index}});
    }
    // Sends a batch at once and confirms it up to `index`.
    void Flushed(int32_t index) {
        // A forced send with nothing pending makes no request, and then there is nothing to
        // answer.
        const size_t before = Sends();
        m_ledger->RequestSendToServer(true);
        if (Sends() > before) ConfirmIndex(Sends() - 1, index);
    }

    // The order of the members matters: they are destroyed from the bottom up, so the ledger goes
    // before the server and the store it refers to, and the directory goes last.
    skid::testing::TempDir m_dir;
    std::unique_ptr<skid::PreferenceStore> m_store;
    QNServer::RecordingServer m_server;
    QNServer::ServerObjectFactory m_factory;
    QNServer::ServerTime m_time;
    QNServer::ServerCache m_cache{m_factory, m_time};
    std::unique_ptr<MutationHistoryManager> m_ledger;
    // Far more than the 10000 ms time-out above the ledger's initial time of 0, so the first
    // change of a test makes a batch due.
    int64_t m_now = 1'000'000;
    bool m_online = true;
};

TEST_F(MutationHistoryManagerTest, DepositsRightAfterABatchMergeAndASpendStartsARecordAndSendsAtOnce) {
    auto& ledger = Start();
    EXPECT_TRUE(ledger.DoBankTransaction("coin", 1, "a"));  // the first change: long after the last batch
    ASSERT_EQ(Sends(), 1u);
    ConfirmIndex(0, 1);

    // Starts record 2, since sending closed the merge window; the clock has not moved since that
    // send, so no batch is due. The next deposit then merges into it.
    EXPECT_TRUE(ledger.DoBankTransaction("coin", 10, "b"));
    EXPECT_TRUE(ledger.DoBankTransaction("coin", 10, "c"));
    EXPECT_EQ(Sends(), 1u);
    auto pending = ledger.GetPendingMutations();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].amount, 20);
    EXPECT_EQ(pending[0].description, "b;c");
    EXPECT_EQ(ledger.GetBankMutation("coin"), 20);

    EXPECT_TRUE(ledger.DoBankTransaction("coin", -5, ""));
    ASSERT_EQ(Sends(), 2u);
    // The spend gets index 3 and takes the waiting deposit, index 2, along with it.
    EXPECT_EQ(QueueIndices(1), (std::vector<int32_t>{2, 3}));
    const JsonValue& spend = Queue(1)[1];
    EXPECT_EQ(spend["object_type"].AsString(), "bank");
    EXPECT_EQ(spend["parameters"]["amount"].AsInt(), -5);
    EXPECT_EQ(spend["parameters"]["description"].AsString(), "none");
    EXPECT_EQ(spend["parameters"]["currency_code"].AsString(), "coin");
    // 20 - 5: sent records count until they are confirmed.
    EXPECT_EQ(ledger.GetBankMutation("coin"), 15);

    // Sent changes are never changed again: the next deposit is a record of its own.
    EXPECT_TRUE(ledger.DoBankTransaction("coin", 4, "d"));
    // Records 2 and 3 are still unconfirmed, and the new deposit is record 4.
    EXPECT_EQ(ledger.GetPendingMutations().size(), 3u);
    EXPECT_FALSE(ledger.DoBankTransaction("coin", 0, "nothing"));
}

TEST_F(MutationHistoryManagerTest, TheTenthRecordOrAChangeAfterTheTimeOutMakesABatchDue) {
    auto& ledger = Start();
    ledger.DoBankTransaction("first", 1, "");  // long after the last batch: sent at once
    ConfirmIndex(0, 1);
    const size_t before = Sends();
    // Different currencies, so that no deposit merges and each one adds to the count.
    for (int i = 1; i <= 9; ++i) ledger.DoBankTransaction("c" + std::to_string(i), 1, "");
    EXPECT_EQ(Sends(), before) << "nine records are not yet a batch";
    ledger.DoBankTransaction("c10", 1, "");
    EXPECT_EQ(Sends(), before + 1);
    // Indices 2 to 11; index 1 was confirmed before.
    EXPECT_EQ(Queue(Sends() - 1).size(), 10u);

    // Exactly the time-out after the last batch is still inside it; one millisecond more is not.
    ConfirmIndex(Sends() - 1, 11);
    m_now += 1;
    ledger.DoBankTransaction("coin", 1, "");
    // Forced to fix the moment the time-out is measured from; one record inside the time-out would
    // not go out by itself.
    m_ledger->RequestSendToServer(true);
    const int64_t sentAt = m_now;
    ConfirmIndex(Sends() - 1, 12);
    // The difference is exactly 10000, which the ledger still counts as inside, so record 13
    // waits.
    m_now = sentAt + 10000;
    ledger.DoBankTransaction("coin", 1, "");
    const size_t atLimit = Sends();
    m_now = sentAt + 10001;
    // This deposit first merges into record 13 and then makes the batch due, which is why the
    // queue below holds a single index.
    ledger.DoBankTransaction("coin", 1, "");
    EXPECT_EQ(atLimit, Sends() - 1);
    EXPECT_EQ(QueueIndices(Sends() - 1), (std::vector<int32_t>{13}));
}

TEST_F(MutationHistoryManagerTest, TheSettingsRaiseTheLimitsButNeverLowerThem) {
    struct Case {
        int32_t timeOut, count, expectedTimeOut, expectedCount;
    };
    // The first case lies below both defaults and ends at 10000 and 10; the second lies above them
    // and is taken as it is.
    for (const Case& c : {Case{10, 3, 10000, 10}, Case{25000, 40, 25000, 40}}) {
        auto settings = std::make_shared<QNSettings::GameSettings>();
        settings->mutationHistorySettings = std::make_shared<QNSettings::MutationHistorySettings>();
        settings->mutationHistorySettings->defaultTimeOut = c.timeOut;
        settings->mutationHistorySettings->defaultPositiveMutationsCount = c.count;
        auto& ledger = Start(settings);
        EXPECT_EQ(ledger.GetTimeOutMax(), c.expectedTimeOut);
        EXPECT_EQ(ledger.GetMutationCountMax(), c.expectedCount);
    }
}

TEST_F(MutationHistoryManagerTest, AConfirmationDropsWhatItCoversAndNeverMoreThanTheBatchOrBackwards) {
    auto& ledger = Start();
    m_online = false;
    // Index and amount are both i, and the names repeat every three: item2 holds records 2, 5 and
    // 8. Inventory changes do not merge, so there are nine records.
    for (int i = 1; i <= 9; ++i) ledger.DoInventoryTransaction("item" + std::to_string(i % 3), i);
    m_online = true;
    // Called directly, without a batch, so the limit to what a batch carried plays no part yet.
    ledger.ClearQueue(7);
    EXPECT_EQ(ledger.GetPendingMutations().front().mutationIndex, 8);
    EXPECT_EQ(ledger.GetInventoryMutation("item2"), 8);  // 2 and 5 confirmed, 8 kept
    EXPECT_FALSE(m_store->HasKey("transhist_transaction_7"));
    EXPECT_TRUE(m_store->HasKey("transhist_transaction_8"));

    // A batch of 8 and 9, answered with an index beyond it, confirms only what it carried...
    m_ledger->RequestSendToServer(true);
    const size_t first = Sends() - 1;
    ledger.DoInventoryTransaction("late", 1);  // index 10, sent with the next batch
    // Has to be forced, as one added item right after a send does not make a batch due. Records 8
    // and 9 go out again because the first batch is unanswered.
    m_ledger->RequestSendToServer(true);
    const size_t second = Sends() - 1;
    EXPECT_EQ(QueueIndices(second), (std::vector<int32_t>{8, 9, 10}));
    // The answer says 50 but the first batch ended at 9, so 9 is confirmed and record 10 stays.
    ConfirmIndex(first, 50);
    EXPECT_EQ(ledger.GetLastMutationIndexSent(), 9);
    EXPECT_EQ(ledger.GetPendingMutations().size(), 1u);
    // ...and a late answer with a lower index undoes nothing.
    ConfirmIndex(second, 8);
    EXPECT_EQ(ledger.GetLastMutationIndexSent(), 9);
    // A negative inventory change makes a batch due just as a bank spend does.
    ledger.DoInventoryTransaction("more", -1);
    EXPECT_EQ(QueueIndices(Sends() - 1), (std::vector<int32_t>{10, 11}));

    // An answer without a history record confirms nothing.
    Confirm(Sends() - 1, std::nullopt);
    // Here there is a first hit, but of another type, so no history can be read from it.
    Confirm(Sends() - 1, JsonTable{{"object_id", "history_1"}, {"object_type", "bank"}, {"updated_on", 1}});
    EXPECT_EQ(ledger.GetLastMutationIndexSent(), 9);
    // The stored index is checked as well, since the next start reads that one.
    EXPECT_EQ(m_store->GetInt(MutationHistoryManager::LAST_MUTATION_INDEX), 9);
}

TEST_F(MutationHistoryManagerTest, OfflineChangesStayStoredAcrossARestartAndGoOutWithTheStartBatch) {
    m_online = false;
    // Initialise forces a send, but with nothing pending it makes no request.
    auto& ledger = Start();
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(ledger.DoBankTransaction("coin", 30, "race"));
    EXPECT_TRUE(ledger.DoInventoryTransaction("hat", 1));
    EXPECT_EQ(Sends(), 0u) << "nothing goes out while offline";
    // The entries are on disk before the calls return: a store opened anew (a killed process's
    // next start) reads them.
    m_ledger.reset();
    OpenStore();
    // Pins the exact stored text. Decode has to read entries left by an earlier run, so a change
    // of field names or types would lose pending changes.
    EXPECT_EQ(
        m_store->GetString("transhist_transaction_1"),
        R"({"mutationIndex":1, "amount":30, "type":"transaction", "description":"race", "objectType":0, "objectKey":"coin"})");
    m_online = true;
    auto& again = Start();
    EXPECT_EQ(again.GetBankMutation("coin"), 30);
    EXPECT_EQ(again.GetInventoryItemBalance("hat"), 1);
    // Sent by Initialise alone; no new change was needed.
    ASSERT_EQ(Sends(), 1u);
    EXPECT_EQ(QueueIndices(0), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Queue(0)[1]["object_type"].AsString(), "base_inventory");
    EXPECT_EQ(Queue(0)[1]["parameters"]["item_code"].AsString(), "hat");
    const JsonValue* types = m_server.Requests()[0].request->requestData.args.Find("returned_object_types");
    ASSERT_TRUE(types);
    EXPECT_EQ(QNCore::JsonSerializer::JsonEncode(*types).value_or(""), R"(["bank", "base_inventory"])");
    ConfirmIndex(0, 2);
    EXPECT_EQ(m_server.CacheWrites(), 1);
    EXPECT_FALSE(again.HasPending());
    // The store is opened anew to show that the deletion and the confirmed index reached the file,
    // not just memory.
    m_ledger.reset();
    OpenStore();
    EXPECT_FALSE(m_store->HasKey("transhist_transaction_1"));
    EXPECT_EQ(m_store->GetInt(MutationHistoryManager::LAST_MUTATION_INDEX), 2);
}

TEST_F(MutationHistoryManagerTest, OfflineFloorsRefuseAChangeThatWouldReachThem) {
    m_online = false;
    auto& ledger = Start();
    ledger.SetMutationCap("coin", Type::BANK, -10);
    // From 0 to -9 stays above the floor of -10.
    EXPECT_TRUE(ledger.DoBankTransaction("coin", -9, ""));
    EXPECT_FALSE(ledger.DoBankTransaction("coin", -1, "")) << "-10 reaches the floor";
    // The refused change has left no trace in the sum.
    EXPECT_EQ(ledger.GetBankMutation("coin"), -9);
    // From -9, +5 leads to -4 and -6 then reaches -10, so the order of the changes decides.
    // Nothing is recorded by asking.
    EXPECT_FALSE(ledger.WouldRecordAll({{Type::BANK, "coin", 5}, {Type::BANK, "coin", -6}}));
    // -4 - 5 stops at -9. The inventory key of the same name has no floor and its own total, so
    // -50 passes.
    EXPECT_TRUE(ledger.WouldRecordAll(
        {{Type::BANK, "coin", 5}, {Type::BANK, "coin", -5}, {Type::INVENTORY, "coin", -50}}));
    m_online = true;
    EXPECT_TRUE(ledger.DoBankTransaction("coin", -100, "")) << "floors hold only offline";
}

TEST_F(MutationHistoryManagerTest, UnreadableEntriesAreSkippedAndDeletedOnceConfirmedPast) {
    // A counter of 6 with nothing confirmed makes 1 to 5 the range to load. The entries fail in
    // different ways: no JSON, an amount stored as text, and an unknown object type.
    m_store->SetInt(MutationHistoryManager::MUTATION_INDEX, 6);
    m_store->SetString("transhist_transaction_1", "not json");
    m_store->SetString(
        "transhist_transaction_2",
        R"({"mutationIndex":2,"amount":"5","type":"transaction","objectType":0,"objectKey":"coin"})");
    m_store->SetString(
        "transhist_transaction_3",
        R"({"mutationIndex":3,"amount":5,"type":"transaction","objectType":7,"objectKey":"coin"})");
    m_store->SetString(
        "transhist_transaction_4",
        R"({"mutationIndex":4,"amount":5,"type":"transaction","description":"ok","objectType":0,"objectKey":"coin"})");
    // index 5 missing
    auto& ledger = Start();
    EXPECT_EQ(ledger.GetBankMutation("coin"), 5);
    ASSERT_EQ(Sends(), 1u);
    // The unreadable entries are left out of the batch but do not hold it up.
    EXPECT_EQ(QueueIndices(0), (std::vector<int32_t>{4}));
    ConfirmIndex(0, 4);
    // Record 4 goes as a confirmed change; 1 to 3 go because the confirmation has passed them.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(m_store->HasKey("transhist_transaction_" + std::to_string(i))) << i;
    // Confirming leaves the counter alone, so used indices are not given out again.
    EXPECT_EQ(ledger.GetCurrentMutationIndex(), 6);
}

TEST_F(MutationHistoryManagerTest, SumsSaturateAndAMergeThatWouldOverflowStartsARecord) {
    auto& ledger = Start();
    Flushed(0);
    ledger.DoBankTransaction("coin", INT32_MAX, "");
    ledger.DoBankTransaction("coin", 5, "");
    EXPECT_EQ(ledger.GetPendingMutations().size(), 2u);
    // The records add up to 2147483652, which is held at the 32-bit maximum.
    EXPECT_EQ(ledger.GetBankMutation("coin"), INT32_MAX);
    int updates = 0;
    // Subscribed after the two deposits, so only the two calls below can be counted.
    auto connection = MarketEvents::CurrencyUpdated.Subscribe([&] { ++updates; });
    ledger.DoBankTransaction("coin", -1, "");
    ledger.DoInventoryTransaction("coin", 3);
    EXPECT_EQ(updates, 1) << "only a bank change tells the balance listeners";
}

}  // namespace
}  // namespace QNMarket
