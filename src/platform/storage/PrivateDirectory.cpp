/*
 * Walks a path from its root down and makes each missing directory with owner-only access; a
 * second function also narrows the mode of the final directory. MakeDirectoryOwnerOnly runs
 * EnsurePrivateDirectory first, so its mode check looks at a path that was just found or made.
 * Failing to create returns false, while failing to narrow only warns and still returns true.
 */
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
        // For "/home/a" this grows through "/", "/home" and "/home/a". mkdir makes one level at a
        // time, so a parent has to exist before its child is tried.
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

bool MakeDirectoryOwnerOnly(const std::filesystem::path& directory) {
    if (!EnsurePrivateDirectory(directory)) return false;
    struct stat status {};
    // lstat: a link planted in the directory's place is not followed to narrow its target.
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return true;
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so 02700 also differs
    // from 0700 and goes on to chmod.
    const mode_t mode = status.st_mode & 07777;
    if (mode == OWNER_ONLY_DIRECTORY) return true;
    if (chmod(directory.c_str(), OWNER_ONLY_DIRECTORY) != 0) {
        Log::Warn("Storage: cannot narrow directory {} (mode {:o}) to 0700: {}", directory.string(), mode,
                  std::strerror(errno));
        return true;
    }
    Log::Info("Storage: narrowed directory {} from mode {:o} to 0700", directory.string(), mode);
    return true;
}

}  // namespace skid
