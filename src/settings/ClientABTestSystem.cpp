/*
 * Puts the player into one group of each client-side test and remembers the choice in the save
 * data. Initialise takes the tests from the server interface, and without them AssignGroups and
 * GetStoredGroupLetters have nothing to work on. What is saved is the group's client ID, while the
 * letter handed out beside it is worked out from the group's position in the test.
 */
#include "settings/ClientABTestSystem.h"

#include "core/savedata/SaveDataManager.h"
#include "platform/codec/SecureRandom.h"
#include "platform/log/Log.h"
#include "platform/math/Random.h"
#include "server/ServerInterface.h"

#include <memory>

namespace QNSettings {

using QNCore::SaveData::SubKey;

namespace {

std::string Letter(size_t index) {
    // Past Z the letters run on through the character set, as a running letter does.
    return std::string(1, static_cast<char>('A' + index));
}

}  // namespace

ClientABTestSystem::ClientABTestSystem(QNCore::SaveData::SaveDataManager& saveData, Draw draw)
    : m_saveData(saveData), m_draw(std::move(draw)) {
    if (!m_draw) {
        // The generator is held by a shared pointer so that copies of the closure advance one
        // sequence instead of each repeating it. If no secure random number is available the seed
        // is 0.
        auto random = std::make_shared<skid::Random>(skid::SecureRandom::Uint64().value_or(0));
        m_draw = [random](float max) { return random->Range(0.0f, max); };
    }
}

void ClientABTestSystem::Initialise(const QNServer::ServerInterface* serverInterface) {
    m_clientAB = serverInterface ? serverInterface->GetClientAB() : std::nullopt;
}

// Draws a group by weight, walking the running total until it reaches the draw. With weights 1 and
// 3 the sum is 4: a draw of 2.5 passes the first group (1) and stops at the second (4), giving the
// letter "B". A draw exactly on a boundary belongs to the earlier group.
std::optional<std::string> ClientABTestSystem::SelectGroupForTest(const QNCore::ClientABTest& test,
                                                                  std::string& groupID) {
    float sum = 0.0f;
    for (const auto& group : test.groups) sum += group.weight;
    const float r = m_draw(sum);
    float total = 0.0f;
    size_t letter = 0;
    for (const auto& group : test.groups) {
        total += group.weight;
        if (r <= total) {
            groupID = Letter(letter);
            return group.clientID;
        }
        ++letter;
    }
    // Reached when the test has no groups or the draw lies above the running total; the letter is
    // then the one after the last group's.
    groupID = Letter(letter);
    return std::nullopt;
}

std::optional<QNCore::JsonTable> ClientABTestSystem::AssignGroups() {
    if (!m_clientAB) return std::nullopt;
    std::optional<QNCore::JsonTable> assigned;
    for (const auto& test : m_clientAB->clientABTests) {
        if (test.optimusID.empty()) continue;
        const SubKey subKey(test.optimusID);
        // A stored group is kept for good, even if weights change later; a new one is drawn only
        // for a test that still takes players.
        if (!m_saveData.GetString(AB_TEST_GROUP, subKey, "").empty() || !test.assignPlayers) continue;
        std::string letter;
        const std::string clientID = SelectGroupForTest(test, letter).value_or("");
        // Created with the first assignment, so the caller gets none, not an empty table, when
        // nobody was newly assigned.
        if (!assigned) assigned.emplace();
        assigned->Set(test.optimusID, letter);
        m_saveData.SetString(AB_TEST_GROUP, subKey, clientID);
        skid::Log::Info("ab {} group={} letter={}", test.optimusID, clientID, letter);
    }
    return assigned;
}

QNCore::JsonTable ClientABTestSystem::GetStoredGroupLetters() {
    QNCore::JsonTable letters;
    if (!m_clientAB) return letters;
    for (const auto& test : m_clientAB->clientABTests) {
        if (test.optimusID.empty()) continue;
        const std::string stored = m_saveData.GetString(AB_TEST_GROUP, SubKey(test.optimusID), "");
        if (stored.empty()) continue;
        // The letter is found again from the stored client ID: with groups a, b and c a stored "b"
        // sits at index 1 and gives "B". The order of the groups therefore matters, as another
        // order would give the same player another letter.
        size_t index = 0;
        while (index < test.groups.size() && test.groups[index].clientID != stored) ++index;
        if (index == test.groups.size()) {
            skid::Log::Warn("ab {}: the stored group {} is no longer one of the test's groups; not sent",
                            test.optimusID, stored);
            continue;
        }
        letters.Set(test.optimusID, Letter(index));
    }
    return letters;
}

// Reads the save data alone, so it answers even for a test the server no longer lists, and before
// Initialise.
std::optional<std::string> ClientABTestSystem::GetGroupIDFromTestID(const std::string& optimusID) {
    if (optimusID.empty()) return std::nullopt;
    std::string stored = m_saveData.GetString(AB_TEST_GROUP, SubKey(optimusID), "");
    if (stored.empty()) return std::nullopt;
    return stored;
}

}  // namespace QNSettings
