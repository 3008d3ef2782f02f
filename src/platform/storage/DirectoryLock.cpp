/*
 * Opens the lock file, takes a non-blocking flock on it and hands the descriptor to the returned
 * object, whose destructor gives up the lock by closing it.
 */
#include "platform/storage/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/storage/PrivateDirectory.h"

namespace skid {

std::optional<DirectoryLock> DirectoryLock::Acquire(const std::filesystem::path& directory,
                                                    std::string& problem) {
    if (!EnsurePrivateDirectory(directory)) {
        problem = "the directory cannot be created";
        return std::nullopt;
    }
    const std::filesystem::path file = directory / LOCK_FILE;
    // O_CLOEXEC matters for the lock itself: a program started with a copy of this descriptor
    // would keep the lock held after the game closed its own.
    const int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        problem = "cannot open " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    int locked = 0;
    do {
        locked = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // The message is built before close, which may overwrite errno.
        problem = errno == EWOULDBLOCK ? std::string("another game is using it")
                                       : "cannot lock " + file.string() + ": " + std::strerror(errno);
        close(descriptor);
        return std::nullopt;
    }
    return DirectoryLock(descriptor);
}

DirectoryLock::~DirectoryLock() {
    if (m_descriptor >= 0) close(m_descriptor);
}

// The source is left with -1, so its destructor does not close the descriptor that holds the lock.
DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0) close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

}  // namespace skid
