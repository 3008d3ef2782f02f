/*
 * Checks the balance text against a real bank: counting down by digit places, counting up over
 * time, showing at once, and showing a given amount instead of the balance. Spends and gains are
 * made through the bank, and frames are then run to move the count along.
 */
#include "screens/BankDisplay.h"

#include "progression/SimpleBank.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

class BankDisplayTest : public testing::ProgressionTestScene {
protected:
    // The balance is set before the display exists, and one frame is run so that OnStart has shown
    // it before the test changes anything.
    BankDisplay* Display(int64_t balance, bool decreaseOverTime) {
        SimpleBank::Instance()->OverrideMoney(balance);
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Bank");
        m_text = object->AddComponent<skid::ui::Text>();
        auto* display = object->AddComponent<BankDisplay>();
        display->SetText(m_text);
        display->SetDecreaseOverTime(decreaseOverTime);
        m_engine.RunFrames(1);
        return display;
    }
    // Records each new text once. The display clears its decreasing flag a frame after reaching
    // the target, and that frame repeats the text, so it is not added. The limit of 50 frames ends
    // the loop if a count never rests.
    std::vector<std::string> TextsUntilRest(BankDisplay& display) {
        std::vector<std::string> texts{m_text->GetText()};
        for (int frame = 0; frame < 50 && display.IsDecreasing(); ++frame) {
            m_engine.RunFrames(1);
            if (texts.back() != m_text->GetText()) texts.push_back(m_text->GetText());
        }
        return texts;
    }
    skid::ui::Text* m_text = nullptr;
};

// The steps are one of 1000, two of 100, three of 10 and four of 1, the digits of 1234.
TEST_F(BankDisplayTest, ASpendCountsDownOneDigitPlaceAFrameLargestFirst) {
    BankDisplay* display = Display(1234, true);
    EXPECT_EQ(m_text->GetText(), "$1,234");
    SimpleBank::Instance()->Purchase(1234);
    EXPECT_EQ(TextsUntilRest(*display), (std::vector<std::string>{"$1,234", "$234", "$134", "$34", "$24",
                                                                  "$14", "$4", "$3", "$2", "$1", "$0"}));
}

TEST_F(BankDisplayTest, AGainShowsAtOnceEvenDuringACountDown) {
    BankDisplay* display = Display(500, true);
    SimpleBank::Instance()->Purchase(300);
    m_engine.RunFrames(1);
    // The target is 200, and the first step takes 100 off 500.
    EXPECT_EQ(m_text->GetText(), "$400");
    SimpleBank::Instance()->AddMoney(12145);
    // No frame is run in between: the gain shows from within the bank's event, 200 + 12145.
    EXPECT_EQ(m_text->GetText(), "$12,345");
    EXPECT_FALSE(display->IsDecreasing());
}

TEST_F(BankDisplayTest, WithoutDecreaseOverTimeEveryBalanceShowsAtOnce) {
    Display(1234, false);
    SimpleBank::Instance()->Purchase(1000);
    EXPECT_EQ(m_text->GetText(), "$234");
}

TEST_F(BankDisplayTest, WithACountUpTimeAGainClimbsToTheNewBalanceInThatTime) {
    BankDisplay* display = Display(100, true);
    display->SetCountUpTime(0.5f);
    SimpleBank::Instance()->AddMoney(900);
    EXPECT_EQ(m_text->GetText(), "$100") << "it starts from what showed";
    EXPECT_EQ(display->GetTargetValue(), 1000);
    int64_t last = 100;
    int steps = 0;
    // These frames fall just short of the count's time, and the two run after the loop take it
    // past the end.
    for (int frame = 0; frame < 29; ++frame) {  // just under half a second
        m_engine.RunFrames(1);
        EXPECT_GE(display->GetCurrentValue(), last);
        steps += display->GetCurrentValue() > last;
        last = display->GetCurrentValue();
    }
    EXPECT_LT(last, 1000);
    // Rules out a display that waits and then jumps to the total.
    EXPECT_GT(steps, 10);
    m_engine.RunFrames(2);
    EXPECT_EQ(m_text->GetText(), "$1,000");
    EXPECT_FALSE(display->IsIncreasing());
}

TEST_F(BankDisplayTest, ADisplayOfAGivenAmountCountsToItAndIgnoresTheBank) {
    SimpleBank::Instance()->OverrideMoney(5000);
    skid::GameObject* object = m_engine.GetScene().CreateGameObject("Reward");
    m_text = object->AddComponent<skid::ui::Text>();
    auto* display = object->AddComponent<BankDisplay>();
    display->SetText(m_text);
    // The flag is read when a balance change arrives, not when subscribing, so setting it after
    // the component is added still works.
    display->SetFollowsBank(false);
    display->SetCountUpTime(0.25f);
    // Given before the first frame, so this also checks that OnStart leaves a running count alone.
    display->ShowAmount(40);
    m_engine.RunFrames(1);
    EXPECT_LT(display->GetCurrentValue(), 40);
    // A display that followed the bank would now head for 5001.
    SimpleBank::Instance()->AddMoney(1);
    m_engine.RunFrames(20);
    EXPECT_EQ(m_text->GetText(), "$40");
}

}  // namespace
}  // namespace QNGameplay
