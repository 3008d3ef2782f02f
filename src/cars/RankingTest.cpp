/*
 * Checks the standings through real entries in a running engine: the pairwise order, when sorts
 * happen, and how entries join and leave. Entries are built by a helper and appear in the list
 * without the tests registering them. Order changes show up after a frame has run, so the tests
 * read the names both before and after RunFrames.
 */
#include "cars/Ranking.h"

#include "cars/RankedPlayer.h"
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

class RankingTest : public ::testing::Test {
protected:
    // The scene owns the entry; the returned pointer is good until its game object is destroyed.
    // Init comes before SetPoints, so the entry has its name and local flag when points arrive.
    RankedPlayer* Entry(const std::string& name, int points, bool local = false) {
        auto* entry = m_engine.GetScene().CreateGameObject(name)->AddComponent<RankedPlayer>();
        entry->Init(name, local);
        entry->SetPoints(points);
        return entry;
    }
    static std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (const RankedPlayer* entry : Ranking::RankedPlayers()) names.push_back(entry->GetName());
        return names;
    }

    skid::Engine m_engine;
};

TEST_F(RankingTest, ComparatorOrdersByPointsThenLocalPlayerThenNamesInReverse) {
    RankedPlayer* ann = Entry("Ann", 500);
    RankedPlayer* bob = Entry("Bob", 500);
    RankedPlayer* me = Entry("PLAYER", 500, true);
    // One point more than the others is enough to beat the local player, whose preference counts
    // at equal points.
    RankedPlayer* leader = Entry("Zed", 501);
    const struct {
        const RankedPlayer* x;
        const RankedPlayer* y;
        int want;  // sign
        const char* why;
    } cases[] = {
        {leader, ann, -1, "more points first"},
        {ann, leader, 1, "fewer points after"},
        {me, bob, -1, "equal points: the local player first"},
        {bob, me, 1, "equal points: the local player first, either way round"},
        {bob, ann, -1, "equal points: the later name first"},
        {ann, bob, 1, "equal points: the earlier name after"},
        {ann, ann, 0, "an entry with itself"},
    };
    for (const auto& c : cases) {
        const int got = Ranking::Compare(*c.x, *c.y);
        // Compare promises a sign, not a size, so the result is reduced first: 37 becomes 1 - 0 =
        // 1, and -5 becomes 0 - 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.want) << c.why;
    }
}

TEST_F(RankingTest, SortsOnceAFrameWhenAskedAndReadersSeeThePreviousSort) {
    int changes = 0;
    skid::Connection onChanged = Ranking::RankingChanged.Subscribe([&] { ++changes; });
    RankedPlayer* slow = Entry("Slow", 100);
    RankedPlayer* fast = Entry("Fast", 200);
    // The largest 32-bit int has to sort to the front like a smaller score.
    Entry("Finished", 2147483647 - 0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Slow", "Fast", "Finished"}))
        << "not sorted before the frame";

    m_engine.RunFrames(1);
    EXPECT_EQ(changes, 1) << "many requests, one sort";
    EXPECT_EQ(Order(), (std::vector<std::string>{"Finished", "Fast", "Slow"}));

    m_engine.RunFrames(1);
    EXPECT_EQ(changes, 1) << "nothing asked: no sort";

    slow->SetPoints(300);
    fast->AddPoints(1);
    // Slow already has 300 points against 201 here, but the list still holds the order of the last
    // sort.
    EXPECT_EQ(Order().back(), "Slow") << "the same frame reads the previous order";
    m_engine.RunFrames(1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Finished", "Slow", "Fast"}));
}

TEST_F(RankingTest, EntriesLeaveWhenDestroyedButNotWhenSwitchedOff) {
    RankedPlayer* a = Entry("A", 1);
    RankedPlayer* b = Entry("B", 2);
    Ranking::RegisterElement(a);
    EXPECT_EQ(Ranking::RankedPlayers().size(), 2u) << "registering twice lists once";
    a->SetEnabled(false);
    EXPECT_EQ(Ranking::RankedPlayers().size(), 2u);
    m_engine.GetScene().Destroy(&b->GetGameObject());
    // The destroyed entry is looked for after a frame, which gives its removal time to happen.
    m_engine.RunFrames(1);
    EXPECT_EQ(Order(), std::vector<std::string>{"A"});
    a->Reset();
    EXPECT_EQ(a->Points(), 0);
}

}  // namespace
}  // namespace QNGameplay
