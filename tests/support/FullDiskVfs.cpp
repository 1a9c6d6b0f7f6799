/*
 * Wraps SQLite's default VFS and charges file growth to one shared budget of bytes. Opening a file
 * puts our header in front of the default VFS's own file, and the I/O methods step over that
 * header to forward their calls; writes and truncations ask the budget first. The budget, the
 * refusal count and the VFS record are globals, hence one instance at a time. Connections using it
 * must be closed before it is destroyed, because a later open would go through a null `base`.
 */
#include "tests/support/FullDiskVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace furtif::test {

namespace {

// The store's own thread and its flusher's both write: the room is shared.
std::atomic<std::int64_t> roomLeft{FullDiskVfs::unlimited};
std::atomic<int> refused{0};
sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs{};

// Our file: the default VFS's file follows it in the same allocation.
struct File {
  // Must stay the first member: SQLite holds a pointer to it, and of() casts that pointer back to
  // File.
  sqlite3_file self;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
sqlite3_file* real(sqlite3_file* file) { return of(file)->real(); }

// Takes `growth` bytes from the room, or refuses them all.
bool takeRoom(std::int64_t growth) {
  // Writing 100 bytes at offset 0 of a 4096-byte file is a growth of -3996: it passes even with no
  // room left.
  if (growth <= 0) return true;
  std::int64_t left = roomLeft.load();
  while (left >= growth) {
    // Unlimited room is never reduced. A failed exchange reloads `left`, so the loop tests the
    // current room again. With 5000 bytes left, a growth of 4096 leaves 904; a second one is
    // refused whole and the 904 stay.
    if (left == FullDiskVfs::unlimited || roomLeft.compare_exchange_weak(left, left - growth)) return true;
  }
  ++refused;
  return false;
}

std::int64_t sizeOf(sqlite3_file* file) {
  sqlite3_int64 size = 0;
  // A size that cannot be read counts as 0, so the caller is charged for the file's whole extent.
  return real(file)->pMethods->xFileSize(real(file), &size) == SQLITE_OK ? size : 0;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  // Only bytes past the present end are charged: 4096 bytes at offset 2048 of a 4096-byte file
  // cost 2048.
  if (!takeRoom(offset + amount - sizeOf(file))) return SQLITE_FULL;
  return real(file)->pMethods->xWrite(real(file), data, amount, offset);
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
  // Shrinking is a negative growth: it passes, and gives no room back.
  if (!takeRoom(size - sizeOf(file))) return SQLITE_FULL;
  return real(file)->pMethods->xTruncate(real(file), size);
}

int closeFile(sqlite3_file* file) {
  const int rc = real(file)->pMethods->xClose(real(file));
  file->pMethods = nullptr;
  return rc;
}

// Every other call goes straight to the default VFS's file.
int readFile(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return real(f)->pMethods->xRead(real(f), data, amount, offset);
}
int syncFile(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int lockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int unlockFile(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int checkReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int deviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) { return real(f)->pMethods->xUnfetch(real(f), offset, page); }

// The entries are positional and must follow the order of sqlite3_io_methods.
const sqlite3_io_methods methods = {
    3,  // with shared memory and memory-mapped reads, as the default VFS's files
    closeFile, readFile, writeFile, truncateFile, syncFile, fileSize, lockFile, unlockFile, checkReservedLock,
    fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch, unfetch,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_file* inner = of(file)->real();
  const int rc = base->xOpen(base, name, inner, flags, outFlags);
  // SQLite closes any file whose pMethods is set, even after a failed open: ours closes the inner one.
  file->pMethods = inner->pMethods ? &methods : nullptr;
  // Our table promises version 3, so a file with an older table could be asked for methods it
  // lacks. It is closed here, and the null pMethods tells SQLite there is nothing left to close.
  if (inner->pMethods && inner->pMethods->iVersion < 3) {
    inner->pMethods->xClose(inner);
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  return rc;
}

}  // namespace

FullDiskVfs::FullDiskVfs() {
  if (base) throw std::logic_error("one FullDiskVfs at a time");
  base = sqlite3_vfs_find(nullptr);
  if (!base) throw std::runtime_error("SQLite has no default VFS");
  // The copy keeps the default VFS's other methods, such as delete and access; only opening is
  // replaced.
  vfs = *base;
  vfs.zName = name;
  // SQLite allocates this many bytes for each open file, so it must cover our header and the inner
  // file behind it.
  vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
  vfs.xOpen = openFile;
  vfs.pNext = nullptr;
  vfs.pAppData = nullptr;
  // The globals outlive an instance, so what an earlier one left is reset.
  roomLeft = unlimited;
  refused = 0;
  if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) throw std::runtime_error("cannot register the full-disk VFS");
}

FullDiskVfs::~FullDiskVfs() {
  sqlite3_vfs_unregister(&vfs);
  base = nullptr;
}

// Replaces the room left; it does not add to it.
void FullDiskVfs::setRoom(std::int64_t bytes) { roomLeft = bytes; }
std::int64_t FullDiskVfs::room() const { return roomLeft.load(); }
int FullDiskVfs::refusals() const { return refused.load(); }

}  // namespace furtif::test
