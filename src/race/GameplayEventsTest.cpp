/*
 * Checks the race's static event hub, where a Send call raises an event and Subscribe returns a
 * connection that keeps a callback attached. The tests cover raising with no listener, the order
 * and payload of delivery, and the two ways a subscription ends.
 */
#include "race/GameplayEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

class GameplayEventsTest : public ::testing::Test {
protected:
    // The events are static and outlive a test, so what is still subscribed is dropped before the
    // next one.
    void TearDown() override { GameplayEvents::ClearAll(); }
};

TEST_F(GameplayEventsTest, RaisingWithoutSubscribersIsHarmless) {
    GameplayEvents::SendGameStartedEvent();
    GameplayEvents::SendLevelNumberSequence(true);
    GameplayEvents::SendRaceStarted();
    GameplayEvents::SendFirstInputOfThisRace();
    GameplayEvents::SendPlayerFlickedEvent();
    GameplayEvents::SendCameraReady();
    GameplayEvents::SendRaceOver(1);
    GameplayEvents::SendRestartGameEvent();
}

TEST_F(GameplayEventsTest, EachRaiseReachesItsOwnSubscribersInOrderWithThePayload) {
    std::vector<std::string> heard;
    // The connections are declared after `heard` and so are destroyed before it, which keeps a
    // callback from outliving the list it writes to. Two listeners on RaceOver show that they are
    // called in the order they subscribed.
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
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "ai 5", "hud 5", "hide", "restart"}));
}

TEST_F(GameplayEventsTest, AnUnsubscribedOrDestroyedListenerIsNotCalled) {
    int flicks = 0;
    {
        // This connection ends with its scope, after one counted flick; the next ends by
        // Disconnect. A listener left attached would take the final count to 2 or more.
        skid::Connection car = GameplayEvents::PlayerFlicked.Subscribe([&] { ++flicks; });
        GameplayEvents::SendPlayerFlickedEvent();
    }
    skid::Connection tutorial = GameplayEvents::PlayerFlicked.Subscribe([&] { ++flicks; });
    tutorial.Disconnect();
    GameplayEvents::SendPlayerFlickedEvent();
    EXPECT_EQ(flicks, 1);
}

}  // namespace
}  // namespace QNGameplay
