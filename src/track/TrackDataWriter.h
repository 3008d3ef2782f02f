#pragma once

#include "track/TrackData.h"

#include <string>

namespace QNGameplay {

// Writes a track record as the text TrackData::FromJson reads: one key per line and one point per
// line, so a regenerated catalogue reads well in a diff. Coordinates are rounded to the millimetre;
// relative positions keep every digit a float holds.
class TrackDataWriter {
public:
    static std::string ToJson(const TrackData& track);
};

}  // namespace QNGameplay
