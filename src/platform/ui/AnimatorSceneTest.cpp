/*
 * Drives a real engine frame by frame and checks what an animator does to an object's x position
 * and to a log of callbacks. The fixture's Slide state gives the numbers: x equals 100 times the
 * seconds played, so a position shows directly how far the clock has moved. Events and completions
 * append lines to the shared log, whose order and counts are then compared.
 */
#include "platform/engine/Engine.h"
#include "platform/ui/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid::ui {
namespace {

// Frames of a quarter second add up exactly, so a state's end falls on a frame.
constexpr double FRAME = 0.25;

// Each test gets a fresh engine, object and log, so no state or log line carries over from one
// test to the next.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        m_object = m_engine.GetScene().CreateGameObject("Banner");
        m_animator = m_object->AddComponent<Animator>();
    }

    // One second moving x from 0 to 100, with events at 0.25 s and at its end.
    AnimatorState Slide(bool loop = false) {
        AnimatorState state{.name = "Slide", .length = 1.0f, .loop = loop};
        state.tracks.push_back(
            {"", AnimatedProperty::POSITION_X, AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 100.0f}})});
        // Added out of time order on purpose for the checks: the quarter event is logged first
        // only if AddState sorts.
        state.events.push_back({1.0f, [this] { m_log.push_back("end event"); }});
        state.events.push_back({0.25f, [this] { m_log.push_back("quarter event"); }});
        return state;
    }
    float X() const { return m_object->GetTransform().GetLocalPosition().x; }
    std::function<void()> Logs(std::string line) {
        return [this, line] { m_log.push_back(line); };
    }

    Engine m_engine;
    GameObject* m_object;
    Animator* m_animator;
    std::vector<std::string> m_log;
};

TEST_F(AnimatorTest, AStatePlaysToItsEndWithEachEventAndTheCompletionOnce) {
    m_animator->AddState(Slide());
    // Moved away from the curve's first value, so x can read 0 only if Play itself applies the
    // pose.
    m_object->GetTransform().SetLocalPosition({-50.0f, 0.0f, 0.0f});
    ASSERT_TRUE(m_animator->Play("Slide", 0.0f, Logs("complete")));
    EXPECT_FLOAT_EQ(X(), 0.0f) << "the first pose shows at once";

    m_engine.Tick(FRAME);
    EXPECT_FLOAT_EQ(X(), 25.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"quarter event"}));
    m_engine.RunFrames(3, FRAME);
    // The state ends with the fourth frame, at 1.0 s. These four further frames show that nothing
    // fires a second time once it has ended.
    m_engine.RunFrames(4, FRAME);
    EXPECT_FLOAT_EQ(X(), 100.0f) << "an ended state holds its last pose";
    EXPECT_FLOAT_EQ(m_animator->GetNormalizedTime(), 1.0f);
    EXPECT_EQ(m_log, (std::vector<std::string>{"quarter event", "end event", "complete"}));
    EXPECT_TRUE(m_animator->IsPlaying("Slide"));

    // Starting half-way skips what came before.
    m_log.clear();
    ASSERT_TRUE(m_animator->Play("Slide", 0.5f));
    EXPECT_FLOAT_EQ(X(), 50.0f);
    m_engine.RunFrames(2, FRAME);
    EXPECT_EQ(m_log, (std::vector<std::string>{"end event"}));
}

TEST_F(AnimatorTest, PlayRefusesWhatItCannotStartAndChangesNothing) {
    m_animator->AddState(Slide());
    // Leaves x at 50, which the last check relies on: neither the refused calls nor the stop on
    // disabling writes a pose.
    ASSERT_TRUE(m_animator->Play("Slide", 0.5f));
    EXPECT_FALSE(m_animator->Play("Missing"));
    m_animator->SetEnabled(false);
    EXPECT_FALSE(m_animator->Play("Slide"));
    m_animator->SetEnabled(true);
    m_object->SetActive(false);
    EXPECT_FALSE(m_animator->Play("Slide"));
    m_object->SetActive(true);
    // Switched off and on again it forgot the state; nothing above started one.
    EXPECT_FALSE(m_animator->IsPlaying());
    EXPECT_FLOAT_EQ(X(), 50.0f);
}

TEST_F(AnimatorTest, RealTimeByDefaultSoAFrozenGameStillAnimates) {
    m_animator->AddState(Slide());
    GameObject* scaledObject = m_engine.GetScene().CreateGameObject("Hud");
    auto* scaled = scaledObject->AddComponent<Animator>();
    scaled->AddState(Slide());
    scaled->SetUpdateMode(AnimatorUpdateMode::SCALED_TIME);
    Time::SetTimeScale(0.0f);
    m_animator->Play("Slide");
    scaled->Play("Slide");
    m_engine.RunFrames(2, FRAME);
    EXPECT_FLOAT_EQ(X(), 50.0f);
    // Both animators run the same state; with a scale of 0 the scaled one gets steps of zero and
    // stays at its first pose.
    EXPECT_FLOAT_EQ(scaledObject->GetTransform().GetLocalPosition().x, 0.0f);

    // The clock stands at 0.5 s, and one 0.25 s frame at double speed adds 0.5 s, which reaches
    // the end at x = 100.
    m_animator->SetSpeed(2.0f);
    m_engine.Tick(FRAME);
    EXPECT_FLOAT_EQ(X(), 100.0f);
}

TEST_F(AnimatorTest, ALoopingStateFiresItsEventsEveryLapAndNeverCompletes) {
    m_animator->AddState(Slide(true));
    m_animator->Play("Slide", 0.0f, Logs("complete"));
    m_engine.RunFrames(10, FRAME);  // 2.5 laps
    // The quarter event falls at 0.25, 1.25 and 2.25 s, the end event at 1.0 and 2.0 s; the next
    // one, at 3.0 s, is still ahead. The position comes from 0.5 s into the third lap.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "quarter event"), 3);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "end event"), 2);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "complete"), 0);
    EXPECT_FLOAT_EQ(m_animator->GetNormalizedTime(), 2.5f);
    EXPECT_FLOAT_EQ(X(), 50.0f);
}

TEST_F(AnimatorTest, TheDefaultStateStartsOnEnableAndSwitchingOffDropsItsCompletion) {
    AnimatorState intro = Slide();
    intro.name = "Intro";
    m_animator->AddState(std::move(intro));
    m_animator->SetDefaultState("Intro");
    // The component was already enabled before it had a default state, so it is switched off and
    // on to make OnEnable run again.
    m_object->SetActive(false);
    m_object->SetActive(true);
    EXPECT_TRUE(m_animator->IsPlaying("Intro"));

    m_animator->Play("Intro", 0.0f, Logs("complete"));
    m_engine.RunFrames(2, FRAME);
    m_object->SetActive(false);
    m_engine.RunFrames(4, FRAME);
    m_object->SetActive(true);
    EXPECT_FLOAT_EQ(X(), 0.0f) << "it starts over";
    // Long enough for the restarted state to reach its end. OnEnable plays it without a callback,
    // so a logged completion could only be the dropped one.
    m_engine.RunFrames(4, FRAME);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "complete"), 0);
}

TEST_F(AnimatorTest, ACompletionMayStartTheNextStateAndACutShortStateNeverCompletes) {
    m_animator->AddState(Slide());
    m_animator->AddState({.name = "Idle", .length = 0.5f});
    // The callback runs inside Advance and calls Play on the same animator. "Idle" has no tracks
    // or events, so only its completion shows in the log.
    m_animator->Play("Slide", 0.0f, [this] {
        m_log.push_back("slide complete");
        m_animator->Play("Idle", 0.0f, Logs("idle complete"));
    });
    m_engine.RunFrames(4, FRAME);
    EXPECT_TRUE(m_animator->IsPlaying("Idle"));
    // "Idle" starts at 0 on the frame that ended "Slide", so its 0.5 s takes two more frames.
    m_engine.RunFrames(2, FRAME);
    EXPECT_EQ(m_log.back(), "idle complete");

    m_log.clear();
    m_animator->Play("Slide", 0.0f, Logs("slide complete"));
    // Replaces the stored callback with an empty one. The eight frames cover 2 s, longer than
    // either state, so a late completion would have shown up.
    m_animator->Play("Idle");
    m_engine.RunFrames(8, FRAME);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "slide complete"), 0);
}

}  // namespace
}  // namespace skid::ui
