#pragma once

#include "platform/ui/Selectable.h"

#include <functional>
#include <vector>

namespace skid::ui {

// An on/off switch: a press flips it, and every change of state calls its listeners with the new
// state.
class Toggle final : public Selectable {
public:
    using Listener = std::function<void(bool isOn)>;

    bool IsOn() const { return m_isOn; }
    void SetIsOn(bool isOn) {
        if (isOn == m_isOn) return;
        m_isOn = isOn;
        const std::vector<Listener> snapshot = m_listeners;
        for (const Listener& listener : snapshot)
            if (listener) listener(m_isOn);
    }
    // For code that shows a stored state: no listener hears it.
    void SetIsOnWithoutNotify(bool isOn) { m_isOn = isOn; }

    void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_listeners.clear(); }

protected:
    void OnPressed() override { SetIsOn(!m_isOn); }

private:
    bool m_isOn = false;
    std::vector<Listener> m_listeners;
};

}  // namespace skid::ui
