#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The track's furniture: a spline node, the three obstacles (and a crate's burst), the jump ramp and
// the finishing line.
class TrackTemplates {
public:
    static constexpr const char* SPLINE_NODE = "TrackNode";
    static constexpr const char* BARREL = "Barrel";
    static constexpr const char* CONE = "Cone";
    static constexpr const char* CRATE = "Crate";
    static constexpr const char* CRATE_BURST = "Effects/CrateBurst";
    static constexpr const char* JUMP = "Jump";
    static constexpr const char* FINISHING_LINE = "FinishingLine";

    static void Register(skid::Resources& resources);
};

}  // namespace QNScenes
