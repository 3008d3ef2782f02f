#include "screens/OfflineEarningsPopUp.h"

#include "platform/math/Saturating.h"
#include "progression/CoinUtils.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"

#include <algorithm>

namespace QNGameplay {

void OfflineEarningsPopUp::OnCreate() {
    s_isShowing = true;
}

void OfflineEarningsPopUp::Configure(int32_t time, float earningsPerMinute,
                                     std::shared_ptr<const QNSettings::VideoRewardButtonSettings>) {
    const int64_t perMinute = skid::Saturating::RoundHalfToEven(earningsPerMinute);
    const int64_t minutes = std::max(time, 0) / 60;
    // A negative rate from the settings pays nothing rather than taking coins.
    m_amount =
        skid::Saturating::ToInt32(std::max<int64_t>(skid::Saturating::Multiply(perMinute, minutes), 0));
    if (skid::ui::Text* text = m_amountUI.Get())
        text->SetText(m_symbol + CoinUtils::FormatPattern(m_amount, m_earnedAmountFormat));
    s_isShowing = true;
}

void OfflineEarningsPopUp::OnContinueButtonPressed() {
    // A second tap during the outro must not pay the same time away twice.
    if (m_paid || IsClosing()) return;
    m_paid = true;
    OfflineEarningsClock::ResetOfflineTime();
    if (SimpleBank* bank = SimpleBank::Instance()) bank->AddMoney(m_amount);
    Close();
    s_isShowing = false;
}

void OfflineEarningsPopUp::OnDestroy() {
    s_isShowing = false;
    PopUpBase::OnDestroy();
}

OfflineEarningsPopUp::~OfflineEarningsPopUp() {
    // A copy that never became active gets no OnDestroy.
    s_isShowing = false;
}

}  // namespace QNGameplay
