#pragma once

#include <cstdint>

namespace skid {

// One seedable generator with a fixed algorithm (xoshiro128**, seeded through splitmix64), so a
// seed gives the same numbers on every machine and compiler. Not for secrets: identifiers that must
// be unpredictable come from the secure source instead.
class Random {
public:
    explicit Random(uint64_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint64_t seed);

    uint32_t NextUInt();

    // A float in [0, 1], both ends included.
    float Value();

    // A float in [min, max], both ends included (the bounds may come in either order).
    float Range(float min, float max);

    // An int in [min, max): max itself never comes up; an empty range gives min.
    int Range(int min, int max);

private:
    uint32_t m_state[4];
};

}  // namespace skid
