#pragma once

#include "track/TrackData.h"

namespace QNGameplay {

// Builds the race spline, surface, walls, obstacles, jumps and crates of a stored track. The track
// manager finds the scene component implementing it when it is established.
class ITrackBuilder {
public:
    virtual ~ITrackBuilder() = default;
    virtual void LoadTrack(const TrackData& track) = 0;
};

}  // namespace QNGameplay
