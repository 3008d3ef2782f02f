/*
 * Checks the static event hub: ClearAll must clear each event the header declares, a raise must
 * reach its subscribers in order with its payload, and an ended connection must bring no more
 * calls. The events outlive a single case, so the fixture empties them before each one. The cases
 * hold their connections in locals, because a subscription lasts only as long as its connection.
 */
#include "gameplay/GameplayEvents.h"

#include "platform/engine/StaticResets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// No engine here: each case starts from the launch state through the one reset an engine start makes.
class GameplayEventsTest : public ::testing::Test {
protected:
    // The hub registers its ClearAll with StaticResets, so this empties it together with the other
    // registered statics.
    void SetUp() override { skid::StaticResets::ClearAll(); }
};

// Fixtures and engine starts rely on ClearAll to drop every subscriber of the hub: an event it
// forgets keeps a finished scene's listeners alive into the next one. The declarations are read
// from the header, so a new event counts from the moment it is declared.
TEST_F(GameplayEventsTest, ClearAllForgetsNoEvent) {
    // The header is read from the source tree at run time, found from the parent of the assets
    // directory.
    std::ifstream file(std::filesystem::path(SKIDLINE_ASSETS_DIR).parent_path() /
                       "src/gameplay/GameplayEvents.h");
    const std::string header((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t clearAll = header.find("static void ClearAll()");
    ASSERT_NE(clearAll, std::string::npos);
    // The body is cut at the first closing brace, so this reads ClearAll whole only while it has
    // no nested braces.
    const std::string body = header.substr(clearAll, header.find('}', clearAll) - clearAll);
    // Matches Event<> as well as Event<bool> and Event<int>, and captures the name before the
    // semicolon. A declaration with an initializer would not match.
    const std::regex declaration(R"(static inline skid::Event<[^;]*>\s+(\w+)\s*;)");
    std::vector<std::string> events;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it)
        events.push_back((*it)[1]);
    // If the pattern stopped matching, the list would be empty and the loop below would pass
    // without checking anything.
    EXPECT_GE(events.size(), 8u) << "the declarations were not read";
    for (const std::string& event : events)
        EXPECT_NE(body.find(event + ".Clear();"), std::string::npos)
            << event << " is not cleared by ClearAll";

    // After the check on the text comes a live one: one listener for each event, then ClearAll,
    // then every event raised, with no call allowed.
    int heard = 0;
    // Keeping the connections holds the listeners subscribed up to ClearAll, so a count of 0
    // cannot come from subscriptions that had already ended.
    std::vector<skid::Connection> listeners;
    listeners.push_back(GameplayEvents::GameStarted.Subscribe([&] { ++heard; }));
    listeners.push_back(GameplayEvents::LevelNumberSequence.Subscribe([&](bool) { ++heard; }));
    listeners.push_back(GameplayEvents::RaceStarted.Subscribe([&] { ++heard; }));
    listeners.push_back(GameplayEvents::FirstInputOfThisRace.Subscribe([&] { ++heard; }));
    listeners.push_back(GameplayEvents::PlayerFlicked.Subscribe([&] { ++heard; }));
    listeners.push_back(GameplayEvents::CameraReady.Subscribe([&] { ++heard; }));
    listeners.push_back(GameplayEvents::RaceOver.Subscribe([&](int) { ++heard; }));
    listeners.push_back(GameplayEvents::RestartedGame.Subscribe([&] { ++heard; }));
    // Ties the hand-written listeners to the declarations read above, so adding an event to the
    // header without a listener here fails the test.
    EXPECT_EQ(listeners.size(), events.size()) << "a new event needs a listener here too";
    GameplayEvents::ClearAll();
    GameplayEvents::SendGameStartedEvent();
    GameplayEvents::SendLevelNumberSequence(true);
    GameplayEvents::SendRaceStarted();
    GameplayEvents::SendFirstInputOfThisRace();
    GameplayEvents::SendPlayerFlickedEvent();
    GameplayEvents::SendCameraReady();
    GameplayEvents::SendRaceOver(1);
    GameplayEvents::SendRestartGameEvent();
    EXPECT_EQ(heard, 0);
}

TEST_F(GameplayEventsTest, EachRaiseReachesItsOwnSubscribersInOrderWithThePayload) {
    std::vector<std::string> heard;
    auto a =
        GameplayEvents::RaceOver.Subscribe([&](int pos) { heard.push_back("ai " + std::to_string(pos)); });
    auto b =
        GameplayEvents::RaceOver.Subscribe([&](int pos) { heard.push_back("hud " + std::to_string(pos)); });
    auto c = GameplayEvents::LevelNumberSequence.Subscribe(
        [&](bool show) { heard.push_back(show ? "show" : "hide"); });
    auto d = GameplayEvents::RestartedGame.Subscribe([&] { heard.push_back("restart"); });
    GameplayEvents::SendLevelNumberSequence(true);
    GameplayEvents::SendRaceOver(5);
    GameplayEvents::SendLevelNumberSequence(false);
    GameplayEvents::SendRestartGameEvent();
    // Both RaceOver listeners get the 5, "ai" before "hud" as they subscribed, and the single log
    // shows that no raise reached another event's listener.
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "ai 5", "hud 5", "hide", "restart"}));
}

TEST_F(GameplayEventsTest, AnUnsubscribedOrDestroyedListenerIsNotCalled) {
    int flicks = 0;
    {
        // The connection is destroyed at the end of this block, after one raise has been counted.
        skid::Connection car = GameplayEvents::PlayerFlicked.Subscribe([&] { ++flicks; });
        GameplayEvents::SendPlayerFlickedEvent();
    }
    skid::Connection tutorial = GameplayEvents::PlayerFlicked.Subscribe([&] { ++flicks; });
    tutorial.Disconnect();
    GameplayEvents::SendPlayerFlickedEvent();
    // Only the first raise counts: by the second, one connection has been destroyed and the other
    // disconnected.
    EXPECT_EQ(flicks, 1);
}

}  // namespace
}  // namespace QNGameplay
