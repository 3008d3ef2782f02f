/*
 * Shows an amount of money and animates its changes. New amounts, from the bank's event or from
 * ShowAmount, go through OnMoneyChanged, which shows them at once or starts a count; OnUpdate then
 * moves that count on once a frame. All text goes through Show, which keeps m_currentValue equal
 * to the amount last shown.
 */
#include "screens/BankDisplay.h"

#include "platform/math/Saturating.h"
#include "platform/time/Time.h"
#include "progression/CoinUtils.h"
#include "progression/SimpleBank.h"

#include <algorithm>

namespace QNGameplay {
namespace {

// The largest power of ten not above `difference` (at least 1).
int64_t LargestPlace(int64_t difference) {
    // For 1234 this climbs 1, 10, 100, 1000 and stops, as 1000 exceeds 123. Dividing the
    // difference instead of multiplying the place avoids overflow.
    int64_t place = 1;
    while (place <= difference / 10) place *= 10;
    return place;
}

}  // namespace

void BankDisplay::OnCreate() {
    m_onMoneyChanged = SimpleBank::MoneyValueChanged.Subscribe([this](int64_t money) {
        if (m_followsBank) OnMoneyChanged(money);
    });
}

void BankDisplay::OnStart() {
    // An amount given before the first frame (the results' reward) is already counting.
    if (m_followsBank) SetState();
}

void BankDisplay::SetState() {
    m_decrease = false;
    m_increase = false;
    if (!m_followsBank) {
        Show(m_target);
        return;
    }
    SimpleBank* bank = SimpleBank::Instance();
    Show(bank ? bank->Money() : 0);
}

void BankDisplay::ShowAmount(int64_t amount) {
    if (!m_followsBank) OnMoneyChanged(amount);
}

void BankDisplay::OnMoneyChanged(int64_t money) {
    m_target = money;
    m_increase = false;
    if (money > m_currentValue && m_countUpTime > 0.0f) {
        m_decrease = false;
        m_increase = true;
        m_increaseFrom = m_currentValue;
        m_increaseTime = 0.0f;
        Show(m_currentValue);  // the count starts from what shows now
        return;
    }
    if (!m_decreaseOverTime) {
        Show(money);
        return;
    }
    // A gain or an unchanged amount ends a running count down.
    m_decrease = money < m_currentValue;
    if (!m_decrease) Show(money);
    m_decreaseValueTarget = money;
}

void BankDisplay::CountUp() {
    m_increaseTime += skid::Time::unscaledDeltaTime();
    const float t = std::min(m_increaseTime / m_countUpTime, 1.0f);
    // The end shows the exact target, free of rounding from the doubles below.
    if (t >= 1.0f) {
        Show(m_target);
        m_increase = false;
        return;
    }
    // Halfway through the time this gives 0.75, so a count from 100 to 1000 shows 775.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t);
    const double span = static_cast<double>(skid::Saturating::Subtract(m_target, m_increaseFrom));
    Show(m_increaseFrom + static_cast<int64_t>(span * eased));
}

void BankDisplay::OnUpdate() {
    if (m_increase) {
        CountUp();
        return;
    }
    if (!m_decrease) return;
    if (m_decreaseValueTarget < m_currentValue) {
        const int64_t difference = skid::Saturating::Subtract(m_currentValue, m_decreaseValueTarget);
        // The place is at most the difference, so the count cannot pass its target.
        Show(m_currentValue - LargestPlace(difference));
        return;
    }
    Show(m_decreaseValueTarget);
    m_decrease = false;
}

void BankDisplay::Show(int64_t amount) {
    m_currentValue = amount;
    if (skid::ui::Text* text = m_bankText.Get()) text->SetText(CoinUtils::Format(amount, true));
}

}  // namespace QNGameplay
