#include "engine/prefs/WalFlusher.h"

#include <sqlite3.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/prefs/StoreConnection.h"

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

// ---- The desktop build's side of the store --------------------------------------------------

namespace {

// The game's connection waits for a lock in short naps first: the flusher holds the write
// lock for one sync at most, and SQLite's own handler would sleep a whole millisecond at once.
constexpr int shortNaps = 40;
constexpr int shortNapMicroseconds = 50;

int waitBriefly(void*, int attempt) {
  if (attempt < shortNaps) {
    std::this_thread::sleep_for(std::chrono::microseconds(shortNapMicroseconds));
    return 1;
  }
  const int waitedMs = (shortNaps * shortNapMicroseconds) / 1000 + (attempt - shortNaps);
  if (waitedMs >= StoreConnection::busyTimeoutMs) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

// Leaving the rollback journal needs the file to itself, and SQLite does not run the busy
// handler for that switch: another process merely reading the new store makes it fail at
// once. So it is retried here for as long as the busy time-out would have waited.
bool switchToWal(const StoreConnection& db) {
  Statement mode = db.prepare("PRAGMA journal_mode = WAL");
  const int rc = sqlite3_step(mode.get());
  if (rc == SQLITE_ROW) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    return text && std::string_view(text) == "wal";
  }
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
  db.failSql("cannot set its journal");
}

}  // namespace

std::filesystem::path StoreFlusher::defaultFile() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The XDG rule: a relative value is invalid and ignored.
  if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
    return std::filesystem::path(dataHome) / "furtif" / "preferences.sqlite3";
  }
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
  return base / ".local" / "share" / "furtif" / "preferences.sqlite3";
}

// Users of one store, in this process or others, share the journal's mapping and its locks.
void StoreFlusher::refuseSecondUser(const std::filesystem::path&) {}

void StoreFlusher::configure(StoreConnection& game) {
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::milliseconds(StoreConnection::busyTimeoutMs);
  while (!switchToWal(game)) {
    if (Clock::now() >= giveUp) game.failSql("cannot set its journal (the file stayed busy)");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  game.exec("PRAGMA synchronous = NORMAL", "cannot set durable writes");
  // Checkpoints sync the disk: the flusher runs them, never a write on the game's thread.
  sqlite3_wal_autocheckpoint(game.handle, 0);
  sqlite3_busy_handler(game.handle, waitBriefly, nullptr);
}

// The worker has a connection of its own to the store, already checked and in WAL mode.
std::unique_ptr<StoreFlusher> StoreFlusher::start(StoreConnection& game, WriteJournal& journal, JournalApplier&) {
  StoreConnection flusherConnection(game.file, game.vfs);
  flusherConnection.open();
  flusherConnection.exec("PRAGMA synchronous = NORMAL", "cannot set durable writes");
  sqlite3* handle = std::exchange(flusherConnection.handle, nullptr);
  return std::make_unique<WalFlusher>(handle, journal);
}

}  // namespace furtif
