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

WalFlusher::WalFlusher(sqlite3* connection, std::filesystem::path file, WriteJournal& journal)
    : connection_(connection),
      file_(std::move(file)),
      journal_(journal),
      applier_(std::make_unique<JournalApplier>(connection)) {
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
  if (dirty_ || journal_.hasUnapplied()) flush(LogRestart::no);
  applier_.reset();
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
    // Another process's writes in the journal are applied here as well.
    const bool wrote = dirty_.exchange(false, std::memory_order_acq_rel) || journal_.hasUnapplied();
    if (!wrote && !firstLook) continue;
    firstLook = false;
    lock.unlock();
    flush();
    lock.lock();
  }
}

void WalFlusher::flush(LogRestart restart) {
  {
    WriteJournal::Lock applying = journal_.applyLock();
    // Another connection's reader or checkpoint may hold part of the log back, or the disk be
    // full: try again at the next look, the journal keeping every write meanwhile.
    if (!applier_->apply(journal_) || !applier_->checkpoint()) {
      dirty_.store(true, std::memory_order_release);
      return;
    }
    // The new epoch reaches the disk with the next apply's sync, before anything of it is
    // applied: a power cut before that finds only records the store already holds.
    WriteJournal::Lock appending = journal_.appendLock();
    journal_.startOverIfApplied();
  }
  if (restart == LogRestart::yes) startLogOver(connection_);
}

}  // namespace furtif
