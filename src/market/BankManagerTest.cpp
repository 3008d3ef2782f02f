// The bank as the server last sent it: where the balance is read and who hears of each answer.
#include "market/BankManager.h"

#include "market/MarketEvents.h"
#include "server/Bank.h"
#include "server/Currency.h"
#include "server/EconomyRecordTypes.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QNMarket {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

// Builds bank answers as JSON and turns them into handlers through a real cache and factory, so
// the balance lookup runs on parsed records.
class BankManagerTest : public ::testing::Test {
protected:
    // The factory needs the economy record types registered before it can make a bank from an
    // answer.
    BankManagerTest() { QNServer::EconomyRecordTypes::Register(m_factory); }
    // The market events are static and outlive the fixture, so subscribers are cleared after each
    // test.
    ~BankManagerTest() override { MarketEvents::ClearAll(); }

    // An answer with the bank as its first hit, or (asHelper) among its helpers behind another hit.
    std::shared_ptr<QNServer::ResponseObjectHandler> BankAnswer(int coins, bool asHelper) {
        // The serial gives each answer a new id and a later update time, so the cache cannot take
        // the second bank for the first.
        JsonTable bank{{"object_id", "bank_" + std::to_string(++m_serial)},
                       {"object_type", "bank"},
                       {"updated_on", m_serial},
                       {"balances", JsonTable{{"coin", coins}}}};
        // Copied out before the bank is moved into the table below.
        const std::string id = bank.Find("object_id")->AsString();
        JsonTable resources;
        if (asHelper) {
            // The only hit is a history record, so looking for a bank at index 0 finds none and
            // the helpers must supply it.
            resources =
                JsonTable{{"hits", JsonTable{{"history", JsonTable{{"object_id", "history"},
                                                                   {"object_type", "mutation_history_data"},
                                                                   {"updated_on", m_serial}}}}},
                          {"order", JsonList{"history"}},
                          {"helper_objects", JsonTable{{id, std::move(bank)}}}};
        } else {
            resources = JsonTable{{"hits", JsonTable{{id, std::move(bank)}}}, {"order", JsonList{id}}};
        }
        return std::make_shared<QNServer::ResponseObjectHandler>(JsonValue(std::move(resources)), m_cache);
    }

    QNServer::RecordingServer m_server;
    QNServer::ServerObjectFactory m_factory;
    QNServer::ServerTime m_time;
    // Declared after the factory and the time it refers to, because members are constructed in
    // order of declaration.
    QNServer::ServerCache m_cache{m_factory, m_time};
    int m_serial = 0;
};

TEST_F(BankManagerTest, TheBalanceComesFromTheFirstHitOrAHelperAndOnlyTheServersAnswerIsAnnounced) {
    BankManager bank(&m_server);
    bank.Initialise();
    EXPECT_EQ(m_server.Requests().size(), 2u) << "the bank and the currencies";
    EXPECT_EQ(bank.GetCurrencyBalance("coin"), 0);
    int fetched = 0;
    int updated = 0;
    // Subscribed after Initialise, so the counts cover just the answers delivered by hand below.
    auto onFetched = MarketEvents::BankFetched.Subscribe([&] { ++fetched; });
    auto onUpdated = MarketEvents::CurrencyUpdated.Subscribe([&] { ++updated; });

    bank.GetBankCacheSuccess(BankAnswer(7, false));
    EXPECT_EQ(bank.GetCurrencyBalance("coin"), 7);
    EXPECT_EQ(fetched, 0) << "a cached bank is not news";
    // Replaces the earlier 7 with 12, this time read from a helper, and is the one answer that
    // raises the fetched count.
    bank.GetBankSuccess(BankAnswer(12, true));
    EXPECT_EQ(bank.GetCurrencyBalance("coin"), 12);
    EXPECT_EQ(bank.GetCurrencyBalance("gem"), 0);
    EXPECT_EQ(fetched, 1);
    bank.GetBankFail();
    EXPECT_EQ(bank.GetCurrencyBalance("coin"), 12) << "a failure keeps the last bank";

    // The null in the middle counts too, since the manager sends one event per entry without
    // looking at it.
    bank.GetCurrenciesSuccess(
        {std::make_shared<QNServer::Currency>(), nullptr, std::make_shared<QNServer::Currency>()});
    EXPECT_EQ(updated, 3);

    // A new player asks for both again.
    bank.HandleNewPlayer(nullptr);
    // Two requests from Initialise and two more now. The null player does no harm because the
    // argument is not read.
    EXPECT_EQ(m_server.Requests().size(), 4u);
}

}  // namespace
}  // namespace QNMarket
