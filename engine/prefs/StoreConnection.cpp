/*
 * Wraps one SQLite handle so that failed SQL surfaces as a PreferencesError carrying the store's
 * path. The handle is null until open(), which has to succeed before statements are prepared or
 * run. The helpers hand failSql a phrase for what they were doing; it adds SQLite's last message
 * on the handle, and failStore throws. Statement owns a prepared statement, while StatementUse
 * brackets one run of it.
 */
#include "engine/prefs/StoreConnection.h"

#include <sqlite3.h>

#include "platform/Preferences.h"

namespace furtif {
namespace {

std::string quoteText(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

}  // namespace

void failStore(const std::filesystem::path& file, std::string_view what) {
  throw PreferencesError("preferences file " + quoteText(file) + ": " + std::string(what));
}

void StatementDeleter::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

// A reset keeps the bindings, and bindKey lends SQLite the caller's bytes without a copy, so
// clearing them drops a pointer that would otherwise outlive the key.
StatementUse::~StatementUse() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

// Closing a null handle does nothing, which suits a connection whose handle was moved out, as
// StoreFlusher::start does.
StoreConnection::~StoreConnection() { sqlite3_close_v2(handle); }

void StoreConnection::open() {
  // NOMUTEX: two threads must not use this handle at once. EXRESCODE: codes come back extended, so
  // comparing with SQLITE_BUSY needs rc & 0xff.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags, vfs.empty() ? nullptr : vfs.c_str());
  if (rc != SQLITE_OK) {
    // The handle is null only when SQLite could not allocate it; otherwise the destructor closes
    // it, even after a failed open.
    std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    failStore(file, "cannot open it: " + reason);
  }
  // SQLite quietly falls back to read-only; a store we cannot write would lose every write.
  if (sqlite3_db_readonly(handle, "main") == 1) failStore(file, "cannot open it for writing");
  sqlite3_busy_timeout(handle, busyTimeoutMs);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

void StoreConnection::failSql(std::string_view doing) const {
  failStore(file, std::string(doing) + ": " + sqlite3_errmsg(handle));
}

void StoreConnection::exec(const char* sql, std::string_view doing) const {
  if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) failSql(doing);
}

Statement StoreConnection::prepare(const char* sql) const {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    failSql("cannot read it as a preferences store");
  }
  return Statement(raw);
}

std::int64_t StoreConnection::queryInt(const char* sql, std::string_view doing) const {
  Statement statement = prepare(sql);
  int rc = sqlite3_step(statement.get());
  // A query that yields no row (SQLITE_DONE) counts as a failure too.
  if (rc != SQLITE_ROW) failSql(doing);
  return sqlite3_column_int64(statement.get(), 0);
}

void StoreConnection::bindKey(sqlite3_stmt* statement, std::string_view key) const {
  // A null pointer would bind SQL NULL, not the empty key. SQLITE_STATIC: the key outlives
  // every use, which ends before the caller returns.
  const char* bytes = key.data() ? key.data() : "";
  if (sqlite3_bind_text64(statement, 1, bytes, key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
    failSql("cannot use key");
  }
}

void StoreConnection::stepDone(sqlite3_stmt* statement, std::string_view doing) const {
  if (sqlite3_step(statement) != SQLITE_DONE) failSql(doing);
}

}  // namespace furtif
