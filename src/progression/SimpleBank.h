#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"

#include <cstdint>

namespace QNGameplay {

// The player's coins, kept on this device. Every change is saved to the disk at once, so a payment
// or a purchase survives the process being killed straight after, and announced to every display.
class SimpleBank final : public skid::MonoSingleton<SimpleBank> {
public:
    static constexpr const char* SIMPLE_BANK_MONEY_KEY =
        "simple_bank_money";  // bucket "BUCKET_GAMEPLAYSUBMODULE"
    static constexpr const char* HELD_REWARD_KEY =
        "simple_bank_held_reward";  // bucket "BUCKET_GAMEPLAYSUBMODULE"

    // The new balance, after every change (and after adding 0, which refreshes every display).
    static inline skid::Event<int64_t> MoneyValueChanged;
    static void ClearMoneyValueChanged() { MoneyValueChanged.Clear(); }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("SimpleBank", &ClearMoneyValueChanged);

    // Loads the balance and pays a race reward that the last run held and never paid (the game
    // was quit or killed on the results screen).
    void Init() override;

    int64_t Money() const { return m_money; }
    // Sums past the 64-bit range hold at its end.
    void AddMoney(int64_t money);
    // Takes the cost when the balance covers it. A negative cost is refused: a purchase never pays
    // the player.
    bool Purchase(int64_t cost);
    bool CanAfford(int64_t cost) const { return m_money >= cost; }
    void OverrideMoney(int64_t money);
    // A race reward shown on the results, kept in the saved data until it is paid, so a quit or a
    // kill before Collect does not lose it. Saved at once, with whatever else is waiting.
    void HoldReward(int64_t reward);
    int64_t HeldReward() const;
    // Collect: adds `money` and lets go of the held reward in the same save, so a reward is paid
    // once, here or at the next start, never both.
    void PayReward(int64_t money);

private:
    void SaveAndNotify();

    int64_t m_money = 0;
};

}  // namespace QNGameplay
