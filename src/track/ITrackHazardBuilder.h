#pragma once

#include "track/TrackData.h"

namespace skid {
class GameObject;
}

namespace QNGameplay {

// What stands on a track and what its walls do: the track builder lays out the road and walls and
// reaches the hazards through this, which the race scene's hazard builder implements.
class ITrackHazardBuilder {
public:
    virtual ~ITrackHazardBuilder() = default;
    // Removes the jumps, obstacles and enemy spawners placed for the track before.
    virtual void ClearHazards() = 0;
    // Places the record's jumps, obstacles and enemy spawners along the curve just built for it.
    virtual void PlaceHazards(const TrackData& track) = 0;
    // Gives an invisible wall collider what a car touching it feels.
    virtual void AddWallBehaviour(skid::GameObject& wall) = 0;
};

}  // namespace QNGameplay
