#include "engine/prefs/WalFlusher.h"

#include <sqlite3.h>

#include <string>

namespace furtif {
namespace {

// The format number, read in a transaction of its own when none is open; -1 when it fails.
int readUserVersion(sqlite3* connection) {
  sqlite3_stmt* read = nullptr;
  int version = -1;
  if (sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
      sqlite3_step(read) == SQLITE_ROW) {
    version = sqlite3_column_int(read, 0);
  }
  sqlite3_finalize(read);
  return version;
}

// The log is started over by the first write after a full checkpoint, which syncs its new
// header. Rewriting the format number (unchanged) is that write, taken here. The read after it
// leaves the log's reader mark at its end, so the game's next write takes one lock for its read
// instead of three (moving the mark takes an exclusive lock and gives it back).
void startLogOver(sqlite3* connection) {
  if (sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
  const int version = readUserVersion(connection);
  if (version >= 0) {
    const std::string rewrite = "PRAGMA user_version = " + std::to_string(version);
    sqlite3_exec(connection, rewrite.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
  if (!sqlite3_get_autocommit(connection)) sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
  readUserVersion(connection);
}

}  // namespace

WalFlusher::WalFlusher(sqlite3* connection, std::filesystem::path file)
    : connection_(connection), file_(std::move(file)) {
  worker_ = std::thread([this] { run(); });
}

WalFlusher::~WalFlusher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
  // The log is not started over at exit: that would only leave a frame for the close to sync.
  if (dirty_) flush(LogRestart::no);
  sqlite3_close_v2(connection_);
}

void WalFlusher::requestFlush() {
  if (!dirty_.load(std::memory_order_acquire)) return;
  {
    std::lock_guard lock(mutex_);
    urgent_ = true;
  }
  wake_.notify_one();
}

void WalFlusher::run() {
  std::unique_lock lock(mutex_);
  // A log left empty by the last session is started over by this one's first write, which would
  // sync its header on the game's thread; so the first look flushes (and starts the log over)
  // even with nothing written, unless the run is already over (a short headless run).
  bool firstLook = true;
  while (true) {
    wake_.wait_for(lock, flushDelay, [this] { return urgent_ || stopping_; });
    if (stopping_) return;  // the destructor flushes
    urgent_ = false;
    const bool wrote = dirty_.exchange(false, std::memory_order_acq_rel);
    if (!wrote && !firstLook) continue;
    firstLook = false;
    lock.unlock();
    flush();
    lock.lock();
  }
}

void WalFlusher::flush(LogRestart restart) {
  int logFrames = 0;
  int checkpointed = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
  if (rc != SQLITE_OK || checkpointed < logFrames) {
    // Another connection's reader or checkpoint held part of the log back: try again later.
    dirty_.store(true, std::memory_order_release);
    return;
  }
  if (restart == LogRestart::yes) startLogOver(connection_);
}

}  // namespace furtif
