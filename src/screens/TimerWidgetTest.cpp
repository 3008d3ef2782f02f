/*
 * Checks the timer's text, its timed actions and its stop, pause and reset behaviour. The fixture
 * puts a text and a timer on one object in a real engine, and the tests advance it in frames of
 * 0.1 seconds. Each action records ActionTime, so the `fired` list proves both the order and the
 * second of firing.
 */
#include "screens/TimerWidget.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNGameplay {
namespace {

TEST(TimerWidget, FormatsTheShownSecond) {
    using F = TimerWidget::Format;
    // The cases pin rounding down: 3599.9 stays at "59:59" and a negative time shows 0.
    const struct {
        float seconds;
        F format;
        const char* want;
    } cases[] = {{75.5f, F::MINUTES_SECONDS, "01:15"},   {0.0f, F::MINUTES_SECONDS, "00:00"},
                 {3599.9f, F::MINUTES_SECONDS, "59:59"}, {9.99f, F::SECONDS, "9"},
                 {9.99f, F::SECONDS_PLUS_1, "10"},       {-1.0f, F::SECONDS, "0"}};
    for (const auto& c : cases) EXPECT_EQ(TimerWidget::FormatTime(c.seconds, c.format), c.want) << c.seconds;
}

class TimerWidgetTest : public ::testing::Test {
protected:
    // The text shares the timer's object, so the timer finds it by itself and no display is passed
    // in.
    TimerWidgetTest() {
        auto* object = engine.GetScene().CreateGameObject("Timer");
        text = object->AddComponent<skid::ui::Text>();
        timer = object->AddComponent<TimerWidget>();
        timer->SetDisplayFormat(TimerWidget::Format::SECONDS);
    }
    // Runs whole seconds at 10 frames per second.
    void RunSeconds(float seconds) { engine.RunFrames(static_cast<int>(seconds * 10.0f + 0.5f), 0.1f); }

    skid::Engine engine;
    skid::ui::Text* text = nullptr;
    TimerWidget* timer = nullptr;
    std::vector<int> fired;
};

TEST_F(TimerWidgetTest, ACountDownFiresItsActionsAsTheShownSecondReachesThemThenCallsBack) {
    // Given smallest first on purpose: firing 5 before 3 shows that the list is sorted.
    timer->SetTimeActions({{3, [&] { fired.push_back(TimerWidget::ActionTime()); }},
                           {5, [&] { fired.push_back(TimerWidget::ActionTime()); }}});
    int finished = 0;
    timer->StartCountDown(10.0f, [&] { ++finished; });
    EXPECT_EQ(text->GetText(), "10");

    RunSeconds(4.5f);  // 5.5 left: shows 5
    EXPECT_EQ(text->GetText(), "5");
    EXPECT_EQ(fired, std::vector<int>{5});
    // 6.5 seconds are gone and 3.5 left, so the clock shows 3 and the second action is due.
    RunSeconds(2.0f);
    EXPECT_EQ(fired, (std::vector<int>{5, 3}));
    EXPECT_EQ(finished, 0);

    // Runs past the end, as only 3.5 seconds were left; the extra frames must not call back again.
    RunSeconds(5.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(timer->GetTime(), 0.0f);
    EXPECT_EQ(text->GetText(), "0");
}

TEST_F(TimerWidgetTest, CountingUpFiresEachActionWhenItsSecondIsReached) {
    timer->SetTimeActions({{2, [&] { fired.push_back(TimerWidget::ActionTime()); }},
                           {4, [&] { fired.push_back(TimerWidget::ActionTime()); }}});
    timer->StartTimer();
    EXPECT_TRUE(fired.empty()) << "nothing at second 0";
    RunSeconds(2.5f);
    EXPECT_EQ(fired, std::vector<int>{2});
    // 4.5 seconds in total, so second 4 has been reached.
    RunSeconds(2.0f);
    EXPECT_EQ(fired, (std::vector<int>{2, 4}));

    timer->PauseTimer();
    RunSeconds(3.0f);
    // The three paused seconds add nothing; the tolerance covers rounding from summing many 0.1
    // steps.
    EXPECT_NEAR(timer->GetTime(), 4.5f, 1e-3f);
    timer->Reset();
    EXPECT_EQ(timer->GetTime(), 0.0f);
}

}  // namespace
}  // namespace QNGameplay
