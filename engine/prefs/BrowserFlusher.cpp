#include "engine/prefs/BrowserFlusher.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/JournalApplier.h"
#include "engine/prefs/StoreConnection.h"
#include "engine/prefs/WriteJournal.h"

// BrowserFlusher.lib.js: a copy of the store's folder into IndexedDB (queued behind one that
// runs), and the page's hide and leave events, which call furtif_prefs_flush_all.
extern "C" {
void furtif_prefs_persist();
void furtif_prefs_watch_page();
}

namespace furtif {
namespace {

// The IndexedDB mount of BrowserFlusher.pre.js.
constexpr const char* storeInBrowser = "/prefs/preferences.sqlite3";

std::vector<BrowserFlusher*>& openStores() {
  static std::vector<BrowserFlusher*> stores;
  return stores;
}

std::filesystem::path sameFileName(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return (error ? file : absolute).lexically_normal();
}

}  // namespace

BrowserFlusher::BrowserFlusher(const std::filesystem::path& store, WriteJournal& journal, JournalApplier& applier)
    : store_(sameFileName(store)), journal_(journal), applier_(applier) {
  openStores().push_back(this);
  furtif_prefs_watch_page();
  // What an earlier session left unapplied in the journal is applied soon, like a new write.
  if (journal_.hasUnapplied()) noteWrite();
}

BrowserFlusher::~BrowserFlusher() {
  cancelTimer();
  // Even when the store refuses them, the journal's file has the writes (synced by the attempt)
  // and goes to IndexedDB with the store, for the next session to apply.
  if (dirty_ || journal_.hasUnapplied()) {
    apply();
    furtif_prefs_persist();
  }
  std::vector<BrowserFlusher*>& stores = openStores();
  stores.erase(std::remove(stores.begin(), stores.end(), this), stores.end());
}

void BrowserFlusher::noteWrite() {
  dirty_ = true;
  if (!scheduled_) schedule(flushDelay);
}

void BrowserFlusher::requestFlush() {
  if (dirty_ || journal_.hasUnapplied()) schedule(std::chrono::milliseconds(0));
}

void BrowserFlusher::flushNow() {
  cancelTimer();
  if (!dirty_ && !journal_.hasUnapplied()) return;
  // The store refused the writes (out of memory): the journal keeps them for the next look.
  if (!apply()) {
    schedule(flushDelay);
    return;
  }
  dirty_ = false;
  furtif_prefs_persist();
}

bool BrowserFlusher::apply() {
  // The locks are no-ops in the browser (one thread, no other process); taken as the journal's
  // rules want them.
  WriteJournal::Lock applying = journal_.applyLock();
  if (!applier_.apply(journal_)) return false;
  WriteJournal::Lock appending = journal_.appendLock();
  journal_.startOverIfApplied();
  return true;
}

void BrowserFlusher::onTimer(void* flusher) {
  auto* self = static_cast<BrowserFlusher*>(flusher);
  self->scheduled_ = false;
  self->flushNow();
}

void BrowserFlusher::schedule(std::chrono::milliseconds delay) {
  cancelTimer();
  timer_ = emscripten_set_timeout(onTimer, static_cast<double>(delay.count()), this);
  scheduled_ = true;
}

void BrowserFlusher::cancelTimer() {
  if (scheduled_) emscripten_clear_timeout(timer_);
  scheduled_ = false;
}

void BrowserFlusher::flushAll() {
  // A copy of the list: a flush never opens or closes a store, but nothing depends on that.
  const std::vector<BrowserFlusher*> stores = openStores();
  for (BrowserFlusher* store : stores) store->flushNow();
}

bool BrowserFlusher::isOpen(const std::filesystem::path& store) {
  const std::filesystem::path name = sameFileName(store);
  const std::vector<BrowserFlusher*>& stores = openStores();
  return std::any_of(stores.begin(), stores.end(), [&](const BrowserFlusher* open) { return open->store_ == name; });
}

// ---- The browser build's side of the store --------------------------------------------------

std::filesystem::path StoreFlusher::defaultFile() { return storeInBrowser; }

// The browser's mmap copies the file: a second user of the store in this page would write into a
// copy of the journal of its own, which neither user would read, and whose copy back into the
// file could bring older writes back.
void StoreFlusher::refuseSecondUser(const std::filesystem::path& file) {
  if (BrowserFlusher::isOpen(file)) {
    failStore(file, "is already open in this page; the browser cannot share it between two users");
  }
}

// A rollback journal: WAL's index lives in memory shared between connections, which the browser
// has not. No sync either: the file system is memory, and what lasts is the copy into
// IndexedDB, taken between two transactions when the store file alone holds everything.
void StoreFlusher::configure(StoreConnection& game) {
  Statement mode = game.prepare("PRAGMA journal_mode = DELETE");
  if (sqlite3_step(mode.get()) != SQLITE_ROW) game.failSql("cannot set its journal");
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
  const std::string_view journalMode = text ? text : "";
  if (journalMode != "delete") failStore(game.file, "cannot leave its journal mode '" + std::string(journalMode) + "'");
  mode.reset();
  game.exec("PRAGMA synchronous = OFF", "cannot set its writes");
  // The one connection keeps its lock and its page cache between transactions: otherwise every
  // read (the front end's options and the menu's score, each frame) first looks for another
  // connection's hot journal with a stat of the file system, which in the browser costs more
  // than the read.
  game.exec("PRAGMA locking_mode = EXCLUSIVE", "cannot keep its lock");
}

// The game's own connection: the page has one thread, and one connection needs no shared memory.
std::unique_ptr<StoreFlusher> StoreFlusher::start(StoreConnection& game, WriteJournal& journal,
                                                  JournalApplier& applier) {
  return std::make_unique<BrowserFlusher>(game.file, journal, applier);
}

}  // namespace furtif

// The page is being hidden or left: what the store holds goes to IndexedDB now.
extern "C" EMSCRIPTEN_KEEPALIVE void furtif_prefs_flush_all() { furtif::BrowserFlusher::flushAll(); }
