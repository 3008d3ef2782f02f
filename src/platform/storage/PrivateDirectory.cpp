#include "platform/storage/PrivateDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/log/Log.h"

namespace skid {

namespace {
constexpr mode_t OWNER_ONLY_DIRECTORY = 0700;
}

bool EnsurePrivateDirectory(const std::filesystem::path& directory) {
    if (directory.empty()) {
        Log::Error("Storage: no directory given");
        return false;
    }
    std::filesystem::path partial;
    for (const auto& part : directory) {
        partial /= part;
        if (part.empty()) continue;  // the trailing "" of "a/b/"
        struct stat status {};
        if (stat(partial.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) continue;
            Log::Error("Storage: cannot use directory {}: {} is not a directory", directory.string(),
                       partial.string());
            return false;
        }
        // EEXIST: another process made it between the check and here.
        if (mkdir(partial.c_str(), OWNER_ONLY_DIRECTORY) != 0 && errno != EEXIST) {
            Log::Error("Storage: cannot create directory {}: {}", partial.string(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace skid
