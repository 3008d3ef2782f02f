#pragma once

#include <string>

namespace skid {

// Storage failures made on purpose, for tests: the disk refusing a write, a sync or a rename, or
// filling up. `Files` asks before each step of a write, and the preference store's files go through
// an SQLite file layer that asks before each write and sync, so both fail as they would on a failing
// disk. Off unless a test arms a step (which clears it before it ends); process-wide, main thread
// only.
class StorageFaults {
public:
    enum class Step { WRITE, FSYNC, RENAME };
    static constexpr int EVERY_TIME = -1;

    // The next `times` attempts of the step fail with `error` (an errno value; ENOSPC is the full
    // disk), or every attempt until Clear.
    static void Fail(Step step, int error, int times = EVERY_TIME);
    // A full disk: every write fails with ENOSPC.
    static void FillDisk() { Fail(Step::WRITE, FULL_DISK_ERROR); }
    static void Clear();

    // For the storage code: 0 to go on, else the errno to fail this attempt with.
    static int Check(Step step);

    // The name of the SQLite file layer that consults the faults (registered on first use).
    static const char* SqliteVfsName();

private:
    static constexpr int FULL_DISK_ERROR = 28;  // ENOSPC
};

}  // namespace skid
