/*
 * SQLite gets a small wrapper for each file opened through this layer, with the default file
 * system's own file object sitting behind it in the same allocation. Calls enter through one
 * shared method table and are forwarded to the real file, except that those a full disk would
 * refuse look at a fault flag first. The flag and the default file system are static, because
 * SQLite's callbacks are plain function pointers that carry no captured state. Construct it before
 * opening the store, and close that store before it is destroyed, since an open connection keeps a
 * pointer to the registered file system.
 */
#pragma once
// A disk that fills up under the store: an SQLite file system layered over the default one, made the
// default while it lives. A full disk fails every write, truncation and sync; when the store's
// shared-memory index has no room yet either, even reading a store in write-ahead mode answers
// "disk I/O error". Reads of the main file still work, as they do on a full disk.

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace ho::prefs_test {

class FailingDisk {
public:
    FailingDisk() {
        // Looked up before registering: afterwards the default would be this very object, and
        // open() would call itself without end.
        base() = sqlite3_vfs_find(nullptr);
        vfs_ = *base();
        vfs_.zName = "failing-disk";
        // SQLite allocates this many bytes per file, so there must be room for the wrapper and the
        // real file object after it.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base()->szOsFile;
        vfs_.xOpen = &open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FailingDisk() {
        // The flag is static and outlives the object; left set, it would make the next instance
        // start out full.
        fault_() = Fault::none;
        sqlite3_vfs_unregister(&vfs_);
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    enum class Fault { none, writes, writes_and_index };
    void set(Fault fault) { fault_() = fault; }

private:
    struct File {
        // Must stay the first member: SQLite hands back a sqlite3_file*, which real() casts to
        // File*.
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_vfs*& base() {
        static sqlite3_vfs* vfs = nullptr;
        return vfs;
    }
    static std::atomic<Fault>& fault_() {
        static std::atomic<Fault> fault{Fault::none};
        return fault;
    }
    static bool full() { return fault_() != Fault::none; }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = base()->xOpen(base(), name, file->real, flags, out_flags);
        // SQLite calls xClose whenever pMethods is set, even after a failed open, so null marks a
        // file with nothing to close.
        file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &methods() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods m{};
            // Version 2 brings the shared-memory calls that write-ahead mode needs; stopping short
            // of 3 means SQLite never asks for memory-mapped pages, so reads come through xRead.
            m.iVersion = 2;
            m.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), b, n, at); };
            m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
                return full() ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, at);
            };
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return full() ? SQLITE_IOERR_TRUNCATE : real(f)->pMethods->xTruncate(real(f), size);
            };
            m.xSync = [](sqlite3_file* f, int flags) { return full() ? SQLITE_IOERR_FSYNC : real(f)->pMethods->xSync(real(f), flags); };
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); };
            m.xLock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
            m.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); };
            m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); };
            m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** at) {
                // Fault::writes leaves this call working, so a store in write-ahead mode can still
                // be read while its writes fail.
                return fault_() == Fault::writes_and_index ? SQLITE_IOERR_SHMSIZE : real(f)->pMethods->xShmMap(real(f), region, size, extend, at);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); };
            m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
            return m;
        }();
        return m;
    }

    sqlite3_vfs vfs_{};
};

}  // namespace ho::prefs_test
