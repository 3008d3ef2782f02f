/*
 * Keeps one process-wide list of named reset functions, filled by static initialisers and run in
 * order by ClearAll.
 */
#include "platform/engine/StaticResets.h"

#include <utility>

namespace skid {

namespace {
struct Entry {
    std::string name;
    StaticResets::Reset reset;
};

// Built on first use: registrations run during static initialisation, in any order.
std::vector<Entry>& Entries() {
    static std::vector<Entry> s_entries;
    return s_entries;
}
}  // namespace

bool StaticResets::Register(const char* name, Reset reset) {
    for (Entry& entry : Entries())
        if (entry.name == name) {
            // Replacing in place keeps the entry's position in the reset order. Names are compared
            // as text, so equal strings at different addresses still match.
            entry.reset = reset;
            return true;
        }
    Entries().push_back(Entry{name, reset});
    return true;
}

void StaticResets::ClearAll() {
    for (const Entry& entry : Entries())
        if (entry.reset) entry.reset();
}

std::vector<std::string> StaticResets::Names() {
    std::vector<std::string> names;
    for (const Entry& entry : Entries()) names.push_back(entry.name);
    return names;
}

}  // namespace skid
