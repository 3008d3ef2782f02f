#pragma once

#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace skid::ui {

// A coloured picture; a filled image shows only the fraction GetFillAmount() of itself, grown by
// its fill method (progress bars, timers).
class Image final : public Graphic {
public:
    enum class Type { SIMPLE, FILLED };
    enum class FillMethod { HORIZONTAL, VERTICAL, RADIAL_360 };

    const std::string& GetSprite() const { return m_sprite; }
    void SetSprite(std::string sprite) { m_sprite = std::move(sprite); }
    Type GetType() const { return m_type; }
    void SetType(Type type) { m_type = type; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method) { m_fillMethod = method; }
    float GetFillAmount() const { return m_fillAmount; }
    // Clamped to [0, 1]; a value that is not a number shows nothing.
    void SetFillAmount(float amount) {
        m_fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    }

private:
    std::string m_sprite;
    Type m_type = Type::SIMPLE;
    FillMethod m_fillMethod = FillMethod::HORIZONTAL;
    float m_fillAmount = 1.0f;
};

}  // namespace skid::ui
