#pragma once

#include "gameplay/RaceHelpers.h"
#include "platform/scene/Object.h"
#include "race/IRaceResultsView.h"
#include "ui/screens/Screen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace skid {
class GameObject;
}
namespace skid::ui {
class Text;
}

namespace QNGameplay {

class BankDisplay;

// The results: whether the level was won, passed or lost, the place, the reward, and the collect
// action that pays it, hands over to the car gift and goes back to the start screen.
class LevelCompleteScreen final : public UI::Screen, public IRaceResultsView {
public:
    // The screen's intro by finished state (WON, PASSED, LOST).
    static constexpr std::array<const char*, 3> ANIMS = {"LevelWon-Intro", "LevelPassed-Intro",
                                                         "LevelLost-Intro"};
    static constexpr const char* AFTER_RESULTS_LOCATION = "after_results";
    static constexpr const char* TOP_X_FINISH_KEY = "LevelCompleteScreen.TopXFinish";
    static constexpr const char* COLLECT_BUTTON = "CollectButton";
    static constexpr const char* RETRY_BUTTON = "RetryButton";

    // Scene references: every text of a list shows the same value.
    void SetMoneyEarnedTexts(std::vector<skid::ui::Text*> texts);
    void SetPositionTexts(std::vector<skid::ui::Text*> texts);
    void SetPositionExtTexts(std::vector<skid::ui::Text*> texts);
    void SetFinishTopXText(skid::ui::Text* text);
    // Shown only when the level was failed.
    void SetRetryButton(skid::GameObject* button);
    // Optional: the reward with the coin sign, counting up from 0 as the results come in.
    void SetEarnedDisplay(BankDisplay* display);

    // The result for `position` (1 for first), the reward computed now, before the track index moves.
    void Config(int position) override;
    // Bound to the collect button; only the first press pays.
    void OnCollectPressed();
    // Bound to the retry button of a failed level: collects, then races the same track again
    // straight away instead of going back to the start screen. Only the first press of either acts.
    void OnRetryPressed();

    RaceHelpers::FinishedState GetFinishedState() const { return m_finishedState; }
    int32_t GetMoneyToGive() const { return m_moneyToGive; }
    int GetFinishedPosition() const { return m_finishedPos; }
    bool HasCollected() const { return m_collected; }

    void OnStart() override;

private:
    static void Continue();

    std::vector<skid::ObjectRef<skid::ui::Text>> m_moneyEarned;
    std::vector<skid::ObjectRef<skid::ui::Text>> m_position;
    std::vector<skid::ObjectRef<skid::ui::Text>> m_positionExt;
    skid::ObjectRef<skid::ui::Text> m_finishTopX;
    skid::ObjectRef<skid::GameObject> m_retryButton;
    skid::ObjectRef<BankDisplay> m_earnedDisplay;
    int m_finishedPos = 0;
    int32_t m_moneyToGive = 0;
    RaceHelpers::FinishedState m_finishedState = RaceHelpers::FinishedState::LOST;
    bool m_collected = false;
};

}  // namespace QNGameplay
