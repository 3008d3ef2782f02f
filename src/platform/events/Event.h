#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace skid {

namespace detail {
struct EventSlotBase {
    bool alive = true;
};
struct EventListBase {
    virtual ~EventListBase() = default;
    virtual void Remove(EventSlotBase* slot) = 0;
};
}  // namespace detail

// Unsubscribes its callback when destroyed, so an object that owns its connections is never
// called after it is gone. Move-only; an empty connection does nothing.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventListBase> list, std::shared_ptr<detail::EventSlotBase> slot)
        : m_list(std::move(list)), m_slot(std::move(slot)) {}
    Connection(Connection&& other) noexcept = default;
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_list = std::move(other.m_list);
            m_slot = std::move(other.m_slot);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (!m_slot) return;
        m_slot->alive = false;
        if (auto list = m_list.lock()) list->Remove(m_slot.get());
        m_slot.reset();
        m_list.reset();
    }
    bool IsConnected() const { return m_slot && m_slot->alive; }

private:
    std::weak_ptr<detail::EventListBase> m_list;
    std::shared_ptr<detail::EventSlotBase> m_slot;
};

// An ordered list of callbacks. Raising calls a snapshot of the list: a callback subscribed during
// a raise is not called by it, one unsubscribed during a raise is not called again. The same
// callback subscribed twice is called twice. Main thread only.
template <typename... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    Event() : m_list(std::make_shared<List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { Clear(); }

    [[nodiscard]] Connection Subscribe(Callback callback) {
        auto slot = std::make_shared<Slot>();
        slot->callback = std::move(callback);
        m_list->slots.push_back(slot);
        return Connection(m_list, slot);
    }

    void Raise(Args... args) const {
        if (m_list->slots.empty()) return;
        auto snapshot = m_list->slots;
        for (const auto& slot : snapshot)
            if (slot->alive) slot->callback(args...);
    }

    // Drops every subscriber (static hubs are cleared this way between tests).
    void Clear() {
        for (auto& slot : m_list->slots) slot->alive = false;
        m_list->slots.clear();
    }

    size_t SubscriberCount() const { return m_list->slots.size(); }

private:
    struct Slot : detail::EventSlotBase {
        Callback callback;
    };
    struct List : detail::EventListBase {
        std::vector<std::shared_ptr<Slot>> slots;
        void Remove(detail::EventSlotBase* slot) override {
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                if (it->get() == slot) {
                    slots.erase(it);
                    return;
                }
            }
        }
    };
    std::shared_ptr<List> m_list;
};

}  // namespace skid
