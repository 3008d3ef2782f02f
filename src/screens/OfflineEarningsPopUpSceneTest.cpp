/*
 * Follows the offline earnings popup from leaving the app to the coins in the bank. A test sets a
 * rate through Clock and starts the clock; AwayFor then sends pause, moves the time and sends
 * resume. The payment event that may follow reaches ProgressionPopUps, which opens the popup. The
 * amount offered is read from the popup and the payment from SimpleBank. A closed popup is gone
 * only after a frame, so Continue runs one before the next absence is tried.
 */
#include "screens/OfflineEarningsPopUp.h"

#include "core/events/CoreEvents.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "screens/ProgressionPopUps.h"
#include "support/ProgressionTestScene.h"
#include "ui/popups/PopUpBase.h"
#include "ui/popups/PopUpInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace QNGameplay {
namespace {

using QNCore::Events::CoreEvents;

constexpr const char* OFFLINE = "Upgrade.OfflineEarnings";
constexpr int64_t SECOND_MS = 1000;

// A plain popup: the amount text and the component, no animation.
void BuildPopup(skid::GameObject& root) {
    // The template puts the component on the root and the text on a child, so GetAmountText has a
    // text to read. The format and symbol keep their defaults.
    auto* popup = root.AddComponent<OfflineEarningsPopUp>();
    skid::GameObject* amount = root.GetScene().CreateGameObject("Amount", &root.GetTransform());
    popup->SetAmountText(amount->AddComponent<skid::ui::Text>());
}

class OfflineEarningsTest : public testing::ProgressionTestScene {
protected:
    OfflineEarningsTest() {
        m_engine.GetResources().RegisterTemplate(OfflineEarningsPopUp::RESOURCE_NAME, BuildPopup);
        // Brings up the listener for the payment event; without it a due payment would open no
        // popup.
        ProgressionPopUps::Instance();
    }

    // Offline earnings at `perMinute` coins a minute, away from one minute to two hours; the clock
    // runs once the test starts it.
    OfflineEarningsClock* Clock(float perMinute) {
        // The fixture keeps the document because the manager and the clock are handed a plain
        // pointer into it. A later call replaces the document, then registers and configures again
        // with the new settings.
        m_document = testing::SettingsFromJson(
            R"({"upgrades": {"offlineSettings": {"minTimeAway": 60000, "maxTimeAway": 7200000,
                "value": {"initialValue": )" +
            std::to_string(perMinute) + "}}}}");
        const QNSettings::UpgradeSettings* settings = m_document->upgrades->offlineSettings.get();
        UpgradeManager::Instance()->Register(OFFLINE, settings, 0);
        OfflineEarningsClock* clock = OfflineEarningsClock::Instance();
        clock->Configure(OFFLINE, settings, nullptr);
        return clock;
    }
    // Away for `seconds`, then back: the amount offered, or -1 when nothing was.
    int32_t AwayFor(int64_t seconds) {
        // The order matters: the pause stamps the time of leaving, and the resume measures from
        // that stamp. A negative `seconds` sets the time back between the two.
        CoreEvents::SendHighPriorityOnApplicationPauseEvent(true);
        m_clock.Advance(seconds * SECOND_MS);
        CoreEvents::SendHighPriorityOnApplicationPauseEvent(false);
        OfflineEarningsPopUp* popup = Popup();
        return popup ? popup->GetAmount() : -1;
    }
    // Null when no popup is up, which is how the tests tell that nothing was offered.
    OfflineEarningsPopUp* Popup() { return m_engine.GetScene().FindObjectOfType<OfflineEarningsPopUp>(); }
    // Needs a live popup. The frame lets the closed one be destroyed, so that Popup() finds
    // nothing afterwards.
    void Continue() {
        Popup()->OnContinueButtonPressed();
        m_engine.RunFrames(1);
    }

    std::shared_ptr<QNSettings::GameSettings> m_document;
};

// Exactly 60 s is not enough, as the minimum itself does not count. 119 s is one whole minute, so
// 10 coins; five hours are cut to the two-hour maximum, 120 x 10 = 1200. Time that ran backwards
// offers nothing.
TEST_F(OfflineEarningsTest, WholeMinutesAwayArePaidBetweenTheMinimumAndTheMaximum) {
    const struct {
        int64_t seconds;
        int32_t want;  // -1: no popup
    } cases[] = {{60, -1}, {61, 10}, {119, 10}, {120, 20}, {5 * 3600, 1200}, {-3600, -1}};
    Clock(10.0f)->Start();
    SimpleBank::Instance()->OverrideMoney(0);
    // The running total: the bank is not reset between cases, so a payment made twice or missed
    // would also show in the cases after it.
    int64_t paid = 0;
    for (auto c : cases) {
        EXPECT_EQ(AwayFor(c.seconds), c.want) << c.seconds << " s away";
        if (!Popup()) continue;
        Continue();
        paid += c.want;
        EXPECT_EQ(SimpleBank::Instance()->Money(), paid) << c.seconds << " s away";
        EXPECT_FALSE(OfflineEarningsPopUp::IsShowing());
    }
}

// 61 s is one whole minute, so the amount is the rounded rate itself. 2.5 and 3.5 lie halfway and
// go to the even neighbours 2 and 4, while 2.51 is past halfway and gives 3. A negative rate still
// opens the popup, with 0 coins.
TEST_F(OfflineEarningsTest, TheRateRoundsHalvesToEven) {
    const struct {
        float perMinute;
        int32_t want;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {2.51f, 3}, {-4.0f, 0}};
    for (auto c : cases) {
        Clock(c.perMinute)->Start();
        EXPECT_EQ(AwayFor(61), c.want) << c.perMinute;
        // A popup left open would block the next one, and the next case would read the old amount.
        if (Popup()) Continue();
    }
}

TEST_F(OfflineEarningsTest, ContinuePaysOnceAndTheSameTimeAwayIsNotPaidAgain) {
    OfflineEarningsClock* clock = Clock(10.0f);
    clock->Start();
    SimpleBank::Instance()->OverrideMoney(5);
    ASSERT_EQ(AwayFor(600), 100);
    EXPECT_EQ(Popup()->GetAmountText(), "$100");
    // The pointer is kept so that both presses reach the same popup before a frame can remove it.
    // Ten minutes at 10 pay 100 on top of the 5 in the bank; a second payment would make 205.
    OfflineEarningsPopUp* popup = Popup();
    popup->OnContinueButtonPressed();
    popup->OnContinueButtonPressed();
    EXPECT_EQ(SimpleBank::Instance()->Money(), 105);
    m_engine.RunFrames(1);
    EXPECT_EQ(Popup(), nullptr);

    clock->CheckOfflineEarnings();  // another check straight after the payment
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(SimpleBank::Instance()->Money(), 105);
}

TEST_F(OfflineEarningsTest, BackCollectsAsContinueDoesAndOnlyTheOnlyPopupListens) {
    OfflineEarningsClock* clock = Clock(10.0f);
    clock->Start();
    SimpleBank::Instance()->OverrideMoney(0);
    ASSERT_EQ(AwayFor(300), 50);
    // The second check comes while the popup is still up, and must not stack another on it.
    clock->CheckOfflineEarnings();
    EXPECT_EQ(m_engine.GetScene().FindObjectsOfType<OfflineEarningsPopUp>().size(), 1u)
        << "one popup at a time";

    // Another popup over it: back is ambiguous and does nothing.
    m_engine.GetResources().RegisterTemplate(
        "Other", [](skid::GameObject& root) { root.AddComponent<QNCore::UI::PopUpInfo>(); });
    auto* other = QNCore::UI::PopUpBase::ShowPopup<QNCore::UI::PopUpInfo>("Other");
    CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(SimpleBank::Instance()->Money(), 0);
    // The frame takes the other popup away, leaving one active, so the next back press has a clear
    // target.
    other->Close();
    m_engine.RunFrames(1);

    CoreEvents::SendSystemBackPressedEvent();
    m_engine.RunFrames(1);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(SimpleBank::Instance()->Money(), 50) << "back pays what the popup showed";
    // 30 s alone are under the minimum, but 300 + 30 s would be over it. A popup here would mean
    // that the stamp had not moved on with the payment.
    m_clock.Advance(30 * SECOND_MS);
    clock->CheckOfflineEarnings();
    EXPECT_EQ(Popup(), nullptr) << "the time away was paid and is not offered again";
}

TEST_F(OfflineEarningsTest, NothingIsCheckedOrStampedBeforeTheClockStarts) {
    OfflineEarningsClock* clock = Clock(10.0f);
    // The pause and resume are sent as usual, yet there is no offer and the stamp's key still
    // reads as the default -1.
    EXPECT_EQ(AwayFor(600), -1);
    EXPECT_EQ(m_saveData->GetInt(OfflineEarningsClock::WHILE_AWAY_TIME_STAMP_KEY, {}, -1), -1);

    clock->Start();
    EXPECT_EQ(Popup(), nullptr) << "a fresh install has no time away";
    // The stamp is in whole seconds. The 600 are the seconds AwayFor moved the time by, before the
    // clock was started.
    CoreEvents::SendHighPriorityOnApplicationQuitEvent();
    EXPECT_EQ(m_saveData->GetInt(OfflineEarningsClock::WHILE_AWAY_TIME_STAMP_KEY, {}, -1),
              START_TIME_MS / 1000 + 600)
        << "closing the window stamps the time like going to the background";
}

}  // namespace
}  // namespace QNGameplay
