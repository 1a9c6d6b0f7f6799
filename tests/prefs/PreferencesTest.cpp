/*
 * Exercises Preferences on real files in temporary folders, mostly by writing through one instance
 * and reading through a second one opened on the same path. The inner braces in those tests close
 * the first instance, so what the second one reads came from disk. Other cases prepare the file by
 * other means, such as raw bytes, plain SQLite statements or a child process killed after its
 * writes. Opening it must then give back the stored values, or throw a PreferencesError and leave
 * the folder as it was.
 */
#include "platform/Preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <optional>
#include <set>
#include <thread>

#include "tests/support/KilledWriter.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using test::TempFolder;
using test::writeThenDieBySigkill;

// The stream buffer iterators copy bytes as they are, without skipping white space. A file that
// cannot be opened reads as an empty string.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, so shorter content leaves no tail of the old. Empty content still
// creates the file, with zero bytes.
void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names of the direct children, subfolders not entered. A set makes two listings comparable, since
// directory iteration has no fixed order.
std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs SQL on a file with plain SQLite, as another program would.
void runSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper alone, which is why it returns void; the calling test
  // goes on.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message belongs to SQLite and is null on success, so it is copied before being freed.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  // Checked last, so that a failed statement still frees the message and closes the database.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

TEST(Preferences, ValuesSurviveClosingAndReopening) {
  TempFolder folder;
  // Neither folder exists yet: opening the store has to create them.
  fs::path file = folder / "nested/deeper/prefs.sqlite3";
  {
    Preferences prefs(file);
    prefs.setInt("Score", 1200);
    prefs.setInt("Min", INT_MIN);
    prefs.setInt("Max", INT_MAX);
    prefs.setString("Armes", "couteau,gun");
    prefs.setString("Texte", "ACHETÉ");
    prefs.setString("Vide", "");
    // The s suffix keeps all three bytes; a plain literal would end at the zero and store just
    // "a".
    prefs.setString("Nul", "a\0b"s);
    // A second write of a key replaces the first: 1300 is read back below and Score is listed
    // once.
    prefs.setInt("Score", 1300);
  }
  Preferences prefs(file);
  EXPECT_EQ(prefs.getInt("Score"), 1300);
  EXPECT_EQ(prefs.getInt("Min"), INT_MIN);
  EXPECT_EQ(prefs.getInt("Max"), INT_MAX);
  EXPECT_EQ(prefs.getString("Armes"), "couteau,gun");
  EXPECT_EQ(prefs.getString("Texte"), "ACHETÉ");
  // Asked with hasKey because an absent key also reads as an empty string.
  EXPECT_TRUE(prefs.hasKey("Vide"));
  EXPECT_EQ(prefs.getString("Nul"), "a\0b"s);

  std::vector<std::string> keys;
  for (const auto& [key, value] : prefs.all()) keys.push_back(key);
  // The eight writes leave seven keys, listed in sorted order rather than in the order written.
  EXPECT_EQ(keys, (std::vector<std::string>{"Armes", "Max", "Min", "Nul", "Score", "Texte", "Vide"}));
}

TEST(Preferences, AbsentKeysReadAsZeroAndEmpty) {
  TempFolder folder;
  Preferences prefs(folder / "prefs.sqlite3");
  EXPECT_EQ(prefs.getInt("Niveau"), 0);
  EXPECT_EQ(prefs.getString("lastArme"), "");
  EXPECT_FALSE(prefs.hasKey("Niveau"));

  // A deleted key must be indistinguishable from one never written.
  prefs.setInt("Niveau", 4);
  prefs.deleteKey("Niveau");
  EXPECT_FALSE(prefs.hasKey("Niveau"));
  EXPECT_EQ(prefs.getInt("Niveau"), 0);
  // Deleting an absent key is accepted and adds nothing.
  prefs.deleteKey("never written");
  EXPECT_TRUE(prefs.all().empty());
}

TEST(Preferences, WritingTheOtherKindReplacesTheValue) {
  TempFolder folder;
  fs::path file = folder / "prefs.sqlite3";
  {
    Preferences prefs(file);
    prefs.setInt("k", 7);
    // A key holds one value of one kind. The string "7" takes the place of the integer 7 and is
    // not converted back when read as an integer.
    prefs.setString("k", "7");
  }
  Preferences prefs(file);
  EXPECT_EQ(prefs.getInt("k"), 0) << "an integer read of a string key gives the absent value";
  EXPECT_EQ(prefs.getString("k"), "7");
  // The same in the other direction, this time without reopening: the string is gone once an
  // integer is written.
  prefs.setInt("k", 9);
  EXPECT_EQ(prefs.getString("k"), "");
  EXPECT_EQ(prefs.getInt("k"), 9);
  ASSERT_EQ(prefs.all().size(), 1u);
  EXPECT_EQ(prefs.all()[0].second, Preferences::Value(9));
}

TEST(Preferences, KeysAndValuesAreStoredLiterally) {
  // Keys that would go wrong if pasted into SQL text, taken for a pattern or a parameter, or cut
  // short. "x" stands beside "x\0y" because the two would collide if a key ended at its zero byte.
  const std::vector<std::string> keys = {
      "'; DROP TABLE preferences; --", "\" OR 1=1 --", "a'b", "%", "_", "?1", ":key", "", "x\0y"s, "x",
  };
  TempFolder folder;
  fs::path file = folder / "prefs.sqlite3";
  {
    Preferences prefs(file);
    // Values start at 1 because 0 is what an absent key gives. Each is distinct, so a collision
    // shows: "x\0y" holds 9 and "x" holds 10.
    for (std::size_t i = 0; i < keys.size(); ++i) prefs.setInt(keys[i], static_cast<int>(i) + 1);
    prefs.setString("value", "'); DELETE FROM preferences; --");
  }
  Preferences prefs(file);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(prefs.getInt(keys[i]), static_cast<int>(i) + 1) << i;
  EXPECT_EQ(prefs.getString("value"), "'); DELETE FROM preferences; --");
  // Ten keys and "value" make 11 entries; fewer would mean that two keys had merged.
  EXPECT_EQ(prefs.all().size(), keys.size() + 1);
  // Would be found if "a'b" had been cut at its quote.
  EXPECT_FALSE(prefs.hasKey("a"));
  // A default view has a null data pointer where "" has a real one; both must reach the entry
  // holding 8.
  EXPECT_EQ(prefs.getInt(std::string_view()), prefs.getInt("")) << "a default view is the empty key";
}

// The store is closed by the time this returns, so callers may then alter the file's bytes or open
// it with plain SQLite. Without a fill the result is a new store with no entries.
fs::path makeStore(const fs::path& file, const std::function<void(Preferences&)>& fill = {}) {
  Preferences prefs(file);
  if (fill) fill(prefs);
  return file;
}

// One thing that must not open as a store. The make function builds it in the given folder and
// returns the path to open.
struct RefusedCase {
  const char* name;
  std::function<fs::path(const TempFolder&)> make;
  const char* reason;  // part of the message
};

const RefusedCase refusedCases[] = {
    {"random bytes",
     [](const TempFolder& folder) {
       // The fixed seed gives the same 8192 bytes on each run, so a failure can be repeated.
       std::mt19937 generator(7);
       std::string bytes(8192, '\0');
       for (char& c : bytes) c = static_cast<char>(generator());
       writeBytes(folder / "prefs.sqlite3", bytes);
       return folder / "prefs.sqlite3";
     },
     "not an SQLite database"},
    {"a short text file",
     [](const TempFolder& folder) {
       writeBytes(folder / "prefs.txt", "Score=100\n");
       return folder / "prefs.txt";
     },
     "not an SQLite database"},
    {"a foreign SQLite database",
     [](const TempFolder& folder) {
       // The table has the store's own table name and its key and value columns, so a matching
       // table must not be enough for a database to be accepted.
       runSql(folder / "other.db", "CREATE TABLE preferences (key TEXT, value ANY); INSERT INTO preferences VALUES ('Score', 5)");
       return folder / "other.db";
     },
     "another program"},
    {"a store of a newer format",
     [](const TempFolder& folder) {
       fs::path file = makeStore(folder / "prefs.sqlite3");
       // The store stays intact apart from its version number, so that number alone must cause the
       // refusal.
       runSql(file, "PRAGMA user_version = 2");
       return file;
     },
     "format 2"},
    {"a store whose pages are damaged",
     [](const TempFolder& folder) {
       fs::path file = makeStore(folder / "prefs.sqlite3", [](Preferences& prefs) {
         // About 20,000 bytes of values, so that the file extends well past its first 4096 bytes.
         for (int i = 0; i < 200; ++i) prefs.setString("key" + std::to_string(i), std::string(100, 'v'));
       });
       std::string bytes = readBytes(file);
       // The first 4096 bytes, SQLite's header among them, stay intact so that the file still
       // passes for a database. After them every seventh byte is overwritten: 4096, 4103, 4110 and
       // so on.
       for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
       writeBytes(file, bytes);
       return file;
     },
     "damaged"},
    {"a directory",
     [](const TempFolder& folder) {
       fs::create_directory(folder / "prefs.sqlite3");
       return folder / "prefs.sqlite3";
     },
     "directory"},
    {"a path under a regular file",
     [](const TempFolder& folder) {
       writeBytes(folder / "plain", "x");
       // A regular file cannot have children, so this path can neither exist nor be created.
       return folder / "plain" / "prefs.sqlite3";
     },
     "cannot open it"},
};

TEST(Preferences, RefusesWhatIsNotOneOfOurStoresAndLeavesItUntouched) {
  for (const RefusedCase& c : refusedCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::path file = c.make(folder);
    // Taken after the case is built and before the store is opened, so a journal or log file left
    // behind by the refused opening shows up as a new name.
    std::set<std::string> entriesBefore = entriesOf(folder.path());
    std::string bytesBefore = fs::is_regular_file(file) ? readBytes(file) : "";

    try {
      Preferences prefs(file);
      ADD_FAILURE() << "opened";
    } catch (const PreferencesError& error) {
      std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    EXPECT_EQ(entriesOf(folder.path()), entriesBefore);
    // The directory and the path under a file have no bytes to compare. EXPECT_TRUE keeps a
    // failure from printing the whole binary content.
    if (fs::is_regular_file(file)) {
      EXPECT_TRUE(readBytes(file) == bytesBefore) << "file changed";
    }
  }
}

TEST(Preferences, RefusesAFileItMayNotReadOrWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempFolder folder;
  fs::path file = makeStore(folder / "prefs.sqlite3");
  // The first mode prevents reading, the second allows reading but prevents writing. Each replaces
  // the one before it, as fs::permissions does by default.
  for (auto mode : {fs::perms::none, fs::perms::owner_read}) {
    fs::permissions(file, mode);
    EXPECT_THROW(Preferences{file}, PreferencesError);
  }
}

TEST(Preferences, AnEmptyFileBecomesAStore) {
  TempFolder folder;
  fs::path file = folder / "prefs.sqlite3";
  // Zero bytes are a valid empty database to SQLite, so this is accepted where the short text file
  // above is refused.
  writeBytes(file, "");
  {
    Preferences prefs(file);
    prefs.setInt("Niveau", 3);
  }
  EXPECT_EQ(Preferences(file).getInt("Niveau"), 3);
}

// Processes opening a new store together: while one holds its write lock (initialising it, or
// switching it to WAL), SQLite refuses another's switch at once instead of waiting, which used
// to fail with "database is locked".
TEST(Preferences, OpeningWaitsForAnotherProcessWritingANewStore) {
  TempFolder folder;
  fs::path file = makeStore(folder / "prefs.sqlite3", [](Preferences& prefs) { prefs.setInt("Score", 5); });
  // Takes the store out of WAL mode, so that the opening below has the switch to make while the
  // lock is held.
  runSql(file, "PRAGMA journal_mode = DELETE");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
  // Its commit waits out the opening's brief reads, as another of our processes would.
  sqlite3_busy_timeout(writer, 5000);
  // IMMEDIATE takes the write lock now rather than at a first write, so it is already held when
  // the store is opened.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  });
  std::optional<int> score;
  std::string failure;
  // The exception is kept as text instead of leaving the test: destroying a thread that has not
  // been joined would end the whole program.
  try {
    score = Preferences(file).getInt("Score");
  } catch (const PreferencesError& e) {
    failure = e.what();
  }
  // Joined before closing, because the thread commits through this same connection.
  release.join();
  sqlite3_close(writer);
  EXPECT_EQ(score, 5) << failure;
}

// The child writes and dies by SIGKILL the moment the call returns: no destructor, no close.
TEST(Preferences, AWriteSurvivesTheProcessBeingKilledRightAfterIt) {
  TempFolder folder;
  // The store starts with Score at 1, so a lost write would read as 1 and a lost store as 0.
  fs::path file = makeStore(folder / "prefs.sqlite3", [](Preferences& prefs) { prefs.setInt("Score", 1); });

  writeThenDieBySigkill(file, [](Preferences& prefs) {
    prefs.setInt("Score", 2);
    prefs.setString("lastArme", "ak47");
  });

  Preferences prefs(file);
  EXPECT_EQ(prefs.getInt("Score"), 2);
  EXPECT_EQ(prefs.getString("lastArme"), "ak47");
}

// Many writes across several background flushes (each starting the log over), then SIGKILL:
// every write the child made is there, the last one included.
TEST(Preferences, WritesAcrossBackgroundFlushesSurviveTheProcessBeingKilled) {
  TempFolder folder;
  fs::path file = makeStore(folder / "prefs.sqlite3");
  // With 20 ms after each round, 60 rounds last at least 1.2 seconds, long enough for several
  // flushes.
  constexpr int writes = 60;

  writeThenDieBySigkill(file, [](Preferences& prefs) {
    for (int i = 1; i <= writes; ++i) {
      prefs.setInt("Score", i);
      prefs.setString("Kill" + std::to_string(i), "ak47");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  Preferences prefs(file);
  EXPECT_EQ(prefs.getInt("Score"), writes);
  // Sixty Kill keys plus the one Score, rewritten each round, make 61.
  EXPECT_EQ(prefs.all().size(), static_cast<std::size_t>(writes + 1));
}

// The value as the store's own file holds it, without its write-ahead log: what has been
// checkpointed (synced) into the store.
std::optional<int> checkpointedScore(const fs::path& file, const fs::path& scratch) {
  fs::create_directories(scratch);
  const fs::path copy = scratch / "copy.sqlite3";
  // The main file is copied alone. Without a log beside it SQLite cannot replay newer writes, and
  // polling the copy takes no lock on the live store.
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  // Stays empty if the copy cannot be opened or read, as when it was taken in the middle of a
  // checkpoint; the caller then tries again.
  std::optional<int> score;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = 'Score'", -1, &select, nullptr) == SQLITE_OK &&
        sqlite3_step(select) == SQLITE_ROW) {
      score = sqlite3_column_int(select, 0);
    }
    // Finalizing a null statement does nothing, and the handle is closed even after a failed open,
    // since SQLite may still have allocated it.
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return score;
}

// A write reaches the store's file (synced) with nobody closing it: on its own in the background,
// sooner when asked (a scene change), and at the latest when the store closes.
TEST(Preferences, WritesReachTheStoreFileWithoutClosingIt) {
  enum class Flush { OnItsOwn, Asked, ByClosing };
  for (Flush how : {Flush::OnItsOwn, Flush::Asked, Flush::ByClosing}) {
    SCOPED_TRACE(static_cast<int>(how));
    TempFolder folder;
    fs::path file = makeStore(folder / "prefs.sqlite3", [](Preferences& prefs) { prefs.setInt("Score", 1); });
    // Held by pointer so that one case can close the store early while the others keep it open
    // during the polling.
    auto prefs = std::make_unique<Preferences>(file);
    prefs->setInt("Score", 2);
    if (how == Flush::Asked) prefs->flushSoon();
    if (how == Flush::ByClosing) prefs.reset();
    // Generous for a loaded machine; the flush itself is due within a quarter of a second.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::optional<int> score = checkpointedScore(file, folder / "scratch");
    // An empty result also differs from 2, so an unreadable copy means another try.
    while (score != 2 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      score = checkpointedScore(file, folder / "scratch");
    }
    EXPECT_EQ(score, 2);
  }
}

// Puts an environment variable back at the end of the scope, whether it had a value, was empty or
// was not set. The name is kept as a pointer and must outlive the object. Copying is disabled
// because a copy would restore the variable a second time.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // Copied into a string because a later setenv may invalidate the pointer from getenv.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Preferences, DefaultPathFollowsTheXdgDataHome) {
  // Both are saved before the first setenv, so later tests find the original values.
  ScopedEnv xdg("XDG_DATA_HOME");
  ScopedEnv home("HOME");
  setenv("HOME", "/home/joueur", 1);

  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(Preferences::defaultPath(), fs::path("/data/xdg/furtif/preferences.sqlite3"));
  // An empty or relative value counts as not set, so the path falls back to .local/share under
  // HOME.
  for (const char* ignored : {"", "relative/dir"}) {
    setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(Preferences::defaultPath(), fs::path("/home/joueur/.local/share/furtif/preferences.sqlite3")) << ignored;
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(Preferences::defaultPath(), fs::path("/home/joueur/.local/share/furtif/preferences.sqlite3"));
}

}  // namespace
}  // namespace furtif
