#pragma once

#include <string>
#include <vector>

namespace skid {

// State held in statics (event hubs, caches, counters) outlives an engine. Each class that holds
// some registers one reset under its own name, usually from a static member:
//   static inline const bool s_resetRegistered = skid::StaticResets::Register("Ranking", &Clear);
// and every engine that starts with no other engine running calls ClearAll(), so each session and
// each test begins from the launch state.
class StaticResets {
public:
    using Reset = void (*)();

    // Adds `reset` under `name` (a second registration of one name replaces the first). Returns
    // true, to initialise a static with.
    static bool Register(const char* name, Reset reset);
    // Runs every registered reset, in the order they were registered.
    static void ClearAll();
    // The names registered so far.
    static std::vector<std::string> Names();
};

}  // namespace skid
