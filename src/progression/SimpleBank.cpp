#include "progression/SimpleBank.h"

#include "core/Tessam.h"
#include "platform/log/Log.h"
#include "platform/math/Saturating.h"

#include <algorithm>

namespace QNGameplay {

void SimpleBank::Init() {
    m_money = QNCore::Tessam::GetLong(SIMPLE_BANK_MONEY_KEY, 0);
    if (m_money < 0) {
        // No payment or purchase leaves a balance below 0: a negative one was written by hand.
        skid::Log::Warn("bank: \"{}\" holds {}, below 0; reading 0", SIMPLE_BANK_MONEY_KEY, m_money);
        m_money = 0;
    }
    if (const int64_t held = HeldReward(); held > 0) {
        skid::Log::Info("bank: the last run's uncollected race reward of {} is paid", held);
        PayReward(held);
        return;
    }
    MoneyValueChanged.Raise(m_money);
}

void SimpleBank::AddMoney(int64_t money) {
    m_money = skid::Saturating::Add(m_money, money);
    SaveAndNotify();
}

bool SimpleBank::Purchase(int64_t cost) {
    if (cost < 0) {
        skid::Log::Warn("bank: a purchase of {} coins is refused; costs are never negative", cost);
        return false;
    }
    if (m_money < cost) return false;
    m_money -= cost;
    SaveAndNotify();
    return true;
}

void SimpleBank::OverrideMoney(int64_t money) {
    m_money = money;
    SaveAndNotify();
}

void SimpleBank::HoldReward(int64_t reward) {
    QNCore::Tessam::SetLong(HELD_REWARD_KEY, std::max<int64_t>(reward, 0));
    if (!QNCore::Tessam::Save()) skid::Log::Debug("bank: the held reward {} did not reach the disk", reward);
}

int64_t SimpleBank::HeldReward() const {
    return QNCore::Tessam::GetLong(HELD_REWARD_KEY, 0);
}

void SimpleBank::PayReward(int64_t money) {
    QNCore::Tessam::SetLong(HELD_REWARD_KEY, 0);
    AddMoney(money);
}

void SimpleBank::SaveAndNotify() {
    QNCore::Tessam::SetLong(SIMPLE_BANK_MONEY_KEY, m_money);
    // Only the changed bucket is written, so saving on every change stays cheap. A failed save is
    // the store's to report (once); the balance plays on from memory and the next save retries.
    if (!QNCore::Tessam::Save()) skid::Log::Debug("bank: the balance {} did not reach the disk", m_money);
    MoneyValueChanged.Raise(m_money);
}

}  // namespace QNGameplay
