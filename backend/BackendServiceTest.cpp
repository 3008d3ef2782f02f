/*
 * Runs a real BackendService over a SQLite store in a temporary folder, so cases can check the
 * answer, the RequestRecord and the stored data together. Most cases make a player with Create,
 * send calls built and signed by m_calls, and read the decoded answer that Call returns after
 * checking its code. Two clocks matter: m_now is the server's time and stands still unless a case
 * moves it, while m_calls.time belongs to the requests. A mutating call repeated unchanged counts
 * as a resend, so cases advance m_calls.time before one that must be new.
 */
#include "backend/BackendService.h"

#include <gtest/gtest.h>

#include "backend/BackendTesting.h"
#include "backend/SqliteBackendStore.h"
#include "platform/codec/Base64.h"
#include "platform/log/Log.h"
#include "support/TempDir.h"

namespace QNBackend {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using testing::CallMaker;
using testing::Mutation;
using testing::TestPlayer;

class BackendServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // A case that needs other gate settings calls this again, which opens a new service on the
    // same database file. The service is closed first because it holds a reference to the store.
    // liveGate is JSON text for the seed.
    void Start(const std::string& liveGate = "") {
        m_service.reset();
        m_store.reset();
        std::string error;
        auto seed = BackendSeed::Load(testing::WriteSeed(m_dir.Path(), liveGate), &error);
        ASSERT_TRUE(seed) << error;
        m_store = SqliteBackendStore::Open(m_dir.Path() / "backend.sqlite");
        ASSERT_TRUE(m_store);
        // The clock reads m_now through this at every call, so a case moves the service's time by
        // changing the field, with no restart.
        m_service = std::make_unique<BackendService>(std::move(*seed), *m_store, [this] { return m_now; });
    }

    // The answer's HTTP body, decoded; the code checked.
    JsonValue Call(const BackendRequest& request, int wantCode, RequestRecord* recordOut = nullptr) {
        RequestRecord record;
        BackendAnswer answer = m_service->Handle(request, record);
        EXPECT_EQ(answer.Code(), wantCode)
            << request.method << " " << request.path << ": " << answer.Message();
        if (recordOut) *recordOut = record;
        // An outer answer is a plain document with its status and message; the other form is
        // unwrapped by Inner, so callers can index "resources" at once.
        return answer.IsOuter() ? *QNCore::JsonSerializer::JsonDecode(answer.Body(m_now))
                                : testing::Inner(answer.Body(m_now));
    }

    JsonValue Call(const std::string& method, const std::string& path, const JsonTable& args,
                   const TestPlayer& player, int wantCode, RequestRecord* record = nullptr) {
        return Call(m_calls.Make(method, path, args, player), wantCode, record);
    }

    // Advancing the time makes this creation differ from the one before; otherwise the service
    // would take it for a resend and return the same player. The player argument is empty because
    // creation is not signed.
    TestPlayer Create(const std::string& environment = "live") {
        m_calls.time++;
        JsonValue inner = Call("POST", "/" + environment + "/users", {}, {}, 201);
        const JsonValue& resources = inner["resources"];
        return {resources["order"][size_t{0}].AsString(), resources["creation_key"].AsString()};
    }

    // The first hit of an answer.
    static JsonValue FirstHit(const JsonValue& inner) {
        const JsonValue& resources = inner["resources"];
        return resources["hits"][resources["order"][size_t{0}].AsString()];
    }

    // Each batch goes out as a new call, even with the same queue, so repeated entries are caught
    // by their mutation index and not by the replay of a stored answer. The bank and the inventory
    // follow the history in the answer's order.
    JsonValue Batch(const TestPlayer& player, JsonList queue, int wantCode = 200,
                    RequestRecord* record = nullptr) {
        m_calls.time++;
        return Call("POST", "/live/partial-online-data",
                    JsonTable{{"queue", std::move(queue)},
                              {"returned_object_types", JsonList{"bank", "base_inventory"}}},
                    player, wantCode, record);
    }

    // Works for live players only, as the path is fixed. The fallback of -1 keeps a missing
    // balance apart from a real 0.
    int Coins(const TestPlayer& player) {
        m_calls.time++;
        return FirstHit(Call("GET", "/live/bank", {}, player, 200))["balances"]["coin"].AsInt(-1);
    }

    // Members are destroyed in reverse order: the service before the store it refers to, and the
    // folder last, after the database in it is closed.
    skid::testing::TempDir m_dir;
    int64_t m_now = 1800000000000;
    CallMaker m_calls;
    std::unique_ptr<SqliteBackendStore> m_store;
    std::unique_ptr<BackendService> m_service;
};

TEST_F(BackendServiceTest, CreationGivesARandomIdA32ByteKeyAndTheGifts) {
    const TestPlayer first = Create();
    const TestPlayer second = Create();
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.key, second.key);
    ASSERT_TRUE(skid::Base64Decode(first.key));
    EXPECT_EQ(skid::Base64Decode(first.key)->size(), 32u);
    EXPECT_EQ(Coins(first), 100);

    const TestPlayer tester = Create("test");
    m_calls.time++;
    EXPECT_EQ(FirstHit(Call("GET", "/test/bank", {}, tester, 200))["balances"]["coin"].AsInt(), 5);
    // Environments are apart: the live player is unknown on /test/.
    Call("GET", "/test/bank", {}, first, 401);

    // The creation's own payload fields are kept with the player, within limits.
    m_calls.time++;
    JsonTable payload = m_calls.Payload("/live/users", {}, {});
    payload.Set("locale", "de");
    // ab_1 has a text value and is kept; ab_2 holds a list, which is dropped without failing the
    // creation.
    payload.Set("client_ab_groups", JsonTable{{"ab_1", "B"}, {"ab_2", JsonList{1, 2}}});
    const JsonValue player = FirstHit(Call(CallMaker::FromPayload("POST", "/live/users", payload, ""), 201));
    EXPECT_EQ(player["locale"].AsString(), "de");
    EXPECT_EQ(QNCore::JsonSerializer::JsonEncode(player["client_ab_groups"]).value_or(""), R"({"ab_1":"B"})");
    EXPECT_EQ(player["object_type"].AsString(), "player");
}

// m_calls.time is not moved between the two calls, so they are the same request. The resources
// compared include the creation key, so a client that lost the first answer still gets the key it
// must sign with.
TEST_F(BackendServiceTest, AResentCreationGetsTheSamePlayer) {
    const JsonValue a = Call("POST", "/live/users", {}, {}, 201);
    RequestRecord record;
    const JsonValue b = Call("POST", "/live/users", {}, {}, 201, &record);
    EXPECT_EQ(a["resources"], b["resources"]);
    EXPECT_TRUE(record.replayed);
    EXPECT_EQ(m_store->ListPlayers("live", 10).size(), 1u);
}

// Each row spoils one thing in a well-signed GET, so each refusal has one cause. The code is 401
// when the caller is not proven and 403 when the signature holds but the record is another
// player's.
TEST_F(BackendServiceTest, OnlyTheRightSignatureOnTheRightPathIsAccepted) {
    const TestPlayer player = Create();
    const TestPlayer other = Create();
    const std::string path = "/live/users/" + player.id;
    const JsonTable args{{"player_ids", JsonList{player.id}}};
    auto payload = [&] { return m_calls.Payload(path, args, player); };

    struct Case {
        const char* what;
        std::function<JsonTable()> make;
        int code;
        RequestRecord::Signature signature;
    };
    const Case cases[] = {
        {"signed", payload, 200, RequestRecord::Signature::VALID},
        {"no hash",
         [&] {
             JsonTable p = payload();
             p.Remove("request_data_hash");
             return p;
         },
         401, RequestRecord::Signature::ABSENT},
        {"tampered hash",
         [&] {
             JsonTable p = payload();
             std::string hash = *p.Find("request_data_hash")->GetString();
             // Swaps the first character for another one of the Base64 alphabet, so the hash fails
             // by value and not by form: 'A' becomes 'B', anything else becomes 'A'.
             hash[0] = hash[0] == 'A' ? 'B' : 'A';
             p.Set("request_data_hash", hash);
             return p;
         },
         401, RequestRecord::Signature::INVALID},
        {"another text than the one signed",
         [&] {
             JsonTable p = payload();
             p.Set("request_data", m_calls.RequestData(path, JsonTable{{"player_ids", JsonList{other.id}}}));
             return p;
         },
         401, RequestRecord::Signature::INVALID},
        {"the uri of another path", [&] { return m_calls.Payload("/live/users/" + other.id, args, player); },
         401, RequestRecord::Signature::INVALID},
        {"the uri of the other environment",
         [&] { return m_calls.Payload("/test/users/" + player.id, args, player); }, 401,
         RequestRecord::Signature::INVALID},
        {"signed with another player's key",
         [&] {
             return m_calls.Payload(path, args, {player.id, other.key});
         },
         401, RequestRecord::Signature::INVALID},
        {"an unknown player",
         [&] {
             // There is no stored key for this id; the record says INVALID, the same as for a
             // wrong key, and not a separate outcome.
             return m_calls.Payload(path, args, {"nobody", player.key});
         },
         401, RequestRecord::Signature::INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestRecord record;
        Call(CallMaker::FromPayload("GET", path, c.make(), ""), c.code, &record);
        EXPECT_EQ(record.signature, c.signature);
    }
    // Well signed, but about another player's record.
    Call("GET", "/live/users/" + other.id, {}, player, 403);
    Call("PUT", "/live/users/" + other.id, JsonTable{{"country", "FR"}}, player, 403);
    // The path names the caller's own record here, so the player_ids argument must be checked as
    // well as the path.
    Call("GET", path, JsonTable{{"player_ids", JsonList{other.id}}}, player, 403);
    // A body naming one player and a query naming another.
    Call(CallMaker::FromPayload("PUT", path, m_calls.Payload(path, JsonTable{{"country", "FR"}}, player),
                                other.id),
         401);
}

TEST_F(BackendServiceTest, ABatchCountsEachIndexOnceInIndexOrder) {
    const TestPlayer player = Create();
    RequestRecord record;
    // Out of order on the wire; 3 would take the balance below zero unless 2 came first.
    JsonValue answer = Batch(player, {Mutation(3, -150), Mutation(1, 20), Mutation(2, 50)}, 200, &record);
    EXPECT_EQ(FirstHit(answer)["current_mutation_index"].AsInt(), 3);
    EXPECT_EQ(record.applied, (std::vector<int64_t>{1, 2, 3}));
    // Counted in index order from the 100 given at creation: 100 + 20 = 120, + 50 = 170, - 150 =
    // 20. In wire order mutation 3 would have come first and asked for 100 - 150 = -50.
    EXPECT_EQ(Coins(player), 20);

    // The same batch again (a resend after a lost answer) and a batch overlapping it.
    answer = Batch(player, {Mutation(3, -150), Mutation(1, 20), Mutation(2, 50)}, 200, &record);
    EXPECT_EQ(record.skipped, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_TRUE(record.applied.empty());
    Batch(player, {Mutation(2, 50), Mutation(3, -150), Mutation(4, 7), Mutation(4, 7)}, 200, &record);
    // Index 4 is in the batch twice: the first raises the counted index to 4 and the second is
    // then skipped, so 4 stands in both lists. Its 7 is added once: 20 + 7 = 27.
    EXPECT_EQ(record.applied, (std::vector<int64_t>{4}));
    EXPECT_EQ(record.skipped, (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(Coins(player), 27);

    // The answer carries the history first, then the bank and the inventory asked for.
    const JsonValue& order = answer["resources"]["order"];
    ASSERT_EQ(order.Size(), 3u);
    EXPECT_EQ(answer["resources"]["hits"][order[1].AsString()]["object_type"].AsString(), "bank");
    EXPECT_EQ(answer["resources"]["hits"][order[2].AsString()]["object_type"].AsString(), "base_inventory");
}

TEST_F(BackendServiceTest, AMutationThatWouldLeaveTheRangeOrNamesNothingKnownIsRefusedButCounted) {
    const TestPlayer player = Create();
    skid::LogCapture log;
    RequestRecord record;
    const JsonValue answer =
        Batch(player,
              {Mutation(1, -101), Mutation(2, 2147483647), Mutation(3, 5, "gems"),
               Mutation(4, 1, "car_red", "base_inventory"), Mutation(5, -1, "car_blue", "base_inventory"),
               Mutation(6, 9000000000), Mutation(7, 1, "car_blue", "base_inventory"), Mutation(8, -100)},
              200, &record);
    // Traced from 100 coins and no car_blue: 1 would give -1, 2 would pass 2147483647, the largest
    // signed 32-bit value, 3 and 4 use names that are not accepted, 5 would give -1 car, and 6
    // alone is beyond 32 bits. Then 7 adds a car and 8 takes exactly 100, as a balance of 0 is
    // allowed.
    EXPECT_EQ(record.refused, (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(record.applied, (std::vector<int64_t>{7, 8}));
    EXPECT_EQ(FirstHit(answer)["current_mutation_index"].AsInt(), 8);
    EXPECT_EQ(Coins(player), 0);
    EXPECT_TRUE(log.Contains("mutation 2 refused"));
    // Refused indexes stay counted: a resend does not try them again.
    Batch(player, {Mutation(1, 5)}, 200, &record);
    EXPECT_EQ(record.skipped, (std::vector<int64_t>{1}));
    // A batch whose entry has no index cannot be counted at all.
    Batch(player, {JsonTable{{"object_type", "bank"}}}, 400);
}

TEST_F(BackendServiceTest, AnInventoryChangeNamingACurrencyChangesTheBank) {
    const TestPlayer player = Create();
    RequestRecord record;
    const JsonValue answer = Batch(player,
                                   {Mutation(1, 1, "car_blue", "base_inventory"),
                                    Mutation(2, 100, "coin", "base_inventory"), Mutation(3, -30)},
                                   200, &record);
    EXPECT_EQ(record.applied, (std::vector<int64_t>{1, 2, 3}));
    // Both kinds of change reach the one bank balance: 100 + 100 - 30 = 170.
    EXPECT_EQ(Coins(player), 170);
    const JsonValue& resources = answer["resources"];
    const JsonValue& inventory = resources["hits"][resources["order"][size_t{2}].AsString()];
    EXPECT_EQ(inventory["balances"]["car_blue"].AsInt(), 1);
    // The coins must not stand in the inventory as well, or they would be held twice.
    EXPECT_EQ(inventory["balances"].Find("coin"), nullptr);
}

// m_now stands still throughout, so the rise cannot come from the clock: each write must be
// stamped later than the one it replaces.
TEST_F(BackendServiceTest, UpdatedOnRisesWithEveryWriteInTheSameMillisecond) {
    const TestPlayer player = Create();
    const std::string path = "/live/users/" + player.id;
    int64_t previous = 0;
    for (const char* country : {"FR", "DE", "NL"}) {
        m_calls.time++;
        const int64_t updated =
            FirstHit(Call("PUT", path, JsonTable{{"country", country}}, player, 203))["updated_on"].AsInt64();
        EXPECT_GT(updated, previous) << country;
        previous = updated;
    }
    // Creation stamps m_now and the three writes take m_now + 1, + 2 and + 3, the smallest steps
    // that still rise.
    EXPECT_EQ(previous, m_now + 3);  // creation wrote the first at m_now
    int64_t bankBefore = 0;
    for (int64_t index = 1; index <= 3; ++index) {
        const JsonValue answer = Batch(player, {Mutation(index, 1)});
        const int64_t bank = answer["resources"]["hits"]["bank_" + player.id]["updated_on"].AsInt64();
        EXPECT_GT(bank, bankBefore);
        bankBefore = bank;
    }
}

TEST_F(BackendServiceTest, AMutatingCallResentWithTheSameSignatureGetsItsFirstAnswerUnapplied) {
    const TestPlayer player = Create();
    const std::string path = "/live/users/" + player.id;
    // Built once and sent twice, so both sendings carry the same text and signature; the change to
    // DE comes between them.
    const BackendRequest toFrance = m_calls.Make("PUT", path, JsonTable{{"country", "FR"}}, player);
    const JsonValue first = Call(toFrance, 203);
    m_calls.time++;
    m_now += 1000;
    Call("PUT", path, JsonTable{{"country", "DE"}}, player, 203);
    RequestRecord record;
    const JsonValue again = Call(toFrance, 203, &record);
    EXPECT_TRUE(record.replayed);
    EXPECT_EQ(again["resources"], first["resources"]);
    EXPECT_EQ(again["time"].AsInt64(), m_now);  // the envelope is made anew
    m_calls.time++;
    // Were the resend applied, it would have put FR back over the later DE.
    EXPECT_EQ(FirstHit(Call("GET", path, {}, player, 200))["country"].AsString(), "DE");
}

TEST_F(BackendServiceTest, ConsentsKeepTheLatestDeviceTimePerIdAndComeBackWithThePlayer) {
    const TestPlayer player = Create();
    auto consent = [](const char* id, const char* status, int64_t time) {
        return JsonValue(JsonTable{{"consent_id", id}, {"status", status}, {"device_time", time}});
    };
    Call("PUT", "/live/gdpr/consent",
         JsonTable{
             {"consent_list", JsonList{consent("gdpr_1", "consented", 10), consent("pp_1", "refused", 10)}}},
         player, 203);
    m_calls.time++;
    // Against the stored time 10, gdpr_1 at 5 is older and is ignored, while pp_1 at 11 is newer
    // and replaces its status. The call succeeds all the same.
    Call("PUT", "/live/gdpr/consent",
         JsonTable{
             {"consent_list", JsonList{consent("gdpr_1", "refused", 5), consent("pp_1", "consented", 11)}}},
         player, 203);
    m_calls.time++;
    // The time 50 is the newest, so an accepted entry would show in the final record; the unknown
    // status refuses the call and leaves gdpr_1 as it was.
    Call("PUT", "/live/gdpr/consent", JsonTable{{"consent_list", JsonList{consent("gdpr_1", "maybe", 50)}}},
         player, 400);
    // The operator's change sets the status and keeps the device time, which is why 11 is expected
    // below.
    ASSERT_TRUE(m_service->RevokeConsent("live", player.id, "pp_1"));
    EXPECT_FALSE(m_service->RevokeConsent("live", player.id, "unknown"));

    m_calls.time++;
    const JsonValue answer = Call("GET", "/live/users/" + player.id, {}, player, 200);
    const JsonValue& record = answer["resources"]["helper_objects"]["gdpr_" + player.id];
    EXPECT_EQ(record["object_type"].AsString(), "gdpr_consent_record");
    EXPECT_EQ(QNCore::JsonSerializer::JsonEncode(record["consents"]),
              QNCore::JsonSerializer::JsonEncode(
                  JsonList{consent("gdpr_1", "consented", 10), consent("pp_1", "admin_revoked", 11)}));
}

TEST_F(BackendServiceTest, EachEnvironmentServesItsOwnSettingsDocument) {
    const TestPlayer live = Create("live");
    const TestPlayer test = Create("test");
    const JsonValue liveSettings = FirstHit(Call("GET", "/live/games-settings", {}, live, 200));
    const JsonValue testSettings = FirstHit(Call("GET", "/test/games-settings", {}, test, 200));
    EXPECT_EQ(liveSettings["tag"].AsString(), "live");
    EXPECT_EQ(testSettings["tag"].AsString(), "test");
    EXPECT_EQ(liveSettings["object_id"].AsString(), "settings");
    EXPECT_EQ(liveSettings["object_type"].AsString(), "game");
}

TEST_F(BackendServiceTest, VersionsMaintenanceAndLocksStopCallsPerEnvironment) {
    Start(R"("minimum_version": "1.2", )");
    m_calls.version = "1.1.9.999";
    Call("POST", "/live/users", {}, {}, 426);
    const TestPlayer tester = Create("test");  // no minimum there
    m_calls.version = "1.2";
    const TestPlayer player = Create();

    ASSERT_TRUE(m_service->SetMaintenance("live", true));
    Call("GET", "/live/bank", {}, player, 503);
    m_calls.time++;
    Call("GET", "/test/bank", {}, tester, 200);
    ASSERT_TRUE(m_service->SetMaintenance("live", false));

    ASSERT_TRUE(m_service->SetLocked("live", player.id, true));
    m_calls.time++;
    Call("GET", "/live/bank", {}, player, 423);
    ASSERT_TRUE(m_service->SetLocked("live", player.id, false));
    m_calls.time++;
    Call("GET", "/live/bank", {}, player, 200);
    EXPECT_FALSE(m_service->SetLocked("test", player.id, true));
}

TEST_F(BackendServiceTest, VersionsCompareAsDottedNumbers) {
    // Parts compare as numbers: 1.10 is above 1.9 because 10 > 9, where a text comparison would
    // say otherwise. An empty text, a letter or an empty part between dots makes a version
    // unreadable.
    const struct {
        const char* version;
        const char* minimum;
        bool enough;
    } cases[] = {{"1.1.1.673", "1.1", true}, {"1.10", "1.9", true}, {"1.9", "1.10", false},
                 {"2", "1.99.99", true},     {"1.0", "1", true},    {"", "1", false},
                 {"1.x", "1", false},        {"1..2", "1", false}};
    for (const auto& c : cases)
        EXPECT_EQ(BackendService::VersionAtLeast(c.version, c.minimum), c.enough)
            << c.version << " " << c.minimum;
}

TEST_F(BackendServiceTest, AnUnreadableRequestGetsTheOuterMessageForm) {
    std::string error;
    // These fail before a request exists, so Handle never sees them. The forty nested lists are
    // well-formed JSON and still refused, and so is a query that gives one name twice.
    EXPECT_FALSE(BackendRequest::FromBody("POST", "/live/users", "/live/users", "<html>", {}, &error));
    EXPECT_FALSE(BackendRequest::FromBody("POST", "/live/users", "/live/users",
                                          std::string(40, '[') + std::string(40, ']'), {}, &error));
    EXPECT_FALSE(
        BackendRequest::FromQuery("GET", "/live/bank", "/live/bank", {{"a", "1"}, {"a", "2"}}, &error));

    JsonTable payload = m_calls.Payload("/live/users", {}, {});
    // Here the outer payload is readable and a request is made, so it is Handle that answers 400
    // when the inner text does not parse.
    payload.Set("request_data", "not json");
    const JsonValue outer = Call(CallMaker::FromPayload("POST", "/live/users", payload, ""), 400);
    EXPECT_EQ(outer["status"].AsInt(), 400);
    EXPECT_TRUE(outer["message"].IsString());
    // The environment is checked before the payload's content: the same unreadable request_data
    // yields 404 here and not 400.
    EXPECT_EQ(Call(CallMaker::FromPayload("GET", "/elsewhere/bank", payload, ""), 404)["status"].AsInt(),
              404);
}

TEST_F(BackendServiceTest, AnAnswerIsSentOnlyOnceItsWriteIsOnDisk) {
    const TestPlayer player = Create();
    Batch(player, {Mutation(1, 23)});
    // A second connection, as a restarted back-end would open it, sees the committed batch.
    auto reopened = SqliteBackendStore::Open(m_dir.Path() / "backend.sqlite");
    ASSERT_TRUE(reopened);
    auto transaction = reopened->Begin("live");
    ASSERT_TRUE(transaction);
    // 100 from creation plus 23. The counted index must be on disk along with the balance, or a
    // resend after a restart would add the 23 again.
    EXPECT_EQ((*transaction->FindObject(player.id, "bank"))["balances"]["coin"].AsInt(), 123);
    EXPECT_EQ(transaction->FindPlayer(player.id)->lastMutationIndex, 1);
}

}  // namespace
}  // namespace QNBackend
