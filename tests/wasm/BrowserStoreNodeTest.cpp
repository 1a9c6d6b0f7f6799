// The browser build's preferences store under node: the real store, journal, SQLite and
// BrowserFlusher with its page side (BrowserFlusher.pre.js/.lib.js), with copies into a folder
// on disk standing in for IndexedDB (store_harness.pre.js).
//
//   store_test.js checks          the flusher's rules, in one run
//   store_test.js reload-cycle    one session of a killed-tab cycle (run.sh runs several): what
//                                 it loads must be a state it wrote, no older than the last copy
#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "engine/prefs/BrowserFlusher.h"
#include "platform/Preferences.h"
#include "tests/wasm/NodeCheck.h"

// Drives the preferences store through its flusher and compares three things: what the game reads
// back, what the store file holds, and how many copies the page has started. The EM_JS functions
// steer and question the FurtifTest object, which plays the page and its storage. In the checks
// mode the cases share one store file and one set of copy settings, so their order matters:
// several expect the value an earlier case left. The reload-cycle mode runs a single session that
// writes until a timer ends the process, and judges the state left by the session before it.
EM_JS(int, test_copies, (), { return FurtifTest.copies; });
EM_JS(int, test_most_copies_at_once, (), { return FurtifTest.maxInFlight; });
EM_JS(void, test_use_copies, (), { FurtifTest.useCopies(); });
// The settings hold until the next call, so a case that changes them puts back a plain 20 ms copy
// for those that follow.
EM_JS(void, test_set_copy, (int refuse, int silent, int delayMs), {
  FurtifTest.refuse = !!refuse;
  FurtifTest.silent = !!silent;
  FurtifTest.delayMs = delayMs;
});
EM_JS(void, test_hide_page, (), { FurtifTest.setVisibility("hidden"); });
EM_JS(void, test_show_page, (), { FurtifTest.setVisibility("visible"); });
EM_JS(void, test_leave_page, (), { FurtifTest.leave(); });
EM_JS(int, test_storage_is, (const char* state), { return Module["furtifStorage"] === UTF8ToString(state) ? 1 : 0; });
EM_JS(int, test_printed_count, (const char* part), {
  var wanted = UTF8ToString(part);
  return FurtifTest.printed.filter(function(line) { return line.indexOf(wanted) >= 0; }).length;
});
// The number also goes to the sidecar, because the process is about to be killed and the next
// session has to learn how far this one got.
EM_JS(void, test_note_written, (int counter), {
  FurtifTest.written = counter;
  FurtifTest.writeSidecar({written : counter});
});
EM_JS(int, test_sidecar, (int durable), {
  var state = FurtifTest.readSidecar();
  return durable ? state.durable : state.written;
});
// A timer can only fire while the C++ code sleeps, so the kill falls inside letThePageRun and
// never between two writes of the same frame.
EM_JS(void, test_kill_after, (int ms), { setTimeout(function() { process.exit(0); }, ms); });

namespace furtif {
namespace {

using nodecheck::check;
using nodecheck::checkEqual;

constexpr const char* storeFile = "/prefs/preferences.sqlite3";
constexpr int flushMs = static_cast<int>(BrowserFlusher::flushDelay.count());

// What the store's file holds, read by a connection of its own (as the next session would) from
// a copy of its bytes, as IndexedDB gets them: the game's connection keeps the file itself locked.
std::optional<int> intInFile(const char* key) {
  constexpr const char* copyFile = "/tmp/store-as-copied.sqlite3";
  {
    // The inner block closes both streams before SQLite opens the copy; otherwise its last bytes
    // could still sit in the stream's buffer.
    std::ifstream from(storeFile, std::ios::binary);
    std::ofstream to(copyFile, std::ios::binary | std::ios::trunc);
    to << from.rdbuf();
  }
  sqlite3* db = nullptr;
  std::optional<int> value;
  if (sqlite3_open_v2(copyFile, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
      // A missing key, like a failed open or a missing table, leaves the result empty, which no
      // expected number equals.
      if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int(select, 0);
    }
    sqlite3_finalize(select);
  }
  // SQLite can hand back a connection even when opening fails, so it is closed in either case,
  // after its statement.
  sqlite3_close(db);
  return value;
}

// Lets the page's event loop run: timers fire, copies answer.
void letThePageRun(int ms) { emscripten_sleep(static_cast<unsigned>(ms)); }

// Must run before test_use_copies, while the page still has no storage to copy to. It leaves Score
// at 5 in the file, which the next case counts on.
void checkRefusedBrowserStartsInMemory() {
  check(test_storage_is("memory"), "no IndexedDB under node: the store says it lives in memory");
  check(test_printed_count("Sauvegarde impossible") == 1, "the player is told once, in French");
  check(test_printed_count("IndexedDB absent") == 1, "and why");
  Preferences prefs(storeFile);
  prefs.setInt("Score", 5);
  letThePageRun(flushMs + 100);
  checkEqual(prefs.getInt("Score"), 5, "the game plays on with its store in memory");
  checkEqual(intInFile("Score"), std::optional<int>(5), "flushed into the store file");
  checkEqual(test_copies(), 0, "nothing is copied over what IndexedDB may hold");
}

void checkAWriteWaitsForNothing() {
  Preferences prefs(storeFile);
  const int copiesBefore = test_copies();
  prefs.setInt("Score", 1200);
  prefs.setString("Armes", "couteau");
  checkEqual(test_copies(), copiesBefore, "no copy during the frame that wrote");
  // 5 is the value left by the case before: the new 1200 is so far visible only through prefs.
  checkEqual(intInFile("Score"), std::optional<int>(5), "no SQLite write during that frame either");
  checkEqual(prefs.getInt("Score"), 1200, "the write reads back at once");
  letThePageRun(flushMs + 100);
  checkEqual(intInFile("Score"), std::optional<int>(1200), "in the store file within the flush delay");
  checkEqual(test_copies(), copiesBefore + 1, "and copied once");
  // 200 writes without a pause give the event loop no turn, so they all fall into one flush, and
  // the file ends with the last value, 199.
  for (int i = 0; i < 200; ++i) prefs.setInt("Kills", i);
  letThePageRun(flushMs + 100);
  checkEqual(test_copies(), copiesBefore + 2, "a burst of writes is one flush and one copy");
  checkEqual(intInFile("Kills"), std::optional<int>(199), "its last write wins");
  letThePageRun(flushMs + 100);
  checkEqual(test_copies(), copiesBefore + 2, "no copy without a write");
}

void checkASceneChangeFlushesOnTheNextTurn() {
  Preferences prefs(storeFile);
  prefs.setInt("Score", 1300);
  prefs.flushSoon();
  // 1200 comes from the case before. The file may change only once the code yields, even though a
  // flush has been requested.
  checkEqual(intInFile("Score"), std::optional<int>(1200), "not inside the frame that asked");
  letThePageRun(1);
  checkEqual(intInFile("Score"), std::optional<int>(1300), "on the event loop's next turn");
}

void checkCopiesRunOneAtATime() {
  test_set_copy(0, 0, 150);
  Preferences prefs(storeFile);
  const int copiesBefore = test_copies();
  // The requests come about 10 ms apart while a copy is set to take 150 ms, so the second and
  // third arrive during the first copy.
  for (int score : {1, 2, 3}) {
    prefs.setInt("Score", score);
    prefs.flushSoon();
    letThePageRun(10);
  }
  checkEqual(test_copies(), copiesBefore + 1, "while one copy runs, later ones wait");
  // Long enough for the rest of the first copy and a whole second one, about 300 ms together.
  letThePageRun(500);
  checkEqual(test_copies(), copiesBefore + 2, "the requests made meanwhile become one more copy");
  checkEqual(test_most_copies_at_once(), 1, "never two at once");
  test_set_copy(0, 0, 20);
}

void checkHidingOrLeavingThePageFlushesAtOnce() {
  Preferences prefs(storeFile);
  prefs.setInt("Score", 40);
  const int copiesBefore = test_copies();
  test_hide_page();
  // Nothing yields between the event and this read, so the flush must have happened inside the
  // event's handler. A page being hidden may get no later turn.
  checkEqual(intInFile("Score"), std::optional<int>(40), "hidden: in the store file before the event returns");
  checkEqual(test_copies(), copiesBefore + 1, "and its copy started");
  test_show_page();
  // Lets the first copy finish, so that the one for leaving the page does not have to queue behind
  // it.
  letThePageRun(100);
  prefs.setInt("Score", 41);
  test_leave_page();
  checkEqual(intInFile("Score"), std::optional<int>(41), "left: the same");
  letThePageRun(flushMs + 100);
  checkEqual(test_copies(), copiesBefore + 2, "the timer set by the write finds nothing left to do");
}

void checkARefusedCopyIsToldAndTriedAgain() {
  Preferences prefs(storeFile);
  // Earlier cases have already printed this notice, so only the difference is compared.
  const int noticesBefore = test_printed_count("Sauvegarde impossible");
  test_set_copy(1, 0, 20);
  prefs.setInt("Score", 50);
  prefs.flushSoon();
  letThePageRun(100);
  check(test_storage_is("memory"), "a refused copy: the page says the store lives in memory");
  checkEqual(test_printed_count("QuotaExceededError"), 1, "the player is told why");
  test_set_copy(0, 0, 20);
  prefs.setInt("Score", 51);
  prefs.flushSoon();
  letThePageRun(100);
  check(test_storage_is("persistent"), "the next write's copy goes through again");

  test_set_copy(0, 1, 20);
  prefs.setInt("Score", 52);
  prefs.flushSoon();
  // The silent copy never reports back, so this wait must outlast the flusher's own patience with
  // it.
  letThePageRun(500);
  check(test_storage_is("memory"), "a copy that never answers counts as refused");
  // One notice for the refusal and one for the silence. The successful copy in between made the
  // second a new change of state.
  checkEqual(test_printed_count("Sauvegarde impossible"), noticesBefore + 2, "one notice each time it changes");
  test_set_copy(0, 0, 20);
  const int copiesBefore = test_copies();
  prefs.setInt("Score", 53);
  prefs.flushSoon();
  letThePageRun(100);
  checkEqual(test_copies(), copiesBefore + 1, "and does not hold the later ones back");
  check(test_storage_is("persistent"), "which go through");
}

void checkASecondUserInThePageIsRefused() {
  Preferences prefs(storeFile);
  try {
    // The same file spelled another way: comparing the paths as plain text would let this second
    // user in.
    Preferences second("/prefs/../prefs/preferences.sqlite3");
    check(false, "a second user of the store was let in");
  } catch (const PreferencesError& error) {
    check(std::string(error.what()).find("/prefs/../prefs/preferences.sqlite3") != std::string::npos,
          std::string("the refusal names the file: ") + error.what());
  }
  prefs.setInt("Score", 60);
  checkEqual(prefs.getInt("Score"), 60, "the first user goes on");
  Preferences other("/prefs/other.sqlite3");
  other.setInt("Score", 1);
  checkEqual(other.getInt("Score"), 1, "another store of the page opens");
}

int checks() {
  nodecheck::runCase("ABrowserWithoutIndexedDBPlaysOnInMemoryAndSaysSo", checkRefusedBrowserStartsInMemory);
  // From here on copies go to the folder; the first case needed them absent.
  test_use_copies();
  nodecheck::runCase("AWriteWaitsForNoFlushAndNoCopy", checkAWriteWaitsForNothing);
  nodecheck::runCase("ASceneChangeFlushesOnTheNextTurn", checkASceneChangeFlushesOnTheNextTurn);
  nodecheck::runCase("CopiesRunOneAtATimeAndNoRequestIsLost", checkCopiesRunOneAtATime);
  nodecheck::runCase("HidingOrLeavingThePageFlushesAtOnce", checkHidingOrLeavingThePageFlushesAtOnce);
  nodecheck::runCase("ARefusedCopyIsToldAndTriedAgain", checkARefusedCopyIsToldAndTriedAgain);
  nodecheck::runCase("ASecondUserInThePageIsRefused", checkASecondUserInThePageIsRefused);
  return nodecheck::finish("BrowserStoreNodeTest");
}

// One session of a tab killed at a random moment: it finds the last session's state as its last
// copy left it, then writes on until the kill. "Counter" and "Text" are written together, in
// the same frame, so no copy may hold one without the other.
int reloadCycle(unsigned seed) {
  test_use_copies();
  // Both numbers are read before this session writes, since test_note_written replaces the second.
  const int durable = test_sidecar(1);
  const int written = test_sidecar(0);
  int counter = 0;
  nodecheck::runCase("AKilledTabComesBackToAStateItWroteNoOlderThanItsLastCopy", [&] {
    // This store lives only inside the case. It has to be closed before the one below opens the
    // same file, as a second user would be refused.
    Preferences prefs(storeFile);
    counter = prefs.getInt("Counter");
    // Counter 0 means nothing was ever saved, and the text must then be empty; counter 7 must come
    // with "v7".
    checkEqual(prefs.getString("Text"), counter ? "v" + std::to_string(counter) : std::string(),
               "the two values of one frame come back together (counter " + std::to_string(counter) + ")");
    // With a last copy of 12 and a last write of 15, any counter from 12 to 15 is sound: a copy
    // may have finished without being noted, but a finished one may not be lost.
    check(counter >= durable, "no older than the last finished copy: " + std::to_string(counter) +
                                  " >= " + std::to_string(durable));
    check(counter <= written, "nothing that was not written: " + std::to_string(counter) +
                                  " <= " + std::to_string(written));
  });
  std::printf("loaded counter %d (last copy %d, last write %d)\n", counter, durable, written);
  // The kill ends the program: this session's tally is the case above.
  if (nodecheck::finish("BrowserStoreNodeTest") != 0) return 1;
  std::mt19937 random(seed);
  // Between 300 and 1199 ms. The timer exits with 0, so a session that passed its case ends as a
  // success although the loop below never returns.
  test_kill_after(300 + static_cast<int>(random() % 900));
  Preferences prefs(storeFile);
  // Counting goes on from the last number written, not the one loaded, so a number lost in a kill
  // is never used twice.
  for (int next = written + 1;; ++next) {
    prefs.setInt("Counter", next);
    prefs.setString("Text", "v" + std::to_string(next));
    // Noted before the page gets a turn, so no copy can hold a number higher than the sidecar's.
    test_note_written(next);
    // About one write in four asks for an early flush and the others wait for the delay, so kills
    // land at different stages of flushing and copying.
    if (random() % 4 == 0) prefs.flushSoon();
    letThePageRun(static_cast<int>(random() % 60));
  }
}

}  // namespace
}  // namespace furtif

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "checks";
  if (mode == "reload-cycle") return furtif::reloadCycle(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u);
  return furtif::checks();
}
