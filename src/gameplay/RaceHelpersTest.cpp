/*
 * Checks the finishing rule twice: with a settings service whose win requirement is 3, then with
 * the umbrella cleared, where the requirement falls back to 0.
 */
#include "gameplay/RaceHelpers.h"

#include "core/umbrella/Umbrella.h"
#include "settings/GameSettings.h"
#include "settings/GameplaySettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace QNGameplay {
namespace {

using State = RaceHelpers::FinishedState;

class FixedSettings final : public QNCore::IGameSettingsService {
public:
    explicit FixedSettings(int winRequirement) {
        // WinRequirement tests each pointer on its way down, so both nested objects have to exist
        // before the number can be set here and found there.
        m_settings->gameplaySettings = std::make_shared<QNSettings::GameplaySettings>();
        m_settings->gameplaySettings->levelFinishedSettings =
            std::make_shared<QNSettings::LevelFinishedSettings>();
        m_settings->gameplaySettings->levelFinishedSettings->winRequirement = winRequirement;
    }
    std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return m_settings; }

private:
    std::shared_ptr<QNSettings::GameSettings> m_settings = std::make_shared<QNSettings::GameSettings>();
};

TEST(RaceHelpers, FinishedStateFollowsTheSettingsWinRequirement) {
    FixedSettings settings(3);
    // Registered by address: the local service has to stay alive until Clear.
    QNCore::Umbrella::Instance().InitialiseGameSettingsUmbrella(&settings);
    const struct {
        int pos;
        State want;
    } cases[] = {{1, State::WON},  {2, State::PASSED}, {3, State::PASSED},
                 {4, State::LOST}, {12, State::LOST},  {0, State::PASSED}};  // 0: not in the standings
    for (auto c : cases) EXPECT_EQ(RaceHelpers::GetFinishedState(c.pos), c.want) << c.pos;
    // The checks below depend on this: without it second place would still be measured against 3
    // and pass.
    QNCore::Umbrella::Instance().Clear();

    EXPECT_EQ(RaceHelpers::GetFinishedState(1), State::WON) << "no settings document";
    EXPECT_EQ(RaceHelpers::GetFinishedState(2), State::LOST) << "no settings document: only a win passes";
}

}  // namespace
}  // namespace QNGameplay
