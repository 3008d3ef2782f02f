/*
 * Checks through the back-end's own calls that two services sharing one set of data behave as one.
 * GoogleTest runs the cases for each StoreFactory the suite is instantiated with, and SetUp gives
 * each service its own store and seed but a common clock. The helpers take the service's number, 0
 * or 1, so a case can write through one and read through the other. Because the data may hold
 * other players, cases find their own by random values and give overall counts only a lower bound.
 */
#pragma once

// What every store behind the back-end must do, run through the service as the calls use it: one
// table of cases for SQLite (unit) and PostgreSQL (postgres). Each case opens two stores on the same
// data, as two back-end processes would.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <thread>

#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "core/json/JsonSerializer.h"
#include "platform/codec/SecureRandom.h"
#include "support/TempDir.h"

namespace QNBackend::testing {

// open is called twice with the same folder and must give two separate stores that see each
// other's commits; the caller owns each.
struct StoreFactory {
    std::string name;
    // A store on the shared data (a file in dir, or the test database); null when unavailable.
    std::function<std::unique_ptr<IBackendStore>(const std::filesystem::path& dir)> open;
};

class BackendStoreContract : public ::testing::TestWithParam<StoreFactory> {
protected:
    void SetUp() override {
        std::string error;
        auto seedFile = WriteSeed(m_dir.Path());
        for (int i = 0; i < 2; ++i) {
            // Loaded anew for each service, since the seed is moved into it.
            auto seed = BackendSeed::Load(seedFile, &error);
            ASSERT_TRUE(seed) << error;
            m_stores[i] = GetParam().open(m_dir.Path());
            // A skip in SetUp also keeps the case's body from running, so a store that cannot be
            // reached on this machine does not count as a failure.
            if (!m_stores[i]) GTEST_SKIP() << GetParam().name << " is not available";
            m_services[i] =
                std::make_unique<BackendService>(std::move(*seed), *m_stores[i], [this] { return m_now; });
        }
        // The data may outlive this case (a database): make this case's calls its own.
        m_calls.installId = skid::SecureRandom::UuidV4().value_or("install");
        // The start is random so that a creation does not match one kept from an earlier run,
        // which would be answered as a resend. The remainder is taken before the cast, which keeps
        // the value from turning negative and leaves room for cases to add to it.
        m_calls.time = static_cast<int64_t>(skid::SecureRandom::Uint64().value_or(0) % 1000000000000);
    }

    QNCore::JsonValue Call(int service, const std::string& method, const std::string& path,
                           const QNCore::JsonTable& args, const TestPlayer& player, int wantCode,
                           RequestRecord* recordOut = nullptr) {
        RequestRecord record;
        const BackendAnswer answer =
            m_services[service]->Handle(m_calls.Make(method, path, args, player), record);
        EXPECT_EQ(answer.Code(), wantCode) << method << " " << path << ": " << answer.Message();
        if (recordOut) *recordOut = record;
        return Inner(answer.Body(m_now));
    }

    // Does not advance m_calls.time: two calls in a row send the same creation, which the resend
    // case relies on. A case that wants another player advances the time first.
    TestPlayer Create(int service, const std::string& environment = "live") {
        const QNCore::JsonValue resources =
            Call(service, "POST", "/" + environment + "/users", {}, {}, 201)["resources"];
        return {resources["order"][size_t{0}].AsString(), resources["creation_key"].AsString()};
    }

    static QNCore::JsonValue FirstHit(const QNCore::JsonValue& inner) {
        const QNCore::JsonValue& resources = inner["resources"];
        return resources["hits"][resources["order"][size_t{0}].AsString()];
    }

    int Coins(int service, const TestPlayer& player) {
        m_calls.time++;
        return FirstHit(Call(service, "GET", "/live/bank", {}, player, 200))["balances"]["coin"].AsInt(-1);
    }

    // Destroyed in reverse order, so the services go before the stores they refer to and the
    // folder goes last.
    skid::testing::TempDir m_dir;
    int64_t m_now = 1800000000000;
    CallMaker m_calls;
    std::unique_ptr<IBackendStore> m_stores[2];
    std::unique_ptr<BackendService> m_services[2];
};

TEST_P(BackendStoreContract, UpdatedOnRisesWithinOneMillisecondAcrossBackEnds) {
    const TestPlayer player = Create(0);
    int64_t previous = 0;
    // The index picks the services 1, 0, 1, 0 while the shared clock stands still, so each must
    // build on the stamp the other stored; a stamp remembered by one service alone could repeat.
    for (int64_t index = 1; index <= 4; ++index) {
        m_calls.time++;
        const QNCore::JsonValue answer =
            Call(static_cast<int>(index % 2), "POST", "/live/partial-online-data",
                 QNCore::JsonTable{{"queue", QNCore::JsonList{Mutation(index, 1)}},
                                   {"returned_object_types", QNCore::JsonList{"bank"}}},
                 player, 200);
        const int64_t updated = answer["resources"]["hits"]["bank_" + player.id]["updated_on"].AsInt64();
        EXPECT_GT(updated, previous);
        previous = updated;
    }
}

TEST_P(BackendStoreContract, DuplicateAndConcurrentBatchesThroughTwoBackEndsCountOnce) {
    const TestPlayer player = Create(0);
    // Every thread resends the growing batch 1..n, as a client whose answers are lost would.
    constexpr int THREADS = 8;
    constexpr int BATCHES = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // Each thread changes the time of its own copy; m_calls itself stays unchanged until
            // all have joined.
            CallMaker calls = m_calls;
            for (int n = 1; n <= BATCHES; ++n) {
                QNCore::JsonList queue;
                // Each mutation adds its own index in coins, and each batch starts at 1, so no
                // index is jumped over whichever thread gets ahead.
                for (int index = 1; index <= n; ++index) queue.push_back(Mutation(index, index));
                // Gives every call its own time: thread 0 uses +1001 to +1010 and thread 7 uses
                // +8001 to +8010. With no two calls alike, no stored answer is replayed and the
                // index count alone must stop the repeats.
                calls.time = m_calls.time + 1000 * (t + 1) + n;
                RequestRecord record;
                const BackendAnswer answer =
                    m_services[t % 2]->Handle(calls.Make("POST", "/live/partial-online-data",
                                                         QNCore::JsonTable{{"queue", queue}}, player),
                                              record);
                EXPECT_EQ(answer.Code(), 200) << answer.Message();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // 1 + 2 + ... + 10 = 10 * 11 / 2 = 55, so 155 in all; a mutation counted twice would give more
    // and a lost one less.
    EXPECT_EQ(Coins(1, player), 100 + BATCHES * (BATCHES + 1) / 2);
}

TEST_P(BackendStoreContract, AnalyticsEventsAreKeptOnceEachAndListedInOrder) {
    const TestPlayer player = Create(0);
    auto record = [](const char* type, int64_t time, int order) {
        return QNCore::JsonValue(QNCore::JsonTable{{"cumulative_session_time", 3},
                                                   {"event_type", type},
                                                   {"parameters", QNCore::JsonValue()},
                                                   {"device_time_ms", time},
                                                   {"order", order}});
    };
    const QNCore::JsonList first{record("a", 1000, 0), record("b", 1000, 1)};
    // The same page again (a request whose answer was lost), then one event differing only in name.
    const QNCore::JsonList again{record("a", 1000, 0), record("b", 1000, 1), record("c", 1000, 1)};
    m_calls.time++;
    Call(0, "POST", "/live/analytics_events", {{"events", first}}, player, 200);
    m_calls.time++;
    // Sent through the other service, so a and b must be recognised from the shared data. c has
    // b's time and order and differs only in name, which is enough to make it a new event.
    Call(1, "POST", "/live/analytics_events", {{"events", again}}, player, 200);
    m_calls.time++;
    // Has no name or device time, so the call is refused and adds nothing to the list read below.
    Call(1, "POST", "/live/analytics_events", {{"events", QNCore::JsonList{QNCore::JsonTable{{"order", 1}}}}},
         player, 400);
    std::vector<std::string> types;
    for (const auto& text : m_stores[1]->ListAnalyticsEvents("live", player.id, 100))
        types.push_back(
            QNCore::JsonSerializer::JsonDecode(text).value_or(QNCore::JsonValue())["event_type"].AsString());
    EXPECT_EQ(types, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_P(BackendStoreContract, ResentCallsThroughEitherBackEndGetTheFirstAnswer) {
    // The same creation sent to both at once makes one player.
    std::string ids[2];
    std::thread other([&] { ids[1] = Create(1).id; });
    ids[0] = Create(0).id;
    other.join();
    EXPECT_EQ(ids[0], ids[1]);

    m_calls.time++;
    const TestPlayer player = Create(0);
    const BackendRequest toFrance =
        m_calls.Make("PUT", "/live/users/" + player.id, QNCore::JsonTable{{"country", "FR"}}, player);
    RequestRecord record;
    const BackendAnswer first = m_services[0]->Handle(toFrance, record);
    const BackendAnswer again = m_services[1]->Handle(toFrance, record);
    EXPECT_TRUE(record.replayed);
    EXPECT_EQ(QNCore::JsonValue(first.Resources()), QNCore::JsonValue(again.Resources()));
}

TEST_P(BackendStoreContract, EnvironmentsAreApartAndLocksHoldForEveryBackEnd) {
    const TestPlayer live = Create(0, "live");
    m_calls.time++;
    const TestPlayer test = Create(1, "test");
    m_calls.time++;
    // The code is 401 and not 403: in the other environment this player does not exist, so there
    // is no key to check the signature with.
    Call(1, "GET", "/test/bank", {}, live, 401);
    Call(0, "GET", "/live/bank", {}, test, 401);
    EXPECT_EQ(Coins(1, live), 100);

    ASSERT_TRUE(m_services[0]->SetLocked("live", live.id, true));
    m_calls.time++;
    // Locked through service 0 and refused by service 1, so the lock must be read from the shared
    // data and not from one service's memory.
    Call(1, "GET", "/live/bank", {}, live, 423);
    EXPECT_FALSE(m_services[1]->SetLocked("live", test.id, true));
}

TEST_P(BackendStoreContract, TheOperatorsSearchCountsAndScansSeeEveryBackEndsPlayers) {
    // The data may hold other cases' players: this case's are marked by a country of its own.
    const std::string country = "c" + m_calls.installId.substr(0, 8);
    std::vector<TestPlayer> players;
    for (int i = 0; i < 3; ++i) {
        m_calls.time++;
        players.push_back(Create(i % 2));
        m_calls.time++;
        Call(i % 2, "PUT", "/live/users/" + players.back().id,
             QNCore::JsonTable{{"country", country}, {"vendor_id", country + "-" + std::to_string(i)}},
             players.back(), 203);
    }
    ASSERT_TRUE(m_services[0]->SetLocked("live", players[1].id, true));
    m_calls.time++;
    for (int order = 1; order <= 3; ++order) {
        m_calls.time++;
        const QNCore::JsonTable event{{"event_type", order == 1 ? "race" : "other"},
                                      {"device_time_ms", int64_t{order}},
                                      {"order", order}};
        Call(order % 2, "POST", "/live/analytics_events",
             QNCore::JsonTable{{"events", QNCore::JsonList{event}}}, players[2], 200);
    }

    IBackendStore& store = *m_stores[1];
    std::string upper = country;
    // toupper needs a value in the unsigned char range; passing a negative char would be undefined
    // behaviour.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Three players match and the limit is 2: total still says 3, the first page has two rows and
    // offset 2 leaves one.
    const PlayerPage byCountry = store.SearchPlayers("live", upper, 0, 2);
    EXPECT_EQ(byCountry.total, 3);
    ASSERT_EQ(byCountry.players.size(), 2u);
    EXPECT_EQ(byCountry.players[0].playerId, players[0].id);  // oldest first
    EXPECT_EQ(store.SearchPlayers("live", upper, 2, 2).players.size(), 1u);
    const PlayerPage byVendor = store.SearchPlayers("live", country + "-1", 0, 10);
    ASSERT_EQ(byVendor.players.size(), 1u);
    EXPECT_EQ(byVendor.players[0].playerId, players[1].id);
    EXPECT_EQ(byVendor.players[0].country, country);
    EXPECT_TRUE(byVendor.players[0].locked);
    EXPECT_GT(byVendor.players[0].createdOn, 0);
    // The first 13 characters are enough, as ids match by prefix. at(0) throws on an empty page,
    // which fails the case instead of reading past the end.
    EXPECT_EQ(store.SearchPlayers("live", players[2].id.substr(0, 13), 0, 10).players.at(0).playerId,
              players[2].id);
    EXPECT_EQ(store.SearchPlayers("test", upper, 0, 10).total, 0);

    const PlayerCounts counts = store.CountPlayers("live");
    EXPECT_GE(counts.players, 3);
    EXPECT_GE(counts.locked, 1);
    int seen = 0;
    store.ForEachObject("live", "player", [&](const std::string& id, const std::string& text) {
        for (const auto& player : players)
            if (id == player.id && text.find(country) != std::string::npos) ++seen;
    });
    EXPECT_EQ(seen, 3);
    int events = 0;
    store.ForEachAnalyticsEvent("live", [&](const std::string& id, const std::string& text) {
        if (id == players[2].id && text.find("\"race\"") != std::string::npos) ++events;
    });
    // Of the three events only the one with order 1 is named race, so the visit must find it once.
    EXPECT_EQ(events, 1);
    const auto latest = store.ListLatestAnalyticsEvents("live", players[2].id, 2);
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_NE(latest[0].find("\"order\":2"), std::string::npos) << latest[0];  // the last two, oldest first
    EXPECT_NE(latest[1].find("\"order\":3"), std::string::npos) << latest[1];
}

}  // namespace QNBackend::testing
