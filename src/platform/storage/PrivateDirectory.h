#pragma once

#include <filesystem>

namespace skid {

// Makes the directory and any missing parents with mode 0700, as the data directory holds the
// player's own files. Directories that already exist are left as they are. Logs and returns false
// when a part cannot be made or exists as something other than a directory.
bool EnsurePrivateDirectory(const std::filesystem::path& directory);

}  // namespace skid
