#include "screens/BankDisplay.h"

#include "progression/CoinArithmetic.h"
#include "progression/CoinUtils.h"
#include "progression/SimpleBank.h"

namespace QNGameplay {
namespace {

// The largest power of ten not above `difference` (at least 1).
int64_t LargestPlace(int64_t difference) {
    int64_t place = 1;
    while (place <= difference / 10) place *= 10;
    return place;
}

}  // namespace

void BankDisplay::OnCreate() {
    m_onMoneyChanged =
        SimpleBank::MoneyValueChanged.Subscribe([this](int64_t money) { OnMoneyChanged(money); });
}

void BankDisplay::OnStart() {
    SetState();
}

void BankDisplay::SetState() {
    SimpleBank* bank = SimpleBank::Instance();
    m_decrease = false;
    Show(bank ? bank->Money() : 0);
}

void BankDisplay::OnMoneyChanged(int64_t money) {
    if (!m_decreaseOverTime) {
        Show(money);
        return;
    }
    m_decrease = money < m_currentValue;
    if (!m_decrease) Show(money);
    m_decreaseValueTarget = money;
}

void BankDisplay::OnUpdate() {
    if (!m_decrease) return;
    if (m_decreaseValueTarget < m_currentValue) {
        const int64_t difference = CoinArithmetic::Subtract(m_currentValue, m_decreaseValueTarget);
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
