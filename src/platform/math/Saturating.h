#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace skid {

// 64-bit sums that hold at the end of the range instead of wrapping: a coin balance past the end
// must not turn negative, nor a price into a free upgrade.
class Saturating {
public:
    static constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    static constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

    static int64_t Add(int64_t a, int64_t b) {
        int64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? MAX : MIN;
        return sum;
    }
    static int64_t Subtract(int64_t a, int64_t b) {
        int64_t difference = 0;
        if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? MAX : MIN;
        return difference;
    }
    static int64_t Multiply(int64_t a, int64_t b) {
        int64_t product = 0;
        if (__builtin_mul_overflow(a, b, &product)) return (a < 0) == (b < 0) ? MAX : MIN;
        return product;
    }
    // Towards zero, like a cast, but a value past the range holds at its end and one that is not a
    // number counts as 0.
    static int64_t Truncate(double value) {
        if (std::isnan(value)) return 0;
        // 2^63 as a double: the first value past the int64 range.
        constexpr double LIMIT = 9223372036854775808.0;
        if (value >= LIMIT) return MAX;
        if (value < -LIMIT) return MIN;
        return static_cast<int64_t>(value);
    }
    // To the nearest whole number, halves to the even neighbour (2.5 to 2, 3.5 to 4).
    static int64_t RoundHalfToEven(double value) {
        if (std::isnan(value)) return 0;
        const double whole = std::floor(value);
        const double fraction = value - whole;
        double rounded = whole;
        if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) rounded = whole + 1.0;
        return Truncate(rounded);
    }
    static int32_t ToInt32(int64_t value) {
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    }
};

}  // namespace skid
