#pragma once

#include "platform/engine/StaticResets.h"

#include <cstdint>
#include <span>
#include <string>

namespace QNGameplay {

// The opponents' names, handed out in list order across every race of a run and starting again at
// the first name at each launch (each engine start resets them).
class RandomAINameManager {
public:
    static constexpr size_t NAME_COUNT = 255;
    static constexpr size_t RESTRICTED_NAME_COUNT = 170;

    // The name at the current index of the full list; the index then moves on, wrapping at the end.
    static std::string GetRandomName();
    // Shuffles both lists with the engine's generator, seeded first when `newSeed` is positive.
    static void ShuffleList(int32_t newSeed);

    // The full list, with names in Latin, Chinese, Japanese and Korean script.
    static std::span<const std::string> NameList();
    // The full list without the names in other scripts than Latin and without three nicknames.
    static std::span<const std::string> RestrictedNameList();

    // Back to the launch state: lists in their original order, index 0.
    static void Reset();
    static inline const bool s_resetRegistered = skid::StaticResets::Register("RandomAINameManager", &Reset);
};

}  // namespace QNGameplay
