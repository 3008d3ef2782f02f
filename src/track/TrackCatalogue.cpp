/*
 * Finds the track files in the assets folder, sorts their names and turns each into a TrackData,
 * so that a bad file costs only itself and an unreadable folder gives an empty catalogue.
 */
#include "track/TrackCatalogue.h"

#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace QNGameplay {

std::vector<std::string> TrackCatalogue::ListTrackFiles(const skid::Files& files) {
    const std::filesystem::path folder = files.AssetsDirectory() / TRACKS_FOLDER;
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        skid::Log::Error("track catalogue: cannot list {}: {}", folder.string(), error.message());
        return names;
    }
    for (const auto& entry : it) {
        const std::filesystem::path& path = entry.path();
        // The extension is tested first, so the file type is asked only for matching names; a
        // failed query counts as not a regular file.
        if (path.extension() == TRACK_FILE_EXTENSION && entry.is_regular_file(error))
            names.push_back(path.filename().string());
    }
    // A directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TrackData> TrackCatalogue::Load(const skid::Files& files) {
    std::vector<TrackData> tracks;
    for (const std::string& name : ListTrackFiles(files)) {
        const std::string relativePath = std::string(TRACKS_FOLDER) + "/" + name;
        auto text = files.ReadAsset(relativePath);
        if (!text) {
            skid::Log::Error("track {}: cannot be read; left out of the catalogue", relativePath);
            continue;
        }
        // FromJson logs its own fault, so nothing is logged here.
        if (auto track = TrackData::FromJson(*text, relativePath)) tracks.push_back(std::move(*track));
    }
    return tracks;
}

}  // namespace QNGameplay
