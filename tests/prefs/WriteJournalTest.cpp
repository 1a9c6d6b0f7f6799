// The store's write journal: what other users of the store see, what happens when it fills up or
// a write never fits in it, and what a power cut can leave in it.
#include "engine/prefs/WriteJournal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Preferences.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeThenDieBySigkill;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Two stores open on one file, as two processes would have them: each sees the other's writes at
// once, before either has flushed, and the last write of a key wins wherever it was made.
TEST(WriteJournal, TwoUsersOfAStoreSeeEachOthersWritesAtOnce) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  Preferences first(file);
  Preferences second(file);
  first.setInt("Score", 100);
  EXPECT_EQ(second.getInt("Score"), 100);
  second.setInt("Score", 200);
  second.setString("Armes", "couteaugun");
  EXPECT_EQ(first.getInt("Score"), 200);
  first.deleteKey("Armes");
  EXPECT_FALSE(second.hasKey("Armes"));
  first.flushSoon();
  second.setInt("Score", 300);
  const std::vector<std::pair<std::string, Preferences::Value>> expected{{"Score", 300}};
  EXPECT_EQ(first.all(), expected);
  EXPECT_EQ(second.all(), expected);
}

// More writes than the journal holds between two flushes, and values that never fit in it: each
// reads back at once and after reopening, the last write of each key winning.
TEST(WriteJournal, WritesPastItsRoomAndValuesLargerThanItReachTheStore) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  const std::string huge(WriteJournal::fileBytes * 2, 'h');
  {
    Preferences prefs(file);
    for (int i = 0; i < 3000; ++i) prefs.setString("Kill" + std::to_string(i % 50), std::string(40, 'a') + std::to_string(i));
    prefs.setString("Armes", huge);
    EXPECT_EQ(prefs.getString("Armes"), huge);
    prefs.setString("lastArme", "ak47");
    prefs.setString("Armes", "couteau");  // journalled again after going around it
    prefs.setString("Big", huge);
    EXPECT_EQ(prefs.getString("Armes"), "couteau");
    EXPECT_EQ(prefs.getString("Kill49"), std::string(40, 'a') + "2999");
    EXPECT_EQ(prefs.all().size(), 53u);
  }
  Preferences reopened(file);
  EXPECT_EQ(reopened.getString("Armes"), "couteau");
  EXPECT_EQ(reopened.getString("Big"), huge);
  EXPECT_EQ(reopened.getString("lastArme"), "ak47");
  EXPECT_EQ(reopened.getString("Kill0"), std::string(40, 'a') + "2950");
}

// The flusher applies and starts the journal over while the game's thread keeps writing to it:
// no write is lost or read back wrong, whenever the two meet.
TEST(WriteJournal, WritesRacingTheFlushersRestartsAreAllKept) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  constexpr int writes = 6000;
  {
    Preferences prefs(file);
    for (int i = 1; i <= writes; ++i) {
      prefs.setString("Kill" + std::to_string(i % 500), std::to_string(i));
      if (i % 3 == 0) prefs.flushSoon();
      ASSERT_EQ(prefs.getString("Kill" + std::to_string(i % 500)), std::to_string(i)) << i;
    }
    EXPECT_EQ(prefs.all().size(), 500u);
  }
  Preferences reopened(file);
  for (int i = writes - 499; i <= writes; ++i) EXPECT_EQ(reopened.getString("Kill" + std::to_string(i % 500)), std::to_string(i));
}

// The journal's records, as a power cut could leave them: the bytes of the file at an offset.
void damageByte(const fs::path& journal, std::streamoff at) {
  std::fstream bytes(journal, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekg(at);
  char byte = 0;
  bytes.read(&byte, 1);
  bytes.seekp(at);
  byte = static_cast<char>(byte ^ 0x5a);
  bytes.write(&byte, 1);
}

// A record torn by a power cut ends the journal: what precedes it is kept, what follows is lost
// (it was never applied, or the journal would have been synced past it), and writes go on after
// the last good record.
TEST(WriteJournal, ATornRecordEndsTheJournalAndWritesGoOnAfterTheLastGoodOne) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  { Preferences created(file); }
  writeThenDieBySigkill(file, [](Preferences& prefs) {
    prefs.setInt("Score", 1);        // record 1: 28 + 5 bytes, padded to 40
    prefs.setString("Armes", "ak");  // record 2
    prefs.setInt("Niveau", 3);       // record 3
  });
  damageByte(WriteJournal::besideStore(file), WriteJournal::recordsStart + 40 + 30);

  {
    Preferences prefs(file);
    EXPECT_EQ(prefs.getInt("Score"), 1);
    EXPECT_FALSE(prefs.hasKey("Armes"));
    EXPECT_FALSE(prefs.hasKey("Niveau"));
    prefs.setInt("Erreur404", 7);
    EXPECT_EQ(prefs.getInt("Erreur404"), 7);  // read back from the journal, before any flush
  }
  Preferences reopened(file);
  const std::vector<std::pair<std::string, Preferences::Value>> expected{{"Erreur404", 7}, {"Score", 1}};
  EXPECT_EQ(reopened.all(), expected);
}

// A store removed with its journal left beside it (holding a killed writer's writes): a new store
// in its place starts empty, the old writes are not brought into it.
TEST(WriteJournal, ANewStoreDoesNotTakeTheWritesOfARemovedOne) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  writeThenDieBySigkill(file, [](Preferences& prefs) { prefs.setInt("Score", 99); });
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  ASSERT_TRUE(fs::exists(WriteJournal::besideStore(file)));
  Preferences fresh(file);
  EXPECT_TRUE(fresh.all().empty());
  fresh.setInt("Niveau", 2);
  EXPECT_EQ(fresh.all().size(), 1u);
}

// A journal that is not ours is refused, naming the store and the journal, and left as it was.
TEST(WriteJournal, AForeignJournalIsRefusedAndLeftUntouched) {
  TempFolder folder;
  const fs::path file = folder / "prefs.sqlite3";
  { Preferences created(file); }
  const fs::path journal = WriteJournal::besideStore(file);
  {
    std::ofstream foreign(journal, std::ios::binary | std::ios::trunc);
    foreign << std::string(WriteJournal::fileBytes, 'x');
  }
  try {
    Preferences prefs(file);
    ADD_FAILURE() << "opened";
  } catch (const PreferencesError& error) {
    EXPECT_THAT(error.what(), AllOf(HasSubstr(file.string()), HasSubstr(journal.string()),
                                    HasSubstr("not a Furtif write journal")));
  }
  std::ifstream in(journal, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(WriteJournal::fileBytes, 'x'));
}

}  // namespace
}  // namespace furtif
