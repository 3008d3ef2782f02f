/*
 * Keeps one armed failure per storage step and wraps SQLite's default file layer so that writes
 * and syncs can fail on demand. A call from SQLite reaches a wrapper function, which for a write
 * or a sync first asks Check, and otherwise passes to the system layer's own file. The armed table
 * is shared with other callers of Check, so one arming covers whoever makes the next attempt.
 * SqliteVfsName has to be called before a connection names the layer, because that call registers
 * it.
 */
#include "platform/storage/StorageFaults.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace skid {

namespace {

struct Armed {
    int error = 0;
    int times = 0;  // EVERY_TIME, or how many attempts are left to fail
};
// Indexed by Step. Read by SQLite's file layer on the thread that flushes, which is the main one.
Armed s_armed[3];

constexpr const char* VFS_NAME = "skid-faults";

// The default file layer of the system, with writes and syncs that ask the faults first.
sqlite3_vfs* s_base = nullptr;
// Static because SQLite keeps the pointer after registration; the structure has to outlive every
// connection that uses it.
sqlite3_vfs s_vfs{};

// SQLite only knows sqlite3_file pointers, and Real casts them back to this type. That works only
// while base is the first member.
struct FaultFile {
    sqlite3_file base;   // what SQLite sees: points at s_methods
    sqlite3_file* real;  // the system layer's file, allocated behind this struct
};
sqlite3_io_methods s_methods{};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

int Close(sqlite3_file* file) {
    sqlite3_file* real = Real(file);
    // A system file without methods was never opened, so there is nothing to close.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    // The fault is asked before the system layer is touched, so a failed write leaves no bytes
    // behind. ENOSPC becomes SQLITE_FULL, which SQLite reports as a full disk; any other errno
    // becomes a general write error.
    if (const int error = StorageFaults::Check(StorageFaults::Step::WRITE))
        return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    // The real sync is skipped when the fault hits, and the errno itself is not passed on:
    // whatever was armed, SQLite sees the same sync error.
    if (StorageFaults::Check(StorageFaults::Step::FSYNC)) return SQLITE_IOERR_FSYNC;
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<FaultFile*>(file);
    // SQLite allocates szOsFile bytes for each file, and RegisterVfs asks for room for both
    // structs, so the system layer's file starts right after the wrapper.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    // SQLite calls xClose after a failed xOpen only if pMethods is set. Starting from null, and
    // setting it below only when the system layer set its own, keeps the wrapper's state in step
    // with the real file's.
    wrapper->base.pMethods = nullptr;
    const int opened = s_base->xOpen(s_base, name, wrapper->real, flags, outFlags);
    if (wrapper->real->pMethods) {
        // Version 2 of the methods: the write-ahead log's shared memory, no memory mapping.
        s_methods.iVersion = 2;
        wrapper->base.pMethods = &s_methods;
    }
    return opened;
}
int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
    return s_base->xDelete(s_base, name, syncDirectory);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return s_base->xAccess(s_base, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return s_base->xFullPathname(s_base, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return s_base->xRandomness(s_base, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return s_base->xSleep(s_base, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return s_base->xCurrentTime(s_base, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return s_base->xGetLastError ? s_base->xGetLastError(s_base, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return s_base->xCurrentTimeInt64(s_base, out);
}

void RegisterVfs() {
    // The null name asks for the default layer. It has to be found before any forwarding function
    // can run, since they all go through s_base.
    s_base = sqlite3_vfs_find(nullptr);
    s_methods = sqlite3_io_methods{2,
                                   Close,
                                   Read,
                                   Write,
                                   Truncate,
                                   Sync,
                                   FileSize,
                                   Lock,
                                   Unlock,
                                   CheckReservedLock,
                                   FileControl,
                                   SectorSize,
                                   DeviceCharacteristics,
                                   ShmMap,
                                   ShmLock,
                                   ShmBarrier,
                                   ShmUnmap,
                                   nullptr,
                                   nullptr};
    // Version 2 is what makes SQLite look at xCurrentTimeInt64.
    s_vfs.iVersion = 2;
    // With a 16-byte wrapper and a system file of 120 bytes, SQLite would allocate 136 bytes per
    // open file. Open relies on that extra space.
    s_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + s_base->szOsFile;
    s_vfs.mxPathname = s_base->mxPathname;
    s_vfs.zName = VFS_NAME;
    s_vfs.xOpen = Open;
    s_vfs.xDelete = Delete;
    s_vfs.xAccess = Access;
    s_vfs.xFullPathname = FullPathname;
    s_vfs.xDlOpen = nullptr;
    s_vfs.xDlError = nullptr;
    s_vfs.xDlSym = nullptr;
    s_vfs.xDlClose = nullptr;
    s_vfs.xRandomness = Randomness;
    s_vfs.xSleep = Sleep;
    s_vfs.xCurrentTime = CurrentTime;
    s_vfs.xGetLastError = GetLastError;
    s_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The 0 keeps the system layer as the default, so only connections that ask for this layer by
    // name meet the faults.
    sqlite3_vfs_register(&s_vfs, 0);
}

}  // namespace

void StorageFaults::Fail(Step step, int error, int times) {
    // Replaces whatever was armed for the step; counts do not add up. Arming 3 failures and then 1
    // leaves 1.
    s_armed[static_cast<int>(step)] = {error, times};
}

void StorageFaults::Clear() {
    for (auto& armed : s_armed) armed = {};
}

int StorageFaults::Check(Step step) {
    Armed& armed = s_armed[static_cast<int>(step)];
    if (armed.error == 0 || armed.times == 0) return 0;
    // EVERY_TIME is negative, so it is never counted down. With times = 2, two calls return the
    // error and the third finds 0 left and returns 0.
    if (armed.times > 0) --armed.times;
    return armed.error;
}

const char* StorageFaults::SqliteVfsName() {
    static std::once_flag registered;
    // Registration runs once however often the name is asked for, so s_base and the method tables
    // are not rebuilt under open files.
    std::call_once(registered, RegisterVfs);
    return VFS_NAME;
}

}  // namespace skid
