#pragma once

#include <algorithm>
#include <cstdint>

namespace skid {

// a + b held at the 32-bit limits instead of wrapping. Counters and levels read from saved data may
// hold any value, 2147483647 among them; one more race must not turn them negative.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace skid
