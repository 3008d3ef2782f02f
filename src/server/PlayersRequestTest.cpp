/*
 * Checks what each player call puts on the queue by handing it a recording server client and
 * reading back the request, group and time-outs. The creation test also runs the queued `finished`
 * callback by hand, and one shared event list then shows who heard the answer first. Payloads and
 * arguments are compared as JSON text, so key order and spacing count as well as the values.
 */
#include "server/PlayersRequest.h"

#include "core/json/JsonSerializer.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerTime.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

// Dereferences the encoder's result unchecked, so pass only tables that can be written as JSON.
std::string Text(const JsonTable& table) {
    return *JsonSerializer::JsonEncode(JsonValue(table));
}

// Keeps the requests and notes when the client was told of a new player.
class NotedServer final : public QNCore::IServer {
public:
    std::string AddRequest(std::shared_ptr<Request> request, const std::string& groupId,
                           QNCore::ServerErrorCallback error, QNCore::ServerAnswerCallback finished,
                           QNCore::ServerAnswerCallback cache, int64_t cacheTimeout,
                           float responseTimeout) override {
        return recorded.AddRequest(std::move(request), groupId, std::move(error), std::move(finished),
                                   std::move(cache), cacheTimeout, responseTimeout);
    }
    void WriteOutCache() override {}
    bool GetHasAuthPlayer() override { return false; }
    std::string GetPlayerID() override { return {}; }
    bool GetIsLiveEnvironment() override { return true; }
    std::string GetClientABGroupIDFromTestID(const std::string&) override { return {}; }
    // Writes to the same list as the test's `finished` lambda, which makes the order of the two
    // visible.
    void NewUserCreated(const std::shared_ptr<ResponseObjectHandler>&) override {
        events.push_back("new user");
    }
    void DoOnApplicationPause(bool) override {}
    void DoOnApplicationQuit() override {}

    RecordingServer recorded;
    std::vector<std::string> events;
};

TEST(PlayersRequestTest, CreationIsForcedCarriesItsPayloadAndKeepsTheIdentityBeforeTheCallerHears) {
    NotedServer server;
    PlayersRequest::CreateUser(
        server, "group-1", "fi", JsonTable{{"test_a", "b"}}, "vendor-9", nullptr,
        [&](const std::shared_ptr<ResponseObjectHandler>&) { server.events.push_back("finished"); });
    // A reference into the recorder, read only before the second `CreateUser` below queues another
    // entry.
    auto& queued = server.recorded.Last();
    EXPECT_EQ(queued.request->method, Request::POST);
    EXPECT_EQ(queued.request->endpoint, "users");
    EXPECT_TRUE(queued.request->uriObject.empty());
    // Creation is what gives the player an id, so a request that waited for one would never go
    // out.
    EXPECT_TRUE(queued.request->forceDoRequest);
    EXPECT_FALSE(queued.request->cacheToDisk);
    EXPECT_EQ(queued.groupId, "group-1");
    EXPECT_EQ(queued.cacheTimeout, 0);
    // Any value up to zero passes here, while the cache time-out must be exactly 0.
    EXPECT_LE(queued.responseTimeout, 0.0f);
    EXPECT_EQ(Text(queued.request->unAuthPayload),
              R"({"locale":"fi", "client_ab_groups":{"test_a":"b"}, "vendor_id":"vendor-9"})");

    ServerObjectFactory factory;
    ServerTime time;
    ServerCache cache(factory, time);
    // Calling the stored callback plays the part of the queue delivering an answer, here an empty
    // table.
    queued.finished(std::make_shared<ResponseObjectHandler>(JsonValue(JsonTable{}), cache));
    EXPECT_EQ(server.events, (std::vector<std::string>{"new user", "finished"}));

    // Without groups the key must be left out, not sent as an empty table, and a null `finished`
    // must not stop the client from hearing of the player.
    PlayersRequest::CreateUser(server, "g", "en", JsonTable{}, "v", nullptr, nullptr);
    EXPECT_FALSE(server.recorded.Last().request->unAuthPayload.Contains("client_ab_groups"));
    server.recorded.Last().finished(std::make_shared<ResponseObjectHandler>(JsonValue(JsonTable{}), cache));
    // The list ended with "finished" before this answer, so "new user" at the back proves that a
    // second event was added.
    EXPECT_EQ(server.events.back(), "new user");
}

TEST(PlayersRequestTest, FetchAndUpdateNameThePlayerAndSendOnlyWhatIsGiven) {
    NotedServer server;
    PlayersRequest::GetUsers(server, "g", "player 1", BaseOptions(), nullptr, nullptr);
    auto get = server.recorded.Last().request;
    EXPECT_EQ(get->method, Request::GET);
    // The space is escaped in the URL only; the "player_ids" argument below keeps the id as given.
    EXPECT_EQ(get->GetURL("https://x/live/"), "https://x/live/users/player%201");
    EXPECT_TRUE(get->ignoreFrozenRequestsFlag);
    EXPECT_FALSE(get->cacheToDisk);
    EXPECT_FALSE(get->forceDoRequest);
    // "limit" and "sort_by" come from the default `BaseOptions`, and a single id is still sent as
    // a list.
    EXPECT_EQ(Text(get->requestData.args), R"({"limit":1000, "sort_by":"new", "player_ids":["player 1"]})");

    PlayersRequest::UserUpdate update;
    // Two of the eight fields are set, so exactly two keys may follow the option keys in the
    // arguments.
    update.country = "FI";
    update.advertisingId = "ABC";
    PlayersRequest::UpdateUser(server, "g", "p1", BaseOptions(), update, nullptr, nullptr);
    auto put = server.recorded.Last().request;
    EXPECT_EQ(put->method, Request::PUT);
    EXPECT_EQ(put->GetURL("https://x/live/"), "https://x/live/users/p1");
    // Unlike the fetch above, an update does not pass through a freeze.
    EXPECT_FALSE(put->ignoreFrozenRequestsFlag);
    EXPECT_EQ(Text(put->requestData.args),
              R"({"limit":1000, "sort_by":"new", "country":"FI", "advertising_id":"ABC"})");

    PlayersRequest::UpdatePlayerAcquisitionData(server, "g", "p1", BaseOptions(), JsonTable{{"source", "ad"}},
                                                nullptr, nullptr);
    EXPECT_EQ(Text(server.recorded.Last().request->requestData.args),
              R"({"limit":1000, "sort_by":"new", "acquisition":{"source":"ad"}})");
}

}  // namespace
}  // namespace QNServer
