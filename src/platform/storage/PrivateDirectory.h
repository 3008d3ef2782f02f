#pragma once

#include <filesystem>

namespace skid {

// Makes the directory and any missing parents with mode 0700, as the data directory holds the
// player's own files. Directories that already exist are left as they are. Logs and returns false
// when a part cannot be made or exists as something other than a directory.
bool EnsurePrivateDirectory(const std::filesystem::path& directory);

// The data directory itself (not its parents, which belong to the user's desktop): made as above
// when missing, and narrowed to 0700 when an older build, a copy or the user left it wider (logged
// once). False (logged) when it cannot be made; a mode that cannot be narrowed is logged and
// tolerated, as the files inside stay 0600 either way.
bool MakeDirectoryOwnerOnly(const std::filesystem::path& directory);

}  // namespace skid
