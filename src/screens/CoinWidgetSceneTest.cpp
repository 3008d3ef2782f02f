/*
 * Drives the coin widget from a real bank and checks the value shown after each tick. The ticks
 * are longer than the delay between steps, so every expected sequence can be worked out by hand
 * from the step rule: the remaining difference divided by the speed, and at least one.
 */
#include "screens/CoinWidget.h"

#include "progression/SimpleBank.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// Frames longer than the widget's step delay: one step a frame.
constexpr double FRAME = 0.05;

class CoinWidgetTest : public testing::ProgressionTestScene {
protected:
    // The tick lets OnStart read the balance and start the count, so later changes are counted to
    // rather than shown at once.
    CoinWidget* Widget(int64_t balance) {
        SimpleBank::Instance()->OverrideMoney(balance);
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Coins");
        m_text = object->AddComponent<skid::ui::Text>();
        auto* widget = object->AddComponent<CoinWidget>();
        widget->SetText(m_text);
        widget->SetCurrency("$", " coins");
        m_engine.Tick(FRAME);
        return widget;
    }
    // The shown counts, frame by frame, until it rests.
    std::vector<int64_t> CountFrames(CoinWidget& widget) {
        // The value before any tick comes first, so the expected lists begin with the old balance.
        std::vector<int64_t> shown{widget.GetShownValue()};
        for (int frame = 0; frame < 50 && widget.GetShownValue() != widget.GetTargetValue(); ++frame) {
            m_engine.Tick(FRAME);
            shown.push_back(widget.GetShownValue());
        }
        return shown;
    }
    skid::ui::Text* m_text = nullptr;
};

TEST_F(CoinWidgetTest, ShowsTheBalanceAtOnceThenCountsToEachNewOneInShrinkingSteps) {
    CoinWidget* widget = Widget(1000);
    EXPECT_EQ(m_text->GetText(), "$1000 coins") << "plain digits, with the widget's prefix and suffix";

    SimpleBank::Instance()->AddMoney(10);
    // At the default speed of 4, the differences 10 and 8 give steps of 2, and 6, 5 and 4 give 1.
    // From 3 down the division gives 0, which is raised to 1.
    EXPECT_EQ(CountFrames(*widget),
              (std::vector<int64_t>{1000, 1002, 1004, 1005, 1006, 1007, 1008, 1009, 1010}));
    EXPECT_EQ(m_text->GetText(), "$1010 coins");

    SimpleBank::Instance()->Purchase(10);
    // Integer division rounds towards zero, so counting down mirrors counting up.
    EXPECT_EQ(CountFrames(*widget),
              (std::vector<int64_t>{1010, 1008, 1006, 1005, 1004, 1003, 1002, 1001, 1000}));
}

TEST_F(CoinWidgetTest, ANewBalanceDuringACountStartsFromThePreviousTarget) {
    CoinWidget* widget = Widget(0);
    SimpleBank::Instance()->AddMoney(100);
    m_engine.Tick(FRAME);
    // A quarter of 100.
    EXPECT_EQ(widget->GetShownValue(), 25);
    SimpleBank::Instance()->AddMoney(100);
    // The shown value moves to the old target, 100, before counting on towards 200.
    EXPECT_EQ(widget->GetShownValue(), 100) << "the first payment's count is not skipped";
    SimpleBank::Instance()->AddMoney(0);
    EXPECT_EQ(widget->GetShownValue(), 100) << "the same target carries on from where it stands";
    EXPECT_EQ(CountFrames(*widget).back(), 200);
}

TEST_F(CoinWidgetTest, ASpeedBelowOneCountsAsOneAndSwitchingOffPausesTheCount) {
    SimpleBank::Instance()->OverrideMoney(0);
    skid::GameObject* object = m_engine.GetScene().CreateGameObject("Coins");
    auto* widget = object->AddComponent<CoinWidget>();
    // OnStart raises this to 1, which also keeps the step from dividing by zero. This widget has
    // no text, so only its values are checked.
    widget->SetValueInterpSpeed(0);
    m_engine.Tick(FRAME);
    SimpleBank::Instance()->AddMoney(64);
    m_engine.Tick(FRAME);
    EXPECT_EQ(widget->GetShownValue(), 64) << "the whole difference in one step";

    SimpleBank::Instance()->AddMoney(36);
    // Switching off stops the counting coroutine with 64 shown and 100 as target. OnEnable starts
    // it again, and at speed 1 a single step covers the remaining 36.
    object->SetActive(false);
    m_engine.RunFrames(3, FRAME);
    EXPECT_EQ(widget->GetShownValue(), 64);
    object->SetActive(true);
    m_engine.Tick(FRAME);
    EXPECT_EQ(widget->GetShownValue(), 100);
}

}  // namespace
}  // namespace QNGameplay
