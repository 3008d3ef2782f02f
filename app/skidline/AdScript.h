#pragma once

#include "platform/adnetwork/SimulatedAdSdk.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skidline {

// A script for the simulated ad network (--ad-script), as JSON:
//   {"fill": 0.9, "latency": 1.0, "faults": {"1": "show_fails", "3": "early_close"},
//    "caps": {"before_results": 2}, "consent_fails": false}
// Every member may be left out. Faults are keyed by show number from 1 (interstitials and videos
// counted together); their names are SimulatedAdSdk's. None, with `problem` set, for a text that
// is not such a script.
std::optional<skid::SimulatedAdSdk::Script> ParseAdScript(std::string_view text, std::string& problem);
std::optional<skid::SimulatedAdSdk::Script> ReadAdScript(const std::filesystem::path& file,
                                                         std::string& problem);

}  // namespace skidline
