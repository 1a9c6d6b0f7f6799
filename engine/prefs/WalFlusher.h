// The preferences store's sync to disk, off the game's thread.
//
// A write goes into the write journal (in the operating system's hands when the call returns,
// so killing the program cannot lose it) and the game never waits for the disk. This worker, on
// its own connection, makes the writes durable: it looks every `flushDelay`, applies what the
// journal holds to the store in one transaction (synchronous=NORMAL), checkpoints the store's
// log (which syncs the log, then the file) and starts the journal over; at once when asked (a
// scene change), and when it is closed (exit). A write only marks the store dirty: waking a
// sleeping thread costs the writer a system call and the other core's wake-up, about 10 us here.
// A power cut can therefore lose the writes of the last second at most, never the file's
// consistency. The worker is the store's only writer in play, so SQLite's own costs (starting
// its log over after a checkpoint, syncing the log's new header) fall on it alone.
// The desktop build's StoreFlusher.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/prefs/JournalApplier.h"
#include "engine/prefs/StoreFlusher.h"

struct sqlite3;

namespace furtif {

class WalFlusher final : public StoreFlusher {
 public:
  static constexpr std::chrono::milliseconds flushDelay{250};

  // Takes ownership of `connection`, an open read-write connection to the store in WAL mode;
  // `journal` outlives the flusher.
  WalFlusher(sqlite3* connection, WriteJournal& journal);
  // Flushes what is left, then closes its connection.
  ~WalFlusher() override;
  WalFlusher(const WalFlusher&) = delete;
  WalFlusher& operator=(const WalFlusher&) = delete;

  // A write was committed: flush within flushDelay. One atomic store on the caller's thread.
  void noteWrite() override { dirty_.store(true, std::memory_order_release); }
  // Flush now, without waiting for it (a scene change).
  void requestFlush() override;

 private:
  void run();
  void flush();

  sqlite3* connection_;
  WriteJournal& journal_;
  std::unique_ptr<JournalApplier> applier_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> dirty_ = false;
  bool urgent_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace furtif
