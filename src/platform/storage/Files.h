#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skid {

// The game's two directories: the data directory (the player's files, read and written) and the
// assets directory (designer data, read only).
//
// Names come from the game, but they are checked so that none can reach outside its directory: a
// data file name is one path component (not empty, ".", "..", and without '/' or NUL); an asset path
// is relative, '/'-separated, with no empty, "." or ".." component. A rejected name logs one line
// and the operation fails.
//
// Every write goes to a temporary file in the data directory, is synced to disk and renamed over
// the old file, so a reader (or the next start after a crash) sees the old bytes or the new ones,
// never a mix. Data files are mode 0600; the data directory is made 0700 when first written.
class Files {
public:
    // bytes: reads of larger files fail (logged), so a damaged or planted file cannot exhaust memory.
    static constexpr size_t DEFAULT_MAX_READ_BYTES = size_t{64} << 20;
    static constexpr const char* DATA_DIRECTORY_NAME = "skidline";

    // $XDG_DATA_HOME/skidline, else $HOME/.local/share/skidline (relative values are ignored, as the
    // XDG base directory rules say); empty when neither is usable, and then every data operation
    // fails with a log line.
    static std::filesystem::path DefaultDataDirectory();

    explicit Files(std::filesystem::path assetsDirectory,
                   std::filesystem::path dataDirectory = DefaultDataDirectory());

    // For `--data-dir` and tests.
    void SetDataDirectory(std::filesystem::path directory) { m_dataDirectory = std::move(directory); }
    const std::filesystem::path& DataDirectory() const { return m_dataDirectory; }
    const std::filesystem::path& AssetsDirectory() const { return m_assetsDirectory; }

    // Where a data file lives (for the preference store's database), or none for a rejected name.
    std::optional<std::filesystem::path> DataPath(std::string_view name) const;

    // The file's bytes, or none when it is missing (not logged), not a regular file, larger than
    // maxBytes or unreadable (logged).
    std::optional<std::string> ReadData(std::string_view name,
                                        size_t maxBytes = DEFAULT_MAX_READ_BYTES) const;
    // How far a write must reach before it returns: the disk (survives a power cut), or the kernel
    // (survives the process being killed, and costs no sync; for files rewritten many times a
    // second).
    enum class Durability { DISK, KERNEL };

    // Replaces the file atomically; on false the old file is untouched. The first failure of a
    // file is logged, and the next ones only once a write of it has succeeded again. A failure to sync
    // the directory after the rename is logged but still returns true: the new bytes are in place.
    bool WriteData(std::string_view name, std::string_view bytes,
                   Durability durability = Durability::DISK) const;
    // Adds the bytes at the end of the file (created 0600 when missing), without a sync. A process
    // killed mid-write may leave a torn last line: readers of appended files skip it.
    bool AppendData(std::string_view name, std::string_view bytes) const;
    // The names of the regular data files that start with `prefix`, sorted; empty when none (or no
    // directory).
    std::vector<std::string> ListData(std::string_view prefix) const;
    // True when the file is gone afterwards, including when it never existed.
    bool DeleteData(std::string_view name) const;
    bool DataExists(std::string_view name) const;
    // Moves a data file over another (replacing it atomically) and syncs the directory, for
    // rotating generations of a file. False (logged) when either name is rejected or the rename
    // fails; a missing source is not logged.
    bool RenameData(std::string_view from, std::string_view to) const;
    // Deletes what an interrupted WriteData(name, ...) left behind (its temporary files); the
    // number deleted.
    size_t DeleteLeftoverTemporaries(std::string_view name) const;

    std::optional<std::string> ReadAsset(std::string_view relativePath,
                                         size_t maxBytes = DEFAULT_MAX_READ_BYTES) const;

private:
    void NoteWriteFailed(std::string_view name, const std::string& problem) const;
    void NoteWriteSucceeded(std::string_view name) const;

    std::filesystem::path m_assetsDirectory;
    std::filesystem::path m_dataDirectory;
    // The files whose last write failed (said in the log once): the cache writer may write from
    // a thread of its own.
    mutable std::mutex m_failingLock;
    mutable std::set<std::string, std::less<>> m_failingWrites;
};

}  // namespace skid
