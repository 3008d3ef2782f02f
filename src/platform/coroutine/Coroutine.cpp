/*
 * Connects coroutine frames to the CoroutineTask they run under. Nested frames share one task
 * pointer, handed down when a coroutine awaits another, and the wait objects use it to reach the
 * scheduler. Control goes inward through Coroutine::await_suspend and back outward through
 * FinalAwaiter, while a finished or failed sequence is reported by the task's finished flag.
 */
#include "platform/coroutine/Coroutine.h"

#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/log/Log.h"

#include <exception>

namespace skid {

void Coroutine::promise_type::unhandled_exception() {
    // A sequence that throws ends there; the frame loop goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("coroutine stopped by an exception: {}", e.what());
    } catch (...) {
        Log::Error("coroutine stopped by an unknown exception");
    }
    // Set before the frame reaches its final suspend, where FinalAwaiter reads it to tell a
    // failure from a normal end.
    if (task) task->finished = true;
}

std::coroutine_handle<> Coroutine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    promise_type& promise = finished.promise();
    CoroutineTask* task = promise.task;
    if (promise.continuation) {
        // A failed inner coroutine takes its outer ones down with it.
        if (task && task->finished) return std::noop_coroutine();
        // Returning the handle resumes the outer coroutine in place of this one, so a chain of
        // nested ends does not depend on the scheduler.
        return promise.continuation;
    }
    if (task) task->finished = true;
    return std::noop_coroutine();
}

// The child is still suspended at its start, so its task and continuation are in place before the
// returned handle runs its first line.
std::coroutine_handle<> Coroutine::await_suspend(Handle parent) noexcept {
    promise_type& child = m_handle.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    return m_handle;
}

namespace {
void Begin(Coroutine::Handle waiting, WaitKind kind, double seconds, std::function<bool()> condition = {}) {
    CoroutineTask* task = waiting.promise().task;
    // The task pointer is set only by starting a coroutine or by awaiting it from a started one;
    // without it there is nowhere to record the wait.
    if (!task || !task->scheduler) {
        Log::Error("a coroutine waited without being started; it will not be resumed");
        return;
    }
    task->scheduler->BeginWait(*task, waiting, kind, seconds, std::move(condition));
}
}  // namespace

void NextFrame::await_suspend(Coroutine::Handle waiting) const {
    Begin(waiting, WaitKind::NEXT_FRAME, 0.0);
}
void WaitSeconds::await_suspend(Coroutine::Handle waiting) const {
    Begin(waiting, WaitKind::SECONDS, seconds);
}
void WaitRealSeconds::await_suspend(Coroutine::Handle waiting) const {
    Begin(waiting, WaitKind::REAL_SECONDS, seconds);
}
void WaitUntil::await_suspend(Coroutine::Handle waiting) const {
    Begin(waiting, WaitKind::UNTIL, 0.0, condition);
}
void WaitFixedStep::await_suspend(Coroutine::Handle waiting) const {
    Begin(waiting, WaitKind::FIXED_STEP, 0.0);
}

}  // namespace skid
