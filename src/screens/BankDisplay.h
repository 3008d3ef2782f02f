#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"

#include <cstdint>

namespace QNGameplay {

// The balance with the coin sign ("$12,345"). With decrease-over-time a spend counts down one digit
// place per frame, largest place first; a gain shows at once, or, with a count-up time, counts up
// to the new amount over that many real seconds, quickly at first and easing into it.
//
// A display that does not follow the bank shows the amount it is given instead (a race's reward on
// the results), with the same counting.
class BankDisplay final : public skid::Component {
public:
    // Editor values.
    void SetText(skid::ui::Text* bankText) { m_bankText = bankText; }
    void SetDecreaseOverTime(bool decrease) { m_decreaseOverTime = decrease; }
    // 0 (the default): a gain shows at once.
    void SetCountUpTime(float seconds) { m_countUpTime = seconds > 0.0f ? seconds : 0.0f; }
    void SetFollowsBank(bool follows) { m_followsBank = follows; }

    // Shows the balance as it stands (the amount given, when not following the bank), ending any count.
    void SetState();
    // The amount a display that does not follow the bank shows, counted to as a balance change is.
    void ShowAmount(int64_t amount);
    int64_t GetCurrentValue() const { return m_currentValue; }
    // What shows once any count has ended.
    int64_t GetTargetValue() const { return m_increase || m_decrease ? m_target : m_currentValue; }
    bool IsDecreasing() const { return m_decrease; }
    bool IsIncreasing() const { return m_increase; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void OnMoneyChanged(int64_t money);
    void Show(int64_t amount);
    void CountUp();

    skid::ObjectRef<skid::ui::Text> m_bankText;
    bool m_decreaseOverTime = false;
    float m_countUpTime = 0.0f;
    bool m_followsBank = true;
    bool m_increase = false;
    int64_t m_increaseFrom = 0;
    int64_t m_target = 0;         // the amount shown when no count runs
    float m_increaseTime = 0.0f;  // real seconds into the count up
    int64_t m_currentValue = 0;
    int64_t m_decreaseValueTarget = 0;
    bool m_decrease = false;
    skid::Connection m_onMoneyChanged;
};

}  // namespace QNGameplay
