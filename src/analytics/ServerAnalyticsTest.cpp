/*
 * Checks the request that Send queues, using a recording server in place of a real one.
 */
#include "analytics/ServerAnalytics.h"

#include "server/Request.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

namespace QNAnalytics {
namespace {

TEST(ServerAnalytics, PostsTheEventsKeptOnDiskThroughAFreezeWithTheCommonArguments) {
    // Both values are needed: the force key must appear for true and be absent for false.
    for (bool force : {false, true}) {
        QNServer::RecordingServer server;
        QNCore::JsonList events{QNCore::JsonTable{{"event_type", "a"}}};
        ServerAnalytics::Send(ServerAnalytics::AnalyticsOptions(events, force), nullptr, nullptr, &server);
        // A fatal check, because Last() below needs a queued request to refer to.
        ASSERT_EQ(server.Requests().size(), 1u);
        const auto& queued = server.Last();
        const QNServer::Request& request = *queued.request;
        EXPECT_EQ(request.method, QNServer::Request::POST);
        EXPECT_EQ(request.endpoint, "analytics_events");
        EXPECT_TRUE(request.retryRequestFromDisk);
        EXPECT_TRUE(request.ignoreFrozenRequestsFlag);
        // A negative time-out means the request has none.
        EXPECT_LT(queued.responseTimeout, 0.0f);
        EXPECT_FALSE(queued.cache);
        const QNCore::JsonTable& args = request.requestData.args;
        std::vector<std::string> keys;
        for (size_t i = 0; i < args.Size(); ++i) keys.push_back(args.KeyAt(i));
        std::vector<std::string> want{"limit", "sort_by", "events"};
        if (force) want.push_back("force_record_analytics");
        // Comparing whole vectors checks order as well as presence, so a missing, extra or moved
        // key fails.
        EXPECT_EQ(keys, want) << "force " << force;
        EXPECT_EQ(args.Find("events")->Size(), 1u);
    }
}

}  // namespace
}  // namespace QNAnalytics
