// What makes the store's writes last: the one part of the store that differs between builds.
//
// Each build compiles one implementation, chosen by CMake's source lists: WalFlusher on the
// desktop (WAL, a worker thread with a connection of its own, the disk's syncs) and
// BrowserFlusher in the browser (a rollback journal, timers of the page's event loop, IndexedDB).
// Everything else (schema, checks, refusals, the write journal in front of SQLite) is shared.
#pragma once

#include <filesystem>
#include <memory>

namespace furtif {

class JournalApplier;
class WriteJournal;
struct StoreConnection;

class StoreFlusher {
 public:
  // Where this build keeps the game's store when no path is given.
  static std::filesystem::path defaultFile();
  // Refuses, naming the file, a store this process cannot have open twice (called before any
  // of it is opened).
  static void refuseSecondUser(const std::filesystem::path& file);
  // Puts `game`, the game's connection to a store that passed its checks, in this build's
  // journal mode.
  static void configure(StoreConnection& game);
  // Starts this build's flusher of the store behind `game`; `journal` and `applier` (on `game`)
  // outlive it.
  static std::unique_ptr<StoreFlusher> start(StoreConnection& game, WriteJournal& journal, JournalApplier& applier);

  virtual ~StoreFlusher() = default;
  // A write went into the journal: make it last within the build's delay. Cheap, on the game's thread.
  virtual void noteWrite() = 0;
  // Make what was written last soon (a scene change), without waiting for it.
  virtual void requestFlush() = 0;
};

}  // namespace furtif
