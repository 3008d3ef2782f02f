#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace skid {

struct CoroutineTask;

// A timed sequence written as a C++20 coroutine:
//
//     Coroutine Banner() {
//         co_await WaitRealSeconds{0.1f};
//         ...
//     }
//
// It does nothing until started (Component::StartCoroutine or a RoutineHost), then runs
// synchronously up to its first wait. A coroutine may co_await another Coroutine: the inner one
// runs at once and the outer one goes on when it has finished.
class Coroutine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        CoroutineTask* task = nullptr;         // the started sequence this frame belongs to
        std::coroutine_handle<> continuation;  // the coroutine awaiting this one, if any
        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Coroutine() = default;
    explicit Coroutine(Handle handle) : m_handle(handle) {}
    Coroutine(Coroutine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.done(); }
    Handle GetHandle() const { return m_handle; }
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }

    // Awaiting a nested coroutine.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

// Waits until the next frame's coroutine step (after the per-frame update).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Waits for scaled seconds: slow motion stretches it and a frozen game (time scale 0) holds it.
// Zero or negative waits last until the next frame.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Waits for real seconds, unaffected by the time scale.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Goes on at once when the condition already holds, else checks it once per frame.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Coroutine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Waits for the next fixed step (after its physics step).
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Coroutine::Handle waiting) const;
    void await_resume() const noexcept {}
};

// Identifies one started coroutine; a default handle names none.
struct CoroutineHandle {
    uint64_t id = 0;
    bool Valid() const { return id != 0; }
    friend bool operator==(CoroutineHandle a, CoroutineHandle b) { return a.id == b.id; }
};

}  // namespace skid
