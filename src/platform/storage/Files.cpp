/*
 * Validates file names, joins them to their directory and works on the files through POSIX calls.
 * Data names pass through DataPath and asset paths through IsAssetPath, and both kinds of read end
 * in ReadRegularFile. Writes either replace a file through a temporary one or append in place. The
 * set of failing names is guarded by a lock; the data directory is not, so SetDataDirectory must
 * not run while another thread uses the object.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/storage/PrivateDirectory.h"
#include "platform/storage/StorageFaults.h"

namespace skid {

namespace {

constexpr mode_t OWNER_ONLY_FILE = 0600;
constexpr size_t READ_PIECE_BYTES = 64 * 1024;
// Keeps ".<name>.XXXXXX" within the 255-byte limit of a file name.
constexpr size_t MAX_TEMPORARY_STEM = 200;
// Rejected names are logged quoted and escaped, and cut to this many bytes.
constexpr size_t MAX_LOGGED_NAME = 120;

// Owns one descriptor and closes it on every way out of a function. A negative value, as a failed
// open returns, is held without being closed, so callers test Get() after construction.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() {
        if (m_descriptor >= 0) close(m_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_descriptor; }
    // Closes now, for callers that must know whether the last writes reached the file.
    bool Close() {
        // The member is cleared first so the destructor cannot close the same number again, by
        // which time another thread may have been given it.
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

// A NUL is refused because the system calls stop at it and would act on a shorter name than the
// one checked. Dots inside a name are fine: "a..b" passes, ".." does not.
bool IsDataName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Walks the path part by part. "cars/../x" fails at its second part, and "cars/" fails because the
// part after the last slash is empty.
bool IsAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string_view LoggedName(std::string_view name) {
    return name.substr(0, MAX_LOGGED_NAME);
}

// `what` names the file in log lines. O_NONBLOCK keeps a FIFO planted under the name from hanging
// the open; the S_ISREG check then refuses it.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, int extraFlags, size_t maxBytes,
                                           const std::string& what) {
    // ReadData passes O_NOFOLLOW here to refuse a symbolic link, while ReadAsset passes 0 and so
    // follows one.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
    if (file.Get() < 0) {
        if (errno != ENOENT) Log::Warn("Files: cannot open {}: {}", what, std::strerror(errno));
        return std::nullopt;
    }
    struct stat status {};
    // The check is made on the open descriptor rather than the path, so it describes the very file
    // read below even if the name is replaced meanwhile.
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        Log::Warn("Files: {} is not a regular file", what);
        return std::nullopt;
    }
    const auto overLimit = [&] {
        Log::Warn("Files: {} is larger than the {} byte limit", what, maxBytes);
        return std::nullopt;
    };
    // Fails before reserving memory for an oversized file; a file of exactly maxBytes is accepted.
    if (static_cast<uintmax_t>(status.st_size) > maxBytes) return overLimit();

    std::string bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    while (true) {
        const size_t before = bytes.size();
        // Grows by one piece, reads into the new tail and trims to what arrived. The end is read()
        // returning 0, not the size from fstat, which serves only as a first estimate. With the
        // check at the bottom of the loop the buffer holds at most maxBytes plus one piece.
        bytes.resize(before + READ_PIECE_BYTES);
        const ssize_t got = read(file.Get(), bytes.data() + before, READ_PIECE_BYTES);
        if (got < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (got < 0) {
            Log::Warn("Files: cannot read {}: {}", what, std::strerror(errno));
            return std::nullopt;
        }
        bytes.resize(before + static_cast<size_t>(got));
        if (got == 0) return bytes;
        // The file may grow while it is read.
        if (bytes.size() > maxBytes) return overLimit();
    }
}

// One write may take only part of the bytes, so the rest is offered again until none are left. A
// result of 0 counts as failure, since retrying it could loop forever.
bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A rename changes an entry in the directory, so it is sure to survive a power cut only once the
// directory itself is synced.
bool SyncDirectory(const std::filesystem::path& directory) {
    FileDescriptor handle(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.Get() >= 0 && fsync(handle.Get()) == 0;
}

}  // namespace

std::filesystem::path Files::DefaultDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::filesystem::path(dataHome) / DATA_DIRECTORY_NAME;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "share" / DATA_DIRECTORY_NAME;
    return {};
}

Files::Files(std::filesystem::path assetsDirectory, std::filesystem::path dataDirectory)
    : m_assetsDirectory(std::move(assetsDirectory)), m_dataDirectory(std::move(dataDirectory)) {}

// The gate shared by the data operations other than ListData, which takes a prefix. The name check
// comes before the join, because a name starting with '/' would replace the directory in
// operator/.
std::optional<std::filesystem::path> Files::DataPath(std::string_view name) const {
    if (!IsDataName(name)) {
        Log::Error("Files: rejected data file name {:?}: it must be one path component", LoggedName(name));
        return std::nullopt;
    }
    if (m_dataDirectory.empty()) {
        Log::Error("Files: no data directory for {} (XDG_DATA_HOME and HOME unset, no --data-dir)", name);
        return std::nullopt;
    }
    return m_dataDirectory / name;
}

std::optional<std::string> Files::ReadData(std::string_view name, size_t maxBytes) const {
    const auto path = DataPath(name);
    if (!path) return std::nullopt;
    // We only ever rename regular files into place, so a link here was planted.
    return ReadRegularFile(*path, O_NOFOLLOW, maxBytes, "data file " + path->string());
}

// The steps run in a fixed order: write, chmod, sync, close, rename, sync of the directory.
// Renaming before the sync could let a power cut leave the final name on incomplete bytes. Until
// the rename, a failure costs just the temporary file.
bool Files::WriteData(std::string_view name, std::string_view bytes, Durability durability) const {
    const auto path = DataPath(name);
    if (!path || !EnsurePrivateDirectory(m_dataDirectory)) return false;

    // Built by appending: GCC 12 warns falsely (-Wrestrict) about "." + a temporary string.
    std::string stem = ".";
    stem += name.substr(0, MAX_TEMPORARY_STEM);
    stem += ".XXXXXX";
    std::string temporary = (m_dataDirectory / stem).string();
    // mkostemp fills in the X characters inside the string itself, so temporary afterwards holds
    // the real name. It lies in the data directory because rename cannot cross file systems.
    FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) {
        Log::Error("Files: cannot write {}: no temporary file: {}", path->string(), std::strerror(errno));
        return false;
    }
    const auto fail = [&](const char* step) {
        // Saved first, as unlink may overwrite errno.
        const int error = errno;
        unlink(temporary.c_str());
        NoteWriteFailed(name, std::string(step) + " failed: " + std::strerror(error));
        return false;
    };
    // A fault armed by a test stands for the step's own failure, with its errno.
    const auto faulted = [](StorageFaults::Step step) {
        const int error = StorageFaults::Check(step);
        if (error != 0) errno = error;
        return error != 0;
    };
    if (faulted(StorageFaults::Step::WRITE) || !WriteAll(file.Get(), bytes)) return fail("write");
    // Before the sync, so the mode reaches the disk with the bytes.
    if (fchmod(file.Get(), OWNER_ONLY_FILE) != 0) return fail("chmod");
    if (durability == Durability::DISK && (faulted(StorageFaults::Step::FSYNC) || fsync(file.Get()) != 0))
        return fail("fsync");
    if (!file.Close()) return fail("close");
    if (faulted(StorageFaults::Step::RENAME) || std::rename(temporary.c_str(), path->c_str()) != 0)
        return fail("rename");
    NoteWriteSucceeded(name);
    if (durability == Durability::KERNEL) return true;
    if (!SyncDirectory(m_dataDirectory))
        Log::Warn("Files: wrote {} but cannot sync its directory: {}", path->string(), std::strerror(errno));
    return true;
}

// emplace reports false for a name already in the set, so three failures in a row log one error,
// and the next success logs one line of recovery.
void Files::NoteWriteFailed(std::string_view name, const std::string& problem) const {
    std::lock_guard<std::mutex> hold(m_failingLock);
    if (!m_failingWrites.emplace(name).second) return;  // said once, until a write of it succeeds
    Log::Error(
        "Files: cannot write {}: {}; the game goes on with what it holds in memory and the next "
        "write of it tries again",
        (m_dataDirectory / name).string(), problem);
}

void Files::NoteWriteSucceeded(std::string_view name) const {
    std::lock_guard<std::mutex> hold(m_failingLock);
    const auto found = m_failingWrites.find(name);
    if (found == m_failingWrites.end()) return;
    m_failingWrites.erase(found);
    Log::Info("Files: {} is written again", (m_dataDirectory / name).string());
}

// Writes into the file in place, so unlike WriteData a failure can leave part of the bytes behind.
bool Files::AppendData(std::string_view name, std::string_view bytes) const {
    const auto path = DataPath(name);
    if (!path || !EnsurePrivateDirectory(m_dataDirectory)) return false;
    FileDescriptor file(
        open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, OWNER_ONLY_FILE));
    if (file.Get() < 0) {
        Log::Error("Files: cannot append to {}: {}", path->string(), std::strerror(errno));
        return false;
    }
    if (!WriteAll(file.Get(), bytes) || !file.Close()) {
        Log::Error("Files: cannot append to {}: {}", path->string(), std::strerror(errno));
        return false;
    }
    return true;
}

std::vector<std::string> Files::ListData(std::string_view prefix) const {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_dataDirectory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // is_regular_file follows links, so links have to be ruled out first.
        if (name.starts_with(prefix) && it->is_symlink(error) == false && it->is_regular_file(error))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Files::DeleteData(std::string_view name) const {
    const auto path = DataPath(name);
    if (!path) return false;
    if (unlink(path->c_str()) == 0 || errno == ENOENT) return true;
    Log::Error("Files: cannot delete {}: {}", path->string(), std::strerror(errno));
    return false;
}

// lstat does not follow links, so a link under the name counts as absent, in line with ReadData.
bool Files::DataExists(std::string_view name) const {
    const auto path = DataPath(name);
    struct stat status {};
    return path && lstat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Both names are checked before anything is touched. Once the rename has worked the result is
// true, even when the directory sync fails.
bool Files::RenameData(std::string_view from, std::string_view to) const {
    const auto source = DataPath(from);
    const auto target = DataPath(to);
    if (!source || !target) return false;
    if (std::rename(source->c_str(), target->c_str()) != 0) {
        if (errno != ENOENT)
            Log::Error("Files: cannot rename {} to {}: {}", source->string(), target->string(),
                       std::strerror(errno));
        return false;
    }
    if (!SyncDirectory(m_dataDirectory))
        Log::Warn("Files: renamed {} but cannot sync its directory: {}", source->string(),
                  std::strerror(errno));
    return true;
}

// For "save" it matches ".save." plus exactly six characters, 12 in all. It cannot tell an
// abandoned temporary from one in use, so it must not run during a WriteData of the same name.
size_t Files::DeleteLeftoverTemporaries(std::string_view name) const {
    const auto path = DataPath(name);
    if (!path) return 0;
    // The names WriteData gives its temporary files: "." + the name (cut) + "." + six characters.
    std::string prefix = ".";
    prefix += name.substr(0, MAX_TEMPORARY_STEM);
    prefix += ".";
    constexpr size_t UNIQUE_SUFFIX = 6;
    size_t deleted = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_dataDirectory, error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() != prefix.size() + UNIQUE_SUFFIX || file.compare(0, prefix.size(), prefix) != 0)
            continue;
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (unlink(entry.path().c_str()) == 0) ++deleted;
    }
    return deleted;
}

std::optional<std::string> Files::ReadAsset(std::string_view relativePath, size_t maxBytes) const {
    if (!IsAssetPath(relativePath)) {
        Log::Error("Files: rejected asset path {:?}: it must be relative, without empty, '.' or '..' parts",
                   LoggedName(relativePath));
        return std::nullopt;
    }
    const std::filesystem::path path = m_assetsDirectory / relativePath;
    return ReadRegularFile(path, 0, maxBytes, "asset " + path.string());
}

}  // namespace skid
