#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"

#include <cstdint>

namespace QNGameplay {

// The balance with the coin sign ("$12,345"). With decrease-over-time a spend counts down one digit
// place per frame, largest place first; a gain shows at once.
class BankDisplay final : public skid::Component {
public:
    // Editor values.
    void SetText(skid::ui::Text* bankText) { m_bankText = bankText; }
    void SetDecreaseOverTime(bool decrease) { m_decreaseOverTime = decrease; }

    // Shows the balance as it stands, ending any count.
    void SetState();
    int64_t GetCurrentValue() const { return m_currentValue; }
    bool IsDecreasing() const { return m_decrease; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void OnMoneyChanged(int64_t money);
    void Show(int64_t amount);

    skid::ObjectRef<skid::ui::Text> m_bankText;
    bool m_decreaseOverTime = false;
    int64_t m_currentValue = 0;
    int64_t m_decreaseValueTarget = 0;
    bool m_decrease = false;
    skid::Connection m_onMoneyChanged;
};

}  // namespace QNGameplay
