/*
 * Checks the order of event callbacks and how long subscriptions last, with callbacks that leave
 * traces in local lists and counters.
 */
#include "platform/events/Event.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace skid {
namespace {

TEST(Event, CallsSubscribersInOrderAndTwiceWhenSubscribedTwice) {
    Event<int> raceOver;
    std::vector<int> calls;
    auto first = raceOver.Subscribe([&](int p) { calls.push_back(p * 10 + 1); });
    auto callback = [&](int p) { calls.push_back(p * 10 + 2); };
    auto second = raceOver.Subscribe(callback);
    auto third = raceOver.Subscribe(callback);
    // With p = 3 the first callback adds 31 and the shared one adds 32 once per subscription.
    raceOver.Raise(3);
    EXPECT_EQ(calls, (std::vector<int>{31, 32, 32}));
}

TEST(Event, RaisingUsesASnapshot) {
    Event<> started;
    std::vector<std::string> calls;
    Connection added;
    Connection removed;
    auto first = started.Subscribe([&] {
        calls.push_back("first");
        // The new slot is not in the running snapshot, so it first fires in the second raise. The
        // guard keeps that raise from subscribing again.
        if (!added.IsConnected()) added = started.Subscribe([&] { calls.push_back("added"); });
        // Marks the slot dead while the snapshot still holds it, so the raise skips it.
        removed.Disconnect();
    });
    removed = started.Subscribe([&] { calls.push_back("removed"); });
    started.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    started.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, AConnectionUnsubscribesWhenItGoesOutOfScopeOrIsMovedOver) {
    Event<> tick;
    int calls = 0;
    {
        Connection scoped = tick.Subscribe([&] { ++calls; });
        tick.Raise();
    }
    tick.Raise();
    EXPECT_EQ(calls, 1);

    Connection moved = tick.Subscribe([&] { ++calls; });
    Connection target = std::move(moved);
    EXPECT_FALSE(moved.IsConnected());
    tick.Raise();
    EXPECT_EQ(calls, 2);
    target = tick.Subscribe([&] { calls += 100; });  // the old subscription goes
    tick.Raise();
    // From 2, the new callback alone adds 100; a surviving old one would have made it 103.
    EXPECT_EQ(calls, 102);
    EXPECT_EQ(tick.SubscriberCount(), 1u);
}

TEST(Event, ConnectionsOutliveTheirEventAndClearDropsEveryone) {
    Connection dangling;
    {
        Event<> shortLived;
        dangling = shortLived.Subscribe([] {});
    }
    // The connection still owns its slot, but its weak pointer to the list has expired, so there
    // is no removal to do.
    dangling.Disconnect();  // must not touch the dead event

    Event<> hub;
    int calls = 0;
    auto connection = hub.Subscribe([&] { ++calls; });
    hub.Clear();
    hub.Raise();
    EXPECT_EQ(calls, 0);
    // Clear marks the slots dead, which the connection sees through its shared slot.
    EXPECT_FALSE(connection.IsConnected());
}

}  // namespace
}  // namespace skid
