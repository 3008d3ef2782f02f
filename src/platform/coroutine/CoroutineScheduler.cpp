/*
 * Keeps the started coroutines as tasks and resumes those whose wait is over. Start and the two
 * step methods lead to Resume, which runs a coroutine until it calls BeginWait through a wait
 * object or ends, and then retires it if nothing is left to wait for. Retiring destroys the frames
 * at once but leaves the task in the list; Compact removes it after the outermost step, so loops
 * over the list keep their indices.
 */
#include "platform/coroutine/CoroutineScheduler.h"

#include <algorithm>
#include <cmath>

namespace skid {

namespace {
// Sums of frame lengths drift by a few ulps; a wait of 2.9 s at 60 frames a second must end on
// frame 174, not 175.
constexpr double TIME_TOLERANCE = 1e-6;
}  // namespace

CoroutineScheduler::~CoroutineScheduler() {
    StopEverything();
}

CoroutineHandle CoroutineScheduler::Start(const void* owner, Coroutine coroutine) {
    // An empty or already completed coroutine gets the default handle, which names no task.
    if (!coroutine.Valid() || coroutine.Done()) return {};
    auto task = std::make_unique<CoroutineTask>();
    task->scheduler = this;
    task->id = m_nextId++;
    task->owner = owner;
    task->root = std::move(coroutine);
    // Must be set before the first resume, because the first wait looks up the scheduler through
    // it.
    task->root.GetHandle().promise().task = task.get();
    task->resumePoint = task->root.GetHandle();
    // The reference stays good when m_tasks grows, since the vector moves only the owning pointers
    // and not the tasks.
    CoroutineTask& started = *task;
    m_tasks.push_back(std::move(task));
    CoroutineHandle handle{started.id};
    Resume(started);
    return handle;
}

void CoroutineScheduler::Resume(CoroutineTask& task) {
    ++m_depth;
    task.running = true;
    // Cleared first so that a kind found after the resume was set by a wait begun during it. If it
    // is still NONE, nothing would ever wake the sequence, and it is retired.
    task.wait = WaitKind::NONE;
    task.resumePoint.resume();
    task.running = false;
    --m_depth;
    if (task.finished || task.cancelled || task.wait == WaitKind::NONE) Retire(task);
}

// Marks the task finished before destroying anything, so a destructor that stops the same owner or
// handle skips this task instead of retiring it twice.
void CoroutineScheduler::Retire(CoroutineTask& task) {
    task.finished = true;
    task.wait = WaitKind::NONE;
    task.condition = nullptr;
    // Destroying the frames runs the destructors of their locals, which may start or stop others.
    Coroutine frames = std::move(task.root);
    frames.Reset();
}

void CoroutineScheduler::Stop(CoroutineHandle handle) {
    if (!handle.Valid()) return;
    for (auto& task : m_tasks) {
        if (task->id != handle.id || task->finished) continue;
        if (task->running)
            task->cancelled = true;  // retired when its resume returns
        else
            Retire(*task);
        return;
    }
}

// Indexes the list and reads its size anew on each pass, because a destructor run by Retire may
// start a coroutine and make the vector reallocate.
void CoroutineScheduler::StopAll(const void* owner) {
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        CoroutineTask& task = *m_tasks[i];
        if (task.owner != owner || task.finished) continue;
        if (task.running)
            task.cancelled = true;
        else
            Retire(task);
    }
}

void CoroutineScheduler::StopEverything() {
    for (size_t i = 0; i < m_tasks.size(); ++i)
        if (!m_tasks[i]->finished) Retire(*m_tasks[i]);
    m_tasks.clear();
}

// A cancelled task counts as stopped at once, even while its body is still running to its next
// wait.
bool CoroutineScheduler::IsRunning(CoroutineHandle handle) const {
    for (const auto& task : m_tasks)
        if (task->id == handle.id) return !task->finished && !task->cancelled;
    return false;
}

size_t CoroutineScheduler::Count() const {
    return std::count_if(m_tasks.begin(), m_tasks.end(),
                         [](const auto& task) { return !task->finished && !task->cancelled; });
}

void CoroutineScheduler::BeginWait(CoroutineTask& task, Coroutine::Handle resumePoint, WaitKind kind,
                                   double seconds, std::function<bool()> condition) {
    // NaN would fail every later comparison and infinity would never be reached; as zero, such a
    // wait ends on the next frame.
    if (!std::isfinite(seconds)) seconds = 0.0;
    task.resumePoint = resumePoint;
    task.wait = kind;
    // The current counts are stored for every kind of wait; the step methods compare them so that
    // a wait cannot end in the frame or fixed step that began it.
    task.waitFrame = m_time.frameCount;
    task.waitFixedStep = m_time.fixedStepCount;
    task.condition = std::move(condition);
    if (kind == WaitKind::SECONDS)
        task.until = m_time.time + seconds;
    else if (kind == WaitKind::REAL_SECONDS)
        task.until = m_time.unscaledTime + seconds;
}

bool CoroutineScheduler::ReadyForFrame(const CoroutineTask& task) const {
    // A zero-second wait begun in frame 10 has already reached its time, but this holds it until
    // frame 11.
    if (task.waitFrame >= m_time.frameCount) return false;
    switch (task.wait) {
        case WaitKind::NEXT_FRAME:
            return true;
        case WaitKind::SECONDS:
            return m_time.time + TIME_TOLERANCE >= task.until;
        case WaitKind::REAL_SECONDS:
            return m_time.unscaledTime + TIME_TOLERANCE >= task.until;
        case WaitKind::UNTIL:
            // The condition is called here once per frame step, and not at all in the frame in
            // which the wait began.
            return task.condition && task.condition();
        default:
            return false;
    }
}

void CoroutineScheduler::ResumeFrameWaits() {
    ++m_depth;
    // The count is taken before the loop, so sequences started by a resumed one are not visited in
    // this step; they have already run to their first wait.
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        CoroutineTask& task = *m_tasks[i];
        if (task.finished || task.running || task.cancelled) continue;
        if (ReadyForFrame(task)) Resume(task);
    }
    --m_depth;
    Compact();
}

void CoroutineScheduler::ResumeFixedStepWaits() {
    // Holding the depth up keeps a nested step from compacting the list while this loop is
    // indexing it.
    ++m_depth;
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        CoroutineTask& task = *m_tasks[i];
        if (task.finished || task.running || task.cancelled) continue;
        if (task.wait == WaitKind::FIXED_STEP && task.waitFixedStep < m_time.fixedStepCount) Resume(task);
    }
    --m_depth;
    Compact();
}

void CoroutineScheduler::Compact() {
    // Inside a resume or an outer step, callers still hold references and indices into the list,
    // so removal is left to a later call at depth zero.
    if (m_depth > 0) return;
    std::erase_if(m_tasks, [](const auto& task) { return task->finished && !task->running; });
}

}  // namespace skid
