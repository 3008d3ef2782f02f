#pragma once

#include "platform/ui/Selectable.h"

#include <functional>
#include <vector>

namespace skid::ui {

// A push button: every press calls its listeners in the order they were added. A listener added
// or removed by a listener takes effect from the next press.
class Button final : public Selectable {
public:
    using Listener = std::function<void()>;

    void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t ListenerCount() const { return m_listeners.size(); }

protected:
    void OnPressed() override {
        const std::vector<Listener> snapshot = m_listeners;
        for (const Listener& listener : snapshot)
            if (listener) listener();
    }

private:
    std::vector<Listener> m_listeners;
};

}  // namespace skid::ui
