// Applies the write journal to the store, on one SQLite connection: the flusher's in the
// background, the game's own when the journal is full.
#pragma once

#include <string>

#include "engine/prefs/WriteJournal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace furtif {

class JournalApplier {
 public:
  static constexpr const char* upsertSql =
      "INSERT INTO preferences (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
  static constexpr const char* removeSql = "DELETE FROM preferences WHERE key = ?1";

  // `connection` stays its caller's.
  explicit JournalApplier(sqlite3* connection);
  ~JournalApplier();
  JournalApplier(const JournalApplier&) = delete;
  JournalApplier& operator=(const JournalApplier&) = delete;

  // Applies the writes not applied yet in one transaction, after syncing the journal, so that
  // whatever the store holds from it is on disk in the journal's order too. The caller holds
  // the journal's apply lock. False on failure, nothing applied; the connection says why.
  bool apply(WriteJournal& journal);
  // Checkpoints the store's log (which syncs it, then the store); true when all of it is in.
  bool checkpoint();
  // Why the last `apply` failed.
  const std::string& failure() const { return failure_; }

 private:
  bool prepare();
  bool store(const WriteJournal::Entry& entry);
  bool fail(std::string why);

  sqlite3* connection_;
  std::string failure_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
};

}  // namespace furtif
