/*
 * Runs the client A/B test system against a real save-data store in a temporary directory, with a
 * scripted list of numbers in place of a random source. The fixture's lambda takes draws from
 * m_draws and notes every requested maximum in m_maxima, so a test can both force a group and see
 * the weight sum it was drawn from. The tests follow a group from its draw to the stored client id
 * and back to a letter.
 */
#include "settings/ClientABTestSystem.h"

#include "core/savedata/SaveDataManager.h"
#include "platform/storage/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace QNSettings {
namespace {

using QNCore::ClientABTest;
using QNCore::ClientABTestScriptable;
using QNCore::JsonTable;
using QNCore::SaveData::SaveDataManager;
using QNCore::SaveData::SubKey;

struct NoProjectBuckets final : SaveDataManager::IDelegate {
    void CreateProjectBuckets(std::vector<std::unique_ptr<QNCore::SaveData::BucketBase>>&) override {}
};

// A save-data store of its own and draws the test scripts: each draw is a fraction of the sum.
class ClientABTestSystemTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the directory exists before the store and the
    // store before the manager. The system comes last and is destroyed first, while the queues its
    // lambda reaches through `this` are still alive.
    ClientABTestSystemTest() : m_store(m_dir.File("prefs.db")), m_saveData(m_store) {
        m_saveData.Initialise(&m_buckets);
        m_system = std::make_unique<ClientABTestSystem>(m_saveData, [this](float max) {
            m_maxima.push_back(max);
            // With the script used up, a draw of 0 picks the first group.
            if (m_draws.empty()) return 0.0f;
            const float r = m_draws.front();
            m_draws.pop_front();
            return r;
        });
    }

    std::string Stored(const std::string& test) {
        return m_saveData.GetString(ClientABTestSystem::AB_TEST_GROUP, SubKey(test), "");
    }

    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store;
    NoProjectBuckets m_buckets;
    SaveDataManager m_saveData;
    std::deque<float> m_draws;
    std::vector<float> m_maxima;
    std::unique_ptr<ClientABTestSystem> m_system;
};

ClientABTest AbTest(const char* id, std::vector<QNCore::ClientABTestGroup> groups, bool assign = true) {
    return ClientABTest{assign, id, std::move(groups)};
}

TEST_F(ClientABTestSystemTest, AssignsEachOpenTestOnceAndStoresItsClientID) {
    EXPECT_FALSE(m_system->AssignGroups().has_value()) << "no asset";

    // Stored before any assignment, so "stored" counts as already drawn and must not appear in the
    // result.
    m_saveData.SetString(ClientABTestSystem::AB_TEST_GROUP, SubKey("stored"), "old_b");
    m_system->SetAsset(ClientABTestScriptable{{
        AbTest("stored", {{"old_a", 1}, {"old_b", 1}}),
        AbTest("closed", {{"x", 1}}, false),
        AbTest("", {{"y", 1}}),
        AbTest("speed", {{"slow", 1}, {"fast", 3}}),
        AbTest("empty", {}),
    }});
    // The weights of "speed" add up to 1 + 3 = 4. A draw of 1.5 is past slow's share, which ends
    // at 1, and within fast's, which ends at 4: letter B.
    m_draws = {1.5f};
    const auto assigned = m_system->AssignGroups();
    ASSERT_TRUE(assigned.has_value());
    EXPECT_EQ(*assigned, (JsonTable{{"speed", "B"}, {"empty", "A"}}));
    EXPECT_EQ(Stored("speed"), "fast");
    EXPECT_EQ(Stored("stored"), "old_b");
    EXPECT_EQ(Stored("closed"), "");
    EXPECT_EQ(Stored(""), "");
    // The first sum asked for is that of "speed". A draw for "stored", which stands earlier in the
    // list, would have put 2 here.
    EXPECT_EQ(m_maxima.front(), 4.0f);

    // Assigned once per installation: the next creation draws only the test that has no group.
    m_maxima.clear();
    const auto again = m_system->AssignGroups();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, (JsonTable{{"empty", "A"}}));

    EXPECT_EQ(m_system->GetGroupIDFromTestID("speed"), "fast");
    EXPECT_EQ(m_system->GetGroupIDFromTestID(""), std::nullopt);
    EXPECT_EQ(m_system->GetGroupIDFromTestID("closed"), std::nullopt);
}

TEST_F(ClientABTestSystemTest, DrawsPickGroupsByTheirRunningWeight) {
    const struct {
        std::vector<QNCore::ClientABTestGroup> groups;
        float r;
        std::optional<std::string> clientID;
        const char* letter;
    } cases[] = {
        {{{"a", 1}, {"b", 3}}, 0.0f, "a", "A"},
        {{{"a", 1}, {"b", 3}}, 1.0f, "a", "A"},
        {{{"a", 1}, {"b", 3}}, 1.0001f, "b", "B"},
        {{{"a", 1}, {"b", 3}}, 4.0f, "b", "B"},
        {{{"a", 0}, {"b", 0}}, 0.0f, "a", "A"},
        {{}, 0.0f, std::nullopt, "A"},
        // A draw past the sum (a source that misbehaves) chooses nothing: the letter after the last.
        {{{"a", 1}}, 2.0f, std::nullopt, "B"},
    };
    for (const auto& c : cases) {
        // Replacing the whole queue keeps a draw that one row left unused from reaching the next.
        m_draws = {c.r};
        std::string letter;
        EXPECT_EQ(m_system->SelectGroupForTest(AbTest("t", c.groups), letter), c.clientID) << c.r;
        EXPECT_EQ(letter, c.letter) << c.r;
    }
}

// "fast" is the second group of "speed", hence B. "green" is not a group of "colour", and "never"
// has nothing stored; both are left out instead of being given a letter or a new draw.
TEST_F(ClientABTestSystemTest, StoredGroupsGiveTheirLettersAndAGroupNoLongerInTheTestIsLeftOut) {
    m_system->SetAsset(
        ClientABTestScriptable{{AbTest("speed", {{"slow", 1}, {"fast", 3}}),
                                AbTest("colour", {{"red", 1}, {"blue", 1}}), AbTest("never", {{"x", 1}})}});
    m_saveData.SetString(ClientABTestSystem::AB_TEST_GROUP, SubKey("speed"), "fast");
    m_saveData.SetString(ClientABTestSystem::AB_TEST_GROUP, SubKey("colour"), "green");
    EXPECT_EQ(m_system->GetStoredGroupLetters(), (JsonTable{{"speed", "B"}}));
}

}  // namespace
}  // namespace QNSettings
