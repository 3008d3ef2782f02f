#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace skid {

// One game at a time on a data directory: an exclusive kernel lock (flock) on a file in it, held
// while this object lives. The kernel drops it when the process ends, however it ends, so a killed
// game never leaves the directory locked. Two stores flushing into one directory would overwrite
// each other's buckets; the second start is refused instead.
class DirectoryLock {
public:
    static constexpr const char* LOCK_FILE = "skidline.lock";

    // The lock, or none with `problem` saying why (the directory cannot be made, the lock file
    // cannot be opened, or another process holds it). Never waits.
    static std::optional<DirectoryLock> Acquire(const std::filesystem::path& directory, std::string& problem);

    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;

private:
    explicit DirectoryLock(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor = -1;
};

}  // namespace skid
