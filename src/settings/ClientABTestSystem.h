#pragma once

#include "core/services/ClientABTestScriptable.h"
#include "core/services/IClientABTestSystem.h"

#include <functional>
#include <optional>
#include <string>

namespace QNCore::SaveData {
class SaveDataManager;
}
namespace QNServer {
class ServerInterface;
}

namespace QNSettings {

// Splits new players into the designers' client A/B test groups on the device: each test is drawn
// once per installation, by weight, and its group's client id kept in the save-data store under
// "AB_TEST_GROUP" with the test id as sub-key. The group letters travel with the player creation.
class ClientABTestSystem final : public QNCore::IClientABTestSystem {
public:
    static constexpr const char* AB_TEST_GROUP = "AB_TEST_GROUP";

    // A uniform float in [0, max], both ends included.
    using Draw = std::function<float(float max)>;

    // The store outlives the system. Without a draw the system keeps a random source of its own,
    // seeded from the secure source, so the game's seeded stream is never touched.
    explicit ClientABTestSystem(QNCore::SaveData::SaveDataManager& saveData, Draw draw = {});

    // Keeps the interface's asset (none: no tests).
    void Initialise(const QNServer::ServerInterface* serverInterface);
    void SetAsset(std::optional<QNCore::ClientABTestScriptable> asset) { m_clientAB = std::move(asset); }

    std::optional<QNCore::JsonTable> AssignGroups() override;
    QNCore::JsonTable GetStoredGroupLetters() override;
    std::optional<std::string> GetGroupIDFromTestID(const std::string& optimusID) override;

    // The chosen group's client id (none for a test without groups) and its letter in `groupID`:
    // A for the first group, B for the second, ...; the letter after the last group when none is
    // chosen.
    std::optional<std::string> SelectGroupForTest(const QNCore::ClientABTest& test, std::string& groupID);

private:
    QNCore::SaveData::SaveDataManager& m_saveData;
    Draw m_draw;
    std::optional<QNCore::ClientABTestScriptable> m_clientAB;
};

}  // namespace QNSettings
