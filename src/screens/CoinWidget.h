#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/Text.h"

#include <cstdint>
#include <string>

namespace QNGameplay {

// A coin count that runs up or down to a new balance in shrinking steps.
class CoinWidget final : public skid::Component {
public:
    static constexpr int32_t DEFAULT_INTERP_SPEED = 4;
    static constexpr float DEFAULT_VALUE_DELAY = 0.03f;  // real seconds between steps

    // Editor values.
    void SetText(skid::ui::Text* currentMoney) { m_currentMoney = currentMoney; }
    void SetCurrency(std::string prefix, std::string suffix) {
        m_currencyPrefix = std::move(prefix);
        m_currencySuffix = std::move(suffix);
    }
    // Each step covers this fraction (1/speed) of what is left; at least 1.
    void SetValueInterpSpeed(int32_t speed) { m_valueInterpSpeed = speed; }
    void SetValueDelay(float seconds) { m_valueDelay = seconds; }

    int64_t GetShownValue() const { return m_followValue; }
    int64_t GetTargetValue() const { return m_value; }

    void OnStart() override;
    void OnEnable() override;

private:
    void OnMoneyChanged(int64_t money);
    void Show();
    skid::Coroutine CountTowardsValue();

    skid::ObjectRef<skid::ui::Text> m_currentMoney;
    std::string m_currencyPrefix;
    std::string m_currencySuffix;
    int32_t m_valueInterpSpeed = DEFAULT_INTERP_SPEED;
    float m_valueDelay = DEFAULT_VALUE_DELAY;
    int64_t m_value = 0;
    int64_t m_followValue = 0;
    bool m_started = false;
    skid::Connection m_onMoneyChanged;
};

}  // namespace QNGameplay
