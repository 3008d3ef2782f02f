// Replaces the global operator new and delete of the codec benchmark: outside CountAllocations they
// only pass through to malloc and free, so the timed loops pay one untaken branch per call.
#include "AllocationCounter.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The benchmarks run on one thread.
bool s_counting = false;
// Signed, because a block allocated before counting began may be released while it is on, which
// takes the balance below zero.
int64_t s_liveBytes = 0;
int64_t s_peakBytes = 0;
size_t s_allocations = 0;

void* Allocate(size_t size) {
    // malloc(0) may return null, which the next check would take for exhausted memory; asking for
    // one byte gives a zero-size new its own block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    if (s_counting) {
        s_liveBytes += static_cast<int64_t>(malloc_usable_size(block));
        s_peakBytes = std::max(s_peakBytes, s_liveBytes);
        ++s_allocations;
    }
    return block;
}

void Release(void* block) {
    if (!block) return;
    // Read before free, while the block still exists, and by the same measure as Allocate adds, so
    // a block made and released during the count cancels out.
    if (s_counting) s_liveBytes -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, size_t) noexcept {
    Release(block);
}

namespace skid::bench {

AllocationCounts CountAllocations(const std::function<std::function<void()>()>& work) {
    s_liveBytes = 0;
    s_peakBytes = 0;
    s_allocations = 0;
    s_counting = true;
    // The result must outlive the count: its release runs only after the counters are copied, so
    // what it frees still stands in keptBytes.
    const std::function<void()> release = work();
    s_counting = false;
    AllocationCounts counts;
    counts.peakBytes = static_cast<size_t>(std::max<int64_t>(s_peakBytes, 0));
    // Work that frees 100 bytes held from before and keeps 40 new ones ends at -60; the clamp
    // reports 0 instead of a huge unsigned number.
    counts.keptBytes = static_cast<size_t>(std::max<int64_t>(s_liveBytes, 0));
    counts.allocations = s_allocations;
    if (release) release();
    return counts;
}

void ReportAllocations(benchmark::State& state, const AllocationCounts& counts) {
    state.counters["peak_bytes"] = static_cast<double>(counts.peakBytes);
    state.counters["kept_bytes"] = static_cast<double>(counts.keptBytes);
    state.counters["allocations"] = static_cast<double>(counts.allocations);
}

}  // namespace skid::bench
