/*
 * Declares a component whose setters only store their values, so the screen type, texts and flags
 * should be set before OnStart makes the first pass. From then on the connections trigger redraws,
 * and m_tallies carries the numbers still counting from one frame to the next.
 */
#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skid {
class GameObject;
}
namespace skid::ui {
class Text;
}

namespace QNGameplay {

// Shows the score, the best score and the session's best from the score manager: on the start
// and game screens the records as they stand, after a game whether a record was beaten.
class ScoreWidget final : public skid::Component {
public:
    enum class TYPE { START = 0, GAME = 1, GAMEOVER = 2 };

    static constexpr const char* NEW_RECORD_SOUND = "NewRecord";
    static constexpr int NEW_RECORD_CHANNEL = 2;
    // Seconds a tallied number takes to count up to its value.
    static constexpr float TALLY_SECONDS = 0.5f;

    struct Texts {
        skid::ui::Text* score = nullptr;
        skid::ui::Text* bestScore = nullptr;
        skid::ui::Text* sessionBestScore = nullptr;
    };
    void SetWhere(TYPE where) { m_where = where; }
    void SetTexts(const Texts& texts);
    void SetSuffix(std::string suffix) { m_suffix = std::move(suffix); }
    // True shows the bests with this game's score counted in, false as they were before it. Only
    // GAMEOVER uses it.
    void SetUseUpdatedRecords(bool use) { m_useUpdatedRecords = use; }
    // At most one tag is shown: dailyBestTag appears when the session best is beaten but the best
    // is not.
    void SetTags(skid::GameObject* bestTag, skid::GameObject* dailyBestTag);
    void SetToDisable(std::vector<skid::GameObject*> onBest, std::vector<skid::GameObject*> onSessionBest);
    void SetTally(bool score, bool bests) {
        m_tallyScore = score;
        m_tallyBests = bests;
    }

    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    // One number counting up: where it is written, the value it ends on and the real seconds
    // counted so far. The text is held by a reference that is checked each frame, so the tally is
    // dropped once the text is gone.
    struct Tally {
        skid::ObjectRef<skid::ui::Text> text;
        int32_t target = 0;
        float elapsed = 0.0f;
    };

    void Initialise();
    void ShowGameOver();
    void Show(skid::ui::Text* text, int32_t value, bool tally);
    std::string Format(int32_t value) const { return std::to_string(value) + m_suffix; }

    TYPE m_where = TYPE::START;
    skid::ObjectRef<skid::ui::Text> m_score;
    skid::ObjectRef<skid::ui::Text> m_bestScore;
    skid::ObjectRef<skid::ui::Text> m_sessionBestScore;
    std::string m_suffix;
    bool m_useUpdatedRecords = false;
    skid::ObjectRef<skid::GameObject> m_bestTag;
    skid::ObjectRef<skid::GameObject> m_dailyBestTag;
    std::vector<skid::ObjectRef<skid::GameObject>> m_toDisableOnBest;
    std::vector<skid::ObjectRef<skid::GameObject>> m_toDisableOnSessionBest;
    // Used by GAMEOVER only; the other screens write the score directly, while m_tallyBests
    // applies to all three.
    bool m_tallyScore = true;
    bool m_tallyBests = true;

    // Set at the end of OnStart; OnEnable does nothing until then.
    bool m_started = false;
    std::vector<Tally> m_tallies;
    // Taken only for GAME, the one type that follows the score live.
    skid::Connection m_onScoreChanged;
    skid::Connection m_onPlacementChanged;
};

}  // namespace QNGameplay
