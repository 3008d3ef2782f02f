/*
 * Checks when the offline-earnings clock announces a payment and what the payment holds. The
 * fixture registers the upgrade and configures the clock from one JSON section, then collects
 * every announced payment in a list. Each test starts the clock itself, and moves a test clock
 * between a pause and a resume event to make time pass.
 */
#include "progression/OfflineEarningsClock.h"

#include "core/events/CoreEvents.h"
#include "progression/UpgradeManager.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNGameplay {
namespace {

constexpr const char* OFFLINE = "Upgrade.OfflineEarnings";
constexpr int64_t SECOND_MS = 1000;

// The clock alone, with no screen taking its payments: what it announces and when.
class OfflineEarningsClockTest : public testing::ProgressionTestScene {
protected:
    // The limits are in milliseconds, so they become 60 and 7200 seconds in the clock. The
    // document is kept in a member because the upgrade is registered with a plain pointer into it.
    OfflineEarningsClockTest() {
        m_document = testing::SettingsFromJson(
            R"({"upgrades": {"offlineSettings": {"minTimeAway": 60000, "maxTimeAway": 7200000,
                "value": {"initialValue": 4, "increaseValue": 3}}}})");
        const QNSettings::UpgradeSettings* settings = m_document->upgrades->offlineSettings.get();
        UpgradeManager::Instance()->Register(OFFLINE, settings, 0);
        m_earnings = OfflineEarningsClock::Instance();
        m_earnings->Configure(OFFLINE, settings, nullptr);
        m_onDue = OfflineEarningsClock::OfflinePaymentDue.Subscribe(
            [this](const OfflineEarningsClock::Payment& payment) { m_due.push_back(payment); });
    }

    // The pause event writes the stamp and the resume event runs the check, so the time must
    // advance between the two. Before Start the clock ignores both events.
    void AwayFor(int64_t seconds) {
        QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(true);
        m_clock.Advance(seconds * SECOND_MS);
        QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(false);
    }

    std::shared_ptr<QNSettings::GameSettings> m_document;
    OfflineEarningsClock* m_earnings = nullptr;
    std::vector<OfflineEarningsClock::Payment> m_due;
    skid::Connection m_onDue;
};

// With no stamp saved, the check in Start takes the present as the stamp and finds 0 seconds away.
// Later, 5 hours are 18000 seconds, held at 7200, and one upgrade step raises the rate from 4 to 4
// + 3 = 7.
TEST_F(OfflineEarningsClockTest, APaymentCarriesTheTimeAwayHeldAtTheMaximumAndTheUpgradesRate) {
    m_earnings->Start();
    EXPECT_TRUE(m_due.empty()) << "a fresh install has no time away";
    UpgradeManager::Instance()->Upgrade(OFFLINE, false);
    AwayFor(5 * 3600);
    ASSERT_EQ(m_due.size(), 1u);
    EXPECT_EQ(m_due[0].secondsAway, 7200) << "two hours at most";
    EXPECT_FLOAT_EQ(m_due[0].earningsPerMinute, 7.0f) << "the upgrade's value at its current level";
    EXPECT_EQ(m_due[0].videoRewardButtonSettings, nullptr);
}

// Nothing is paid until a screen takes the payment and resets the clock: a payment no one took is
// announced again, counted from the same stamp.
TEST_F(OfflineEarningsClockTest, APaymentNoOneTookIsOfferedAgainFromTheSameStamp) {
    m_earnings->Start();
    AwayFor(120);
    // A check leaves the stamp alone, so 30 more seconds make 120 + 30 = 150 in the second
    // payment.
    m_clock.Advance(30 * SECOND_MS);
    m_earnings->CheckOfflineEarnings();
    ASSERT_EQ(m_due.size(), 2u);
    EXPECT_EQ(m_due[0].secondsAway, 120);
    EXPECT_EQ(m_due[1].secondsAway, 150);

    // The reset moves the stamp to now; the next check finds 0 seconds, not above the 60 needed,
    // and announces nothing.
    OfflineEarningsClock::ResetOfflineTime();
    m_earnings->CheckOfflineEarnings();
    EXPECT_EQ(m_due.size(), 2u) << "taken: the time away starts again";
}

}  // namespace
}  // namespace QNGameplay
