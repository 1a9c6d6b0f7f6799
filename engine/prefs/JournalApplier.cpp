/*
 * Replays pending journal entries into the preferences table through two cached statements, an
 * upsert and a delete. apply() prepares them on first use, snapshots the entries with their end
 * position, and marks the journal applied up to there only after COMMIT succeeds. checkpoint() is
 * separate, for callers to run afterwards.
 */
#include "engine/prefs/JournalApplier.h"

#include <sqlite3.h>

#include <cstdint>
#include <variant>
#include <vector>

namespace furtif {

JournalApplier::JournalApplier(sqlite3* connection) : connection_(connection) {}

JournalApplier::~JournalApplier() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
}

bool JournalApplier::fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool JournalApplier::prepare() {
  if (upsert_ && remove_) return true;
  if (sqlite3_prepare_v3(connection_, upsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(connection_, removeSql, -1, SQLITE_PREPARE_PERSISTENT, &remove_, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(connection_));
  }
  return true;
}

bool JournalApplier::store(const WriteJournal::Entry& entry) {
  sqlite3_stmt* statement = entry.value ? upsert_ : remove_;
  // SQLITE_STATIC makes no copy: the entry outlives the step, and the bindings are cleared before
  // returning.
  sqlite3_bind_text64(statement, 1, entry.key.data(), entry.key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (entry.value) {
    if (const int* number = std::get_if<int>(&*entry.value)) {
      sqlite3_bind_int(statement, 2, *number);
    } else {
      const std::string& text = std::get<std::string>(*entry.value);
      sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
  }
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return done;
}

bool JournalApplier::apply(WriteJournal& journal) {
  if (!journal.hasUnapplied()) return true;
  if (!prepare()) return false;
  if (!journal.sync()) return fail("cannot sync the write journal");
  std::uint32_t end = 0;
  const std::vector<WriteJournal::Entry> entries = journal.unapplied(end);
  // Takes the write lock up front, so a busy store fails before any entry is stored.
  if (sqlite3_exec(connection_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite3_errmsg(connection_));
  }
  bool stored = true;
  for (const WriteJournal::Entry& entry : entries) {
    // The store already holds an inStore key's value; replaying the entry could overwrite or
    // delete it.
    if (!entry.inStore && !(stored = store(entry))) break;
  }
  if (stored && sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
    journal.markApplied(end);
    return true;
  }
  // Saved first, because ROLLBACK would replace the connection's message.
  fail(sqlite3_errmsg(connection_));
  // Some errors, such as a full disk, may already have rolled back.
  if (!sqlite3_get_autocommit(connection_)) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool JournalApplier::checkpoint() {
  int logFrames = 0;
  int checkpointed = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(connection_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
  // A passive checkpoint can succeed partially: 7 of 10 frames copied gives false.
  return rc == SQLITE_OK && checkpointed >= logFrames;
}

}  // namespace furtif
