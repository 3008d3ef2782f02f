/*
 * Checks the name lists' sizes, contents and order, the wrap after the last name, the reset at
 * engine start and the seeded shuffle. The lists are shared by the whole process, so each test
 * first clears the static state; otherwise a shuffle or an advanced index from one test would leak
 * into the next.
 */
#include "cars/RandomAINameManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/StaticResets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace QNGameplay {
namespace {

// The name order is process-wide; the cases without an engine start from the launch state too.
class RandomAINameManagerTest : public ::testing::Test {
protected:
    void SetUp() override { skid::StaticResets::ClearAll(); }
};

TEST_F(RandomAINameManagerTest, ListsHaveTheirShapeAndGroupEnds) {
    const auto full = RandomAINameManager::NameList();
    ASSERT_EQ(full.size(), RandomAINameManager::NAME_COUNT);
    // A set drops duplicates, so equal sizes mean no name occurs twice.
    EXPECT_EQ(std::set<std::string>(full.begin(), full.end()).size(), full.size()) << "names are unique";
    // group starts and ends, by position in the list
    const struct {
        size_t index;
        const char* name;
    } ends[] = {{0, "Aiden"},     {1, "Alex"},    {60, "Will"},   {61, "Zach"},    {62, "张伟"},
                {81, "刘杰"},     {82, "はると"}, {92, "いつき"}, {93, "민준"},    {102, "동현"},
                {103, "Baller"},  {104, "Bird"},  {105, "Blade"}, {106, "Boomer"}, {126, "Wiz"},
                {127, "Abigail"}, {187, "Zoe"},   {188, "王芳"},  {207, "王秀兰"}, {208, "はな"},
                {218, "さな"},    {219, "서연"},  {228, "윤서"},  {229, "Blaze"},  {230, "Blueberry"},
                {252, "Venus"}};
    // The indices follow from the group sizes: 62 male given names fill 0 to 61, so the Chinese
    // names start at 62 and their 20 end at 81.
    for (const auto& e : ends) EXPECT_EQ(full[e.index], e.name) << e.index;

    const auto restricted = RandomAINameManager::RestrictedNameList();
    ASSERT_EQ(restricted.size(), RandomAINameManager::RESTRICTED_NAME_COUNT);
    // The three nicknames left out by name, and one name for each script other than Latin.
    for (const char* gone : {"Baller", "Bird", "Blade", "张伟", "はな", "민준"})
        EXPECT_EQ(std::count(restricted.begin(), restricted.end(), gone), 0) << gone;
    EXPECT_EQ(restricted.front(), "Aiden");
    // The last name of the table is Latin and not left out, so both lists end with it.
    EXPECT_EQ(restricted.back(), full.back());
}

TEST_F(RandomAINameManagerTest, NamesComeInListOrderAndThe256thIsTheFirstAgain) {
    const auto full = RandomAINameManager::NameList();
    for (size_t i = 0; i < RandomAINameManager::NAME_COUNT; ++i)
        ASSERT_EQ(RandomAINameManager::GetRandomName(), full[i]) << i;
    EXPECT_EQ(RandomAINameManager::GetRandomName(), "Aiden");
    EXPECT_EQ(RandomAINameManager::GetRandomName(), "Alex");
}

TEST_F(RandomAINameManagerTest, EachEngineStartHandsOutTheNamesFromTheFirstInListOrder) {
    // No engine exists yet, so this shuffle uses the fallback generator. Together with the two
    // names taken, it leaves both the order and the index changed for the engine start to undo.
    RandomAINameManager::ShuffleList(7);
    RandomAINameManager::GetRandomName();
    RandomAINameManager::GetRandomName();
    skid::Engine engine;
    EXPECT_EQ(RandomAINameManager::NameList().front(), "Aiden");
    EXPECT_EQ(RandomAINameManager::RestrictedNameList().front(), "Aiden");
    EXPECT_EQ(RandomAINameManager::GetRandomName(), "Aiden");
    EXPECT_EQ(RandomAINameManager::GetRandomName(), "Alex");
}

TEST_F(RandomAINameManagerTest, ShuffleWithASeedIsReproducibleAndKeepsEveryName) {
    skid::Engine engine;
    // Copied, because the span would show the shuffled order after the next call.
    const std::vector<std::string> before(RandomAINameManager::NameList().begin(),
                                          RandomAINameManager::NameList().end());
    RandomAINameManager::ShuffleList(42);
    const std::vector<std::string> first(RandomAINameManager::NameList().begin(),
                                         RandomAINameManager::NameList().end());
    EXPECT_NE(first, before);
    // A permutation of the old list: no name lost and none doubled.
    EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), before.begin()));
    EXPECT_EQ(RandomAINameManager::RestrictedNameList().size(), RandomAINameManager::RESTRICTED_NAME_COUNT);

    // The shuffle works from the present order, so the same seed repeats its result only from the
    // same starting lists.
    RandomAINameManager::Reset();
    RandomAINameManager::ShuffleList(42);
    EXPECT_EQ(std::vector<std::string>(RandomAINameManager::NameList().begin(),
                                       RandomAINameManager::NameList().end()),
              first);
}

}  // namespace
}  // namespace QNGameplay
