#include "analytics/FacebookProvider.h"
#include "analytics/GAProvider.h"
#include "analytics/TenjinProvider.h"
#include "core/json/JsonSerializer.h"
#include "platform/analyticssdk/GameAnalyticsStandIn.h"
#include "platform/analyticssdk/InstallAttributionStandIn.h"
#include "platform/analyticssdk/SdkLog.h"
#include "platform/analyticssdk/SocialNetworkStandIn.h"
#include "platform/storage/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace QNAnalytics {
namespace {

using QNCore::JsonValue;

// The stand-ins' lines read back with the game's own reader; a torn last line (a kill mid-write)
// is skipped.
std::vector<JsonValue> Lines(const skid::Files& files, const char* sdkName) {
    // A missing log gives an empty list, the same as a log with no readable line.
    std::vector<JsonValue> lines;
    const auto text = files.ReadData(skid::SdkLog::FileName(sdkName));
    if (!text) return lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);)
        if (auto value = QNCore::JsonSerializer::JsonDecode(line)) lines.push_back(std::move(*value));
    return lines;
}

// Reduces the log to its call names, so one comparison covers which calls were made, how often and
// in what order.
std::vector<std::string> Calls(const std::vector<JsonValue>& lines) {
    std::vector<std::string> calls;
    for (const auto& line : lines) calls.push_back(line["call"].AsString());
    return calls;
}

class AnalyticsProvidersTest : public ::testing::Test {
protected:
    AnalyticsProvidersTest() : m_files(m_dir.Path(), m_dir.Path()) {}
    // Declared before m_files, which is built on its path.
    skid::testing::TempDir m_dir;
    skid::Files m_files;
};

// A provider that counts what reaches its service.
struct CountingProvider final : Provider {
    // Overrides only the inner step. LogEvent stays that of the base class, so a name lands in
    // sent only after the sampling lists have let it through.
    CountingProvider() : Provider("Counting") {}
    void LogEventInternal(const std::string& name, const std::optional<QNCore::AnalyticsParams>&) override {
        sent.push_back(name);
    }
    std::vector<std::string> sent;
};

TEST(Provider, SamplingListsDecideWhatIsForwarded) {
    // "both" is stopped by the blacklist although the whitelist names it, "black" is stopped too,
    // and "neither" fails because a whitelist is set. Once the lists are cleared there is nothing
    // to fail, and "neither" passes.
    CountingProvider provider;
    provider.SetWhiteList({"both", "white"});
    provider.SetBlackList({"both", "black"});
    for (const char* name : {"both", "white", "black", "neither"}) provider.LogEvent(name, std::nullopt);
    EXPECT_EQ(provider.sent, std::vector<std::string>{"white"});
    provider.ClearLists();
    provider.LogEvent("neither", std::nullopt);
    EXPECT_EQ(provider.sent.back(), "neither");
}

TEST_F(AnalyticsProvidersTest, ProgressionIsRefusedBeforeTheAnswerAndLeavesOutScoreMinusOne) {
    skid::GameAnalyticsStandIn sdk(&m_files);
    GAProvider provider(&sdk);
    sdk.Initialise();
    provider.SendProgressionEvent(3, 1, QNCore::ProgressPhase::LEVEL_PROGRESS, QNCore::ProgressState::START,
                                  10);
    sdk.AnswerPending();
    sdk.Initialise();  // a second start does nothing
    provider.SendProgressionEvent(3, 1, QNCore::ProgressPhase::LEVEL_PROGRESS,
                                  QNCore::ProgressState::COMPLETE, 10);
    provider.SendProgressionEvent(4, 2, QNCore::ProgressPhase::FIGHT_WITH_BOSS, QNCore::ProgressState::FAIL,
                                  -1);
    const auto lines = Lines(m_files, skid::GameAnalyticsStandIn::NAME);
    ASSERT_EQ(Calls(lines), (std::vector<std::string>{"initialise", "refused", "initialised", "progression",
                                                      "progression"}));
    EXPECT_EQ(lines[3]["status"].AsString(), "complete");
    EXPECT_EQ(lines[3]["progression1"].AsString(), "Level_3");
    EXPECT_EQ(lines[3]["progression2"].AsString(), "Stage_1");
    EXPECT_EQ(lines[3]["progression3"].AsString(), "Level_Progress");
    EXPECT_EQ(lines[3]["score"].AsInt(), 10);
    EXPECT_EQ(lines[4]["status"].AsString(), "fail");
    EXPECT_EQ(lines[4]["progression3"].AsString(), "Fight_With_Boss");
    EXPECT_EQ(lines[4].Find("score"), nullptr);
    // Line numbers in the log start at 1, so the fifth line, at index 4, has 5. The second
    // Initialise used up no number.
    EXPECT_EQ(lines[4]["seq"].AsInt(), 5);
}

TEST_F(AnalyticsProvidersTest, TheSocialNetworkDropsEventsUntilReadyThenActivatesAndRecordsTheTrackingFlag) {
    skid::SocialNetworkStandIn sdk(&m_files);
    FacebookProvider provider(&sdk);
    // Sent before the SDK is ready, this leaves no line at all. The activation is logged straight
    // after "initialised" because the provider's callback asks for it.
    provider.LogEvent("early", std::nullopt);
    sdk.AnswerPending();
    QNCore::AnalyticsParams params;
    params.Set("level_number", 3);
    params.Set("name", "a_b");
    provider.LogEvent("game_over", params);
    provider.SetTrackingPermission(true);
    provider.LogAdEvent("ad_reward_displayed");
    const auto lines = Lines(m_files, skid::SocialNetworkStandIn::NAME);
    ASSERT_EQ(Calls(lines), (std::vector<std::string>{"initialise", "initialised", "activate_app",
                                                      "app_event", "advertiser_tracking", "app_event"}));
    // Each app event notes the tracking flag as it stood at that moment. It is the text
    // "unsettled" before SetTrackingPermission and a real boolean after it, so the two lines are
    // read with different accessors.
    EXPECT_EQ(lines[3]["advertiser_tracking"].AsString(), "unsettled");
    EXPECT_EQ(lines[3]["parameters"]["level_number"].AsInt(), 3);
    EXPECT_EQ(lines[3]["parameters"]["name"].AsString(), "a_b");
    EXPECT_TRUE(lines[5]["advertiser_tracking"].AsBool());
    EXPECT_EQ(lines[5].Find("parameters"), nullptr);
}

TEST_F(AnalyticsProvidersTest, InstallAttributionConnectsWithoutLoggingItsKeyAndRecordsTheTrackingFlag) {
    skid::InstallAttributionStandIn sdk(&m_files);
    TenjinProvider provider(&sdk);
    // The answer leads to both "initialised" and "connected": the provider connects as soon as the
    // SDK reports that it is ready.
    sdk.AnswerPending();
    provider.SetTrackingPermission(false);
    const auto lines = Lines(m_files, skid::InstallAttributionStandIn::NAME);
    ASSERT_EQ(Calls(lines),
              (std::vector<std::string>{"initialise", "initialised", "connected", "advertiser_tracking"}));
    EXPECT_EQ(lines[2]["advertiser_tracking"].AsString(), "unsettled");
    EXPECT_FALSE(lines[3]["advertiser_tracking"].AsBool());
    // Searches the raw text of the log and not a single field, so the key would be found wherever
    // it had been written.
    EXPECT_EQ(m_files.ReadData(skid::SdkLog::FileName(skid::InstallAttributionStandIn::NAME))
                  ->find(TenjinProvider::API_KEY),
              std::string::npos);
}

TEST_F(AnalyticsProvidersTest, ScriptedFaultsLeaveTheSdkUnreadyOrItsLogUnwrittenAndTheGameGoesOn) {
    {
        // A failed start still gives an answer, and that answer is logged with "ok" false. The SDK
        // stays unready, so there is no activation and the event after it leaves no line.
        skid::SocialNetworkStandIn failing(&m_files, {.initialisationFails = true});
        FacebookProvider provider(&failing);
        failing.AnswerPending();
        provider.LogEvent("dropped", std::nullopt);
        EXPECT_FALSE(failing.IsInitialised());
        EXPECT_EQ(Calls(Lines(m_files, skid::SocialNetworkStandIn::NAME)),
                  (std::vector<std::string>{"initialise", "initialised"}));
        EXPECT_FALSE(Lines(m_files, skid::SocialNetworkStandIn::NAME)[1]["ok"].AsBool());
    }
    // Here no answer comes even when pending ones are asked for, and the SDK simply stays unready.
    skid::GameAnalyticsStandIn silent(&m_files, {.neverAnswers = true});
    silent.Initialise();
    silent.AnswerPending();
    EXPECT_FALSE(silent.IsInitialised());
    // The connection must succeed without its log. No other attribution SDK has run in this test's
    // directory, so a missing file shows that nothing was written.
    skid::InstallAttributionStandIn unwritable(&m_files, {.logUnwritable = true});
    TenjinProvider provider(&unwritable);
    unwritable.AnswerPending();
    EXPECT_TRUE(unwritable.IsConnected());
    EXPECT_FALSE(m_files.DataExists(skid::SdkLog::FileName(skid::InstallAttributionStandIn::NAME)));
}

TEST_F(AnalyticsProvidersTest, ATornLastLineIsSkippedByReaders) {
    // The appended text breaks off inside a key, as a kill in the middle of a write would leave
    // it. It does not decode, so only the complete line before it is returned.
    skid::GameAnalyticsStandIn sdk(&m_files);
    sdk.Initialise();
    ASSERT_TRUE(
        m_files.AppendData(skid::SdkLog::FileName(skid::GameAnalyticsStandIn::NAME), "{\"seq\":2,\"ti"));
    EXPECT_EQ(Calls(Lines(m_files, skid::GameAnalyticsStandIn::NAME)),
              std::vector<std::string>{"initialise"});
}

}  // namespace
}  // namespace QNAnalytics
