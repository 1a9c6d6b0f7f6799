// The preferences store's way to lasting storage in the browser: the browser build's StoreFlusher.
//
// The page has one thread, so nothing runs beside a frame: a write goes into the write journal
// (a copy into memory, as on the desktop), and a timer of the page's event loop, flushDelay
// later, applies the journal to the store on the game's own connection, starts the journal over
// and asks the page to copy the store's folder into IndexedDB (FS.syncfs, one at a time; a
// request while one runs is queued). The page also flushes when it is hidden or left
// (BrowserFlusher.lib.js). The store is in memory (MEMFS) until that copy is done, so a killed
// tab loses the writes since the last copy: about flushDelay plus the copy's time.
//
// SQLite runs with a rollback journal: the browser has no memory shared between connections, so
// WAL's index could not be shared, and there is only this one connection anyway. Between two
// transactions the store file alone holds everything, which is the moment the copy is taken.
#pragma once

#include <chrono>
#include <filesystem>

#include "engine/prefs/StoreFlusher.h"

namespace furtif {

class BrowserFlusher final : public StoreFlusher {
 public:
  static constexpr std::chrono::milliseconds flushDelay{250};

  // Flushes `journal` into the store through `applier`, which works on the game's connection;
  // both outlive the flusher.
  BrowserFlusher(const std::filesystem::path& store, WriteJournal& journal, JournalApplier& applier);
  // Flushes what is left and asks for a last copy.
  ~BrowserFlusher() override;
  BrowserFlusher(const BrowserFlusher&) = delete;
  BrowserFlusher& operator=(const BrowserFlusher&) = delete;

  // Sets the timer if none is set: the first write after a flush costs one call into the page.
  void noteWrite() override;
  // Moves the flush to the next turn of the event loop, out of the frame that asked.
  void requestFlush() override;
  // Applies the journal and asks for a copy at once (the page is being hidden).
  void flushNow();

  // Every open store of this page, flushed at once (the page's hide and leave events).
  static void flushAll();
  // Whether a store of this page has `store` open.
  static bool isOpen(const std::filesystem::path& store);

 private:
  static void onTimer(void* flusher);
  void schedule(std::chrono::milliseconds delay);
  void cancelTimer();
  // False when the store refused the journal's writes: they stay in the journal for the next try.
  bool apply();

  std::filesystem::path store_;
  WriteJournal& journal_;
  JournalApplier& applier_;
  int timer_ = 0;
  bool scheduled_ = false;
  bool dirty_ = false;
};

}  // namespace furtif
