#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/time/Time.h"

#include <memory>
#include <vector>

namespace skid {

enum class WaitKind { NONE, NEXT_FRAME, SECONDS, REAL_SECONDS, UNTIL, FIXED_STEP };

// One started sequence: the outermost coroutine and what its innermost frame waits for.
struct CoroutineTask {
    class CoroutineScheduler* scheduler = nullptr;
    uint64_t id = 0;
    const void* owner = nullptr;
    Coroutine root;
    Coroutine::Handle resumePoint;
    WaitKind wait = WaitKind::NONE;
    double until = 0.0;  // scaled or real seconds, by kind
    std::function<bool()> condition;
    int64_t waitFrame = 0;      // frame in which the wait began
    int64_t waitFixedStep = 0;  // fixed step count when the wait began
    bool running = false;
    bool finished = false;
    bool cancelled = false;
};

// Runs every started coroutine at the frame loop's coroutine steps, in start order. A coroutine is
// resumed at most once per step and never in the frame or fixed step in which its wait began.
class CoroutineScheduler {
public:
    explicit CoroutineScheduler(const TimeState& time) : m_time(time) {}
    ~CoroutineScheduler();
    CoroutineScheduler(const CoroutineScheduler&) = delete;
    CoroutineScheduler& operator=(const CoroutineScheduler&) = delete;

    // Runs the coroutine up to its first wait. `owner` names who stops it (StopAll).
    CoroutineHandle Start(const void* owner, Coroutine coroutine);
    void Stop(CoroutineHandle handle);
    void StopAll(const void* owner);
    void StopEverything();

    bool IsRunning(CoroutineHandle handle) const;
    size_t Count() const;

    void ResumeFrameWaits();
    void ResumeFixedStepWaits();

    // Called by the wait objects.
    void BeginWait(CoroutineTask& task, Coroutine::Handle resumePoint, WaitKind kind, double seconds,
                   std::function<bool()> condition);

private:
    void Resume(CoroutineTask& task);
    void Retire(CoroutineTask& task);
    void Compact();
    bool ReadyForFrame(const CoroutineTask& task) const;

    const TimeState& m_time;
    std::vector<std::unique_ptr<CoroutineTask>> m_tasks;
    uint64_t m_nextId = 1;
    int m_depth = 0;  // nested resumes in progress; compaction waits for the outermost
};

// Owns the coroutines of a plain object (not a component): they stop when the host is destroyed.
class RoutineHost {
public:
    explicit RoutineHost(CoroutineScheduler& scheduler) : m_scheduler(&scheduler) {}
    ~RoutineHost() { m_scheduler->StopAll(this); }
    RoutineHost(const RoutineHost&) = delete;
    RoutineHost& operator=(const RoutineHost&) = delete;

    CoroutineHandle Start(Coroutine coroutine) { return m_scheduler->Start(this, std::move(coroutine)); }
    void Stop(CoroutineHandle handle) { m_scheduler->Stop(handle); }
    void StopAll() { m_scheduler->StopAll(this); }

private:
    CoroutineScheduler* m_scheduler;
};

}  // namespace skid
