#pragma once

#include "track/TrackData.h"

#include <string>
#include <vector>

namespace skid {
class Files;
}

namespace QNGameplay {

// The stored tracks of the build: every "*.json" file of the assets' "tracks" folder.
class TrackCatalogue {
public:
    static constexpr const char* TRACKS_FOLDER = "tracks";
    static constexpr const char* TRACK_FILE_EXTENSION = ".json";

    // The valid tracks, in file-name order so the catalogue is the same on every device. A file that
    // cannot be read or is not a valid track is left out (logged, naming the file).
    static std::vector<TrackData> Load(const skid::Files& files);

    // The track file names of the folder, sorted; empty (logged) when it cannot be listed.
    static std::vector<std::string> ListTrackFiles(const skid::Files& files);
};

}  // namespace QNGameplay
