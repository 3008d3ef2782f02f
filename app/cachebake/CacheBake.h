#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace QNServer {
class ServerObjectFactory;
}

namespace skid::tools {

// The server cache the game ships: the settings document and the catalogue one environment of the
// back-end's seed file serves, as the records the game's registry knows (entries of other types are
// left out, named on the log), in the cache file's container. The same seed and documents always
// give the same bytes: nothing of the machine, the clock or a file's time goes in.
class CacheBake {
public:
    static constexpr const char* DEFAULT_ENVIRONMENT = "live";
    static constexpr const char* OUTPUT_ASSET = "cache/pelto_cache_serialized.bytes";

    // The file's bytes, or none (error says why) when the seed or its settings document cannot be
    // read or the cache cannot be written.
    static std::optional<std::string> Bake(const std::filesystem::path& seedFile,
                                           const std::string& environment,
                                           const QNServer::ServerObjectFactory& factory, std::string& error);
};

}  // namespace skid::tools
