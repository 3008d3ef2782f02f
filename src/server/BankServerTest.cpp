// The bank wrapper on the real request queue and object cache, over a scripted transport.
#include "server/BankServer.h"

#include "server/Bank.h"
#include "server/Currency.h"
#include "server/EconomyRecordTypes.h"
#include "server/ResponseObjectHandler.h"
#include "support/ScriptedWebTransport.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::WebMethod;
using skid::testing::ScriptedWebTransport;
using testing::ServerHarness;

// Builds the resources of a collection answer: the objects keyed by id, plus an "order" list that
// keeps the sequence in which they were passed.
JsonTable Hits(std::vector<JsonTable> objects) {
    JsonTable hits;
    JsonList order;
    for (auto& object : objects) {
        // Copied before the object is moved into the table below, and dereferenced unchecked, so
        // each object passed in must have an "object_id".
        const std::string id = object.Find("object_id")->AsString();
        order.emplace_back(id);
        hits.Set(id, std::move(object));
    }
    return JsonTable{{"hits", std::move(hits)}, {"order", std::move(order)}};
}
JsonTable CurrencyObject(const char* id, const char* code, int64_t updated) {
    return JsonTable{{"object_id", id}, {"object_type", "currency"}, {"updated_on", updated}, {"code", code}};
}
// The id is fixed, so a second BankObject with a higher "updated_on" is a newer state of the same
// bank, not another bank.
JsonTable BankObject(int coins, int64_t updated) {
    return JsonTable{{"object_id", "bank_p1"},
                     {"object_type", "bank"},
                     {"updated_on", updated},
                     {"balances", JsonTable{{"coins", coins}}}};
}

// What the delegate heard, in order: "cache:<coins>", "bank:<coins>", "fail", "currencies:<codes>".
struct Heard final : BankServer::IDelegate {
    // Gives "none" when the answer, the bank, its balances or the coins entry is missing, so a
    // test sees a wrong string instead of crashing.
    static std::string Coins(const std::shared_ptr<ResponseObjectHandler>& answer) {
        auto bank = answer ? answer->GetHitFromIndex<Bank>(0) : nullptr;
        if (!bank || !bank->balances || !bank->balances->count("coins")) return "none";
        return std::to_string(bank->balances->at("coins"));
    }
    void GetBankSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) override {
        calls.push_back("bank:" + Coins(answer));
    }
    void GetBankCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& answer) override {
        calls.push_back("cache:" + Coins(answer));
    }
    void GetBankFail() override { calls.push_back("fail"); }
    void GetCurrenciesSuccess(const std::vector<std::shared_ptr<Currency>>& currencies) override {
        std::string codes;
        // A null currency adds "-", so coins, null, gems becomes "coins,-,gems" and a lost place
        // would show.
        for (const auto& currency : currencies)
            codes += (codes.empty() ? "" : ",") + (currency ? currency->code : "-");
        calls.push_back("currencies:" + codes);
    }
    void GetCurrenciesFail() override { calls.push_back("currencies fail"); }
    std::vector<std::string> calls;
};

class BankServerTest : public ::testing::Test {
protected:
    // Record types and the stored player are set up before Start, whose server the wrapper is then
    // built on.
    BankServerTest() : m_harness(m_transport) {
        EconomyRecordTypes::Register(m_harness.factory());
        m_harness.SetStoredPlayer("p1", "key-1");
        m_bank.emplace(m_heard, &m_harness.Start());
    }

    // Scripts one reply for a GET; two calls for the same endpoint answer two requests in turn.
    void Answer(const char* endpoint, JsonTable resources) {
        m_transport.Answer(
            WebMethod::GET, std::string(ServerHarness::LIVE) + endpoint,
            ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, std::move(resources))));
    }

    // Declaration order matters: the harness is built on the transport, and the wrapper, declared
    // last, is destroyed before the delegate and server it points to.
    ScriptedWebTransport m_transport;
    ServerHarness m_harness;
    Heard m_heard;
    // Optional because the server it needs exists only once the constructor body has called Start.
    std::optional<BankServer> m_bank;
};

TEST_F(BankServerTest, CurrenciesOverAStaleCacheAreDeliveredTwiceAndBuiltAlike) {
    Answer("currencies", Hits({CurrencyObject("c1", "coins", 1), CurrencyObject("c2", "gems", 1)}));
    // Same ids and codes with a later "updated_on", so both deliveries of the second request must
    // read the same.
    Answer("currencies", Hits({CurrencyObject("c1", "coins", 2), CurrencyObject("c2", "gems", 2)}));
    m_bank->GetCurrencies();
    m_harness.Seconds(1);
    EXPECT_EQ(m_heard.calls, std::vector<std::string>{"currencies:coins,gems"});

    // Cleared so that the next check covers the second request alone.
    m_heard.calls.clear();
    m_bank->GetCurrencies();
    m_harness.Seconds(1);
    EXPECT_EQ(m_heard.calls, (std::vector<std::string>{"currencies:coins,gems", "currencies:coins,gems"}));
    // The cached delivery did not replace the request: both calls reached the transport.
    EXPECT_EQ(m_transport.CountTo(std::string(ServerHarness::LIVE) + "currencies"), 2u);
}

TEST_F(BankServerTest, AHitThatCannotBeReadKeepsItsPlaceAsNone) {
    // No such type is registered, so no object can be built for this hit; it sits between two good
    // ones to show that the later one does not move up.
    JsonTable odd{{"object_id", "x1"}, {"object_type", "not_a_type"}, {"updated_on", 1}};
    Answer("currencies", Hits({CurrencyObject("c1", "coins", 1), odd, CurrencyObject("c2", "gems", 1)}));
    m_bank->GetCurrencies();
    m_harness.Seconds(1);
    EXPECT_EQ(m_heard.calls, std::vector<std::string>{"currencies:coins,-,gems"});
}

TEST_F(BankServerTest, BankWithNoCacheTimeGivesTheCachedBankThenTheServers) {
    Answer("bank", Hits({BankObject(10, 1)}));
    Answer("bank", Hits({BankObject(25, 2)}));
    m_bank->GetBank(0);
    m_harness.Seconds(1);
    EXPECT_EQ(m_heard.calls, std::vector<std::string>{"bank:10"});

    m_heard.calls.clear();
    m_bank->GetBank(0);
    m_harness.Seconds(1);
    // The 10 coins come from the first answer, now cached, and the 25 from the second reply.
    EXPECT_EQ(m_heard.calls, (std::vector<std::string>{"cache:10", "bank:25"}));
}

TEST_F(BankServerTest, AFailedBankCallReachesTheDelegateWithoutItsTable) {
    // The HTTP status is 200 and only the envelope says 404, so the failure must be taken from the
    // envelope.
    m_transport.Answer(
        WebMethod::GET, std::string(ServerHarness::LIVE) + "bank",
        ScriptedWebTransport::Reply(200, ServerHarness::Envelope(404, {}, std::nullopt, "not found")));
    m_bank->GetBank(0);
    m_harness.Seconds(1);
    EXPECT_EQ(m_heard.calls, std::vector<std::string>{"fail"});
}

}  // namespace
}  // namespace QNServer
