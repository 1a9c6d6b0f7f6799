#include "engine/prefs/WalFlusher.h"

#include <sqlite3.h>

namespace furtif {

WalFlusher::WalFlusher(sqlite3* connection, WriteJournal& journal)
    : connection_(connection), journal_(journal), applier_(std::make_unique<JournalApplier>(connection)) {
  worker_ = std::thread([this] { run(); });
}

WalFlusher::~WalFlusher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
  if (dirty_ || journal_.hasUnapplied()) flush();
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
  while (true) {
    wake_.wait_for(lock, flushDelay, [this] { return urgent_ || stopping_; });
    if (stopping_) return;  // the destructor flushes
    urgent_ = false;
    // Another process's writes in the journal are applied here as well.
    if (!dirty_.exchange(false, std::memory_order_acq_rel) && !journal_.hasUnapplied()) continue;
    lock.unlock();
    flush();
    lock.lock();
  }
}

void WalFlusher::flush() {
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

}  // namespace furtif
