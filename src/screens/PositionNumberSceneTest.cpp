/*
 * Feeds positions to the display and checks its texts, its best so far and the animations it
 * plays. The animator's states record their own names in m_played when they start, which lets the
 * tests count pulses and compare the order of states.
 */
#include "screens/PositionNumber.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

class PositionNumberTest : public ::testing::Test {
protected:
    PositionNumberTest() {
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Position");
        m_animator = object->AddComponent<skid::ui::Animator>();
        // The event sits at time 0, so a state is recorded in the first frame it runs, whatever
        // its length.
        for (const char* state :
             {PositionNumber::ANIM_INTRO, PositionNumber::ANIM_OUTRO, PositionNumber::ANIM_PULSE})
            m_animator->AddState({.name = state, .length = 0.1f, .events = {{0.0f, [this, state] {
                                                                                 m_played.push_back(state);
                                                                             }}}});
        m_number = m_engine.GetScene().CreateGameObject("Number")->AddComponent<skid::ui::Text>();
        m_extension = m_engine.GetScene().CreateGameObject("Ext")->AddComponent<skid::ui::Text>();
        // Added after the animator on the same object, because the component looks for it there
        // when it is created.
        m_position = object->AddComponent<PositionNumber>();
        m_position->SetTexts(m_number, m_extension);
    }
    // Shows a 0-based position and lets the animator run a frame.
    void Show(int position) {
        m_position->UpdatePosition(position);
        m_engine.RunFrames(1);
    }

    skid::Engine m_engine;
    skid::ui::Animator* m_animator = nullptr;
    skid::ui::Text* m_number = nullptr;
    skid::ui::Text* m_extension = nullptr;
    PositionNumber* m_position = nullptr;
    std::vector<std::string> m_played;
};

// The first position sets the best without a pulse. From 5, falling to 6 keeps the best, so 4
// beats it and pulses; falling to 10 resets it without a pulse, and 0 then gives the third.
TEST_F(PositionNumberTest, ClimbingPulsesOnceAndFallingBackMoreThanOnePlaceResetsTheBest) {
    const struct {
        int position;  // 0-based
        int best;
        int pulses;
        const char *number, *extension;
    } steps[] = {
        {3, 3, 0, "4", "th"}, {2, 2, 1, "3", "rd"}, {2, 2, 1, "3", "rd"},    {5, 5, 1, "6", "th"},
        {6, 5, 1, "7", "th"}, {4, 4, 2, "5", "th"}, {10, 10, 2, "11", "th"}, {0, 0, 3, "1", "st"},
    };
    for (const auto& s : steps) {
        Show(s.position);
        EXPECT_EQ(m_position->GetBestSoFar(), s.best) << s.position;
        EXPECT_EQ(std::count(m_played.begin(), m_played.end(), "pulse"), s.pulses) << s.position;
        EXPECT_EQ(m_number->GetText(), s.number);
        EXPECT_EQ(m_extension->GetText(), s.extension);
    }
}

// The positions shown are one higher: 11, 12, 13 and 111 take "th" although they end in 1, 2 and
// 3, while 21, 22 and 23 do not. None of these steps is a climb, so no pulse is recorded before
// the intro.
TEST_F(PositionNumberTest, TheSuffixIsTheEnglishOneAndTheDisplayMovesInAndOut) {
    const struct {
        int position;
        const char* extension;
    } cases[] = {{10, "th"}, {11, "th"}, {12, "th"}, {20, "st"}, {21, "nd"}, {22, "rd"}, {110, "th"}};
    for (const auto& c : cases) {
        m_position->UpdatePosition(c.position);
        EXPECT_EQ(m_extension->GetText(), c.extension) << c.position + 1;
    }
    m_position->MoveIntoScreen();
    // The intro needs a frame of its own to be recorded before the outro replaces it.
    m_engine.RunFrames(1);
    m_position->MoveOffScreen();
    m_engine.RunFrames(1);
    EXPECT_EQ(m_played, (std::vector<std::string>{"intro", "outro"}));
}

}  // namespace
}  // namespace QNGameplay
