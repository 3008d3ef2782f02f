#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>

namespace skid::bench {

// Heap use of one piece of work, from a count of the program's own operator new and delete (the
// blocks' usable sizes, so the allocator's rounding is in).
struct AllocationCounts {
    size_t peakBytes = 0;  // the most held at once while the work ran, over what was held before
    size_t keptBytes = 0;  // still held when it returned: what its result keeps
    size_t allocations = 0;
};

// Runs work, which returns what frees its result; counts only while work runs. Not for timed loops.
AllocationCounts CountAllocations(const std::function<std::function<void()>()>& work);

// As counters of the benchmark: peak_bytes, kept_bytes, allocations.
void ReportAllocations(benchmark::State& state, const AllocationCounts& counts);

}  // namespace skid::bench
