#include "screens/CoinWidget.h"

#include "platform/math/Saturating.h"
#include "progression/SimpleBank.h"

#include <algorithm>

namespace QNGameplay {

void CoinWidget::OnStart() {
    m_valueInterpSpeed = std::max(m_valueInterpSpeed, 1);
    m_onMoneyChanged =
        SimpleBank::MoneyValueChanged.Subscribe([this](int64_t money) { OnMoneyChanged(money); });
    SimpleBank* bank = SimpleBank::Instance();
    m_value = m_followValue = bank ? bank->Money() : 0;
    Show();
    m_started = true;
    StartCoroutine(CountTowardsValue());
}

void CoinWidget::OnEnable() {
    // Switching off stopped the count; it goes on from where it stood.
    if (m_started) StartCoroutine(CountTowardsValue());
}

void CoinWidget::OnMoneyChanged(int64_t money) {
    // A new target counts from the old one, so a second payment during a count does not skip
    // the first one's digits.
    if (money != m_value) m_followValue = m_value;
    m_value = money;
    Show();
}

void CoinWidget::Show() {
    if (skid::ui::Text* text = m_currentMoney.Get())
        text->SetText(m_currencyPrefix + std::to_string(m_followValue) + m_currencySuffix);
}

skid::Coroutine CoinWidget::CountTowardsValue() {
    while (true) {
        co_await skid::WaitRealSeconds{m_valueDelay};
        if (m_followValue == m_value) continue;
        const int64_t difference = skid::Saturating::Subtract(m_value, m_followValue);
        int64_t step = difference / m_valueInterpSpeed;
        if (step == 0) step = difference > 0 ? 1 : -1;
        m_followValue = skid::Saturating::Add(m_followValue, step);
        Show();
    }
}

}  // namespace QNGameplay
