// The preferences store on SQLite.
//
// One table of key -> value, where the value is an INTEGER or a TEXT. Our files carry an
// application id and a format version in the SQLite header, so anything else (an unrelated
// database, a damaged file, a newer format) is refused before a single byte is written.
// A write goes into the store's write journal, a file mapped into memory: in the operating
// system's hands when the call returns, so a killed process loses nothing, and no SQLite on the
// game's thread. WalFlusher applies the journal to the store (WAL mode, synchronous=NORMAL) and
// syncs it off the game's thread within a fraction of a second. Reads look in the journal first.
#include "platform/Preferences.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/prefs/JournalApplier.h"
#include "engine/prefs/WalFlusher.h"
#include "engine/prefs/WriteJournal.h"

namespace furtif {
namespace {

// "Frtf" in the header's application id field.
constexpr std::uint32_t applicationId = 0x46727466;
constexpr std::uint32_t formatVersion = 1;

constexpr const char* schemaSql =
    "CREATE TABLE preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value ANY NOT NULL CHECK (typeof(value) = 'text' OR"
    "   (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))"
    ") STRICT, WITHOUT ROWID";

constexpr int busyTimeoutMs = 2000;

// The game's connection waits for a lock in short naps first: the flusher holds the write
// lock for one sync at most, and SQLite's own handler would sleep a whole millisecond at once.
constexpr int shortNaps = 40;
constexpr int shortNapMicroseconds = 50;

int waitBriefly(void*, int attempt) {
  if (attempt < shortNaps) {
    std::this_thread::sleep_for(std::chrono::microseconds(shortNapMicroseconds));
    return 1;
  }
  const int waitedMs = (shortNaps * shortNapMicroseconds) / 1000 + (attempt - shortNaps);
  if (waitedMs >= busyTimeoutMs) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

std::string quoteText(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

[[noreturn]] void fail(const std::filesystem::path& file, std::string_view what) {
  throw PreferencesError("preferences file " + quoteText(file) + ": " + std::string(what));
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Leaves a prepared statement ready for its next use, whatever happens in between.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// One SQLite connection to the store, with the checks that report a failure naming the file.
struct Connection {
  Connection(const std::filesystem::path& file, std::string vfs) : file(file), vfs(std::move(vfs)) {}
  ~Connection() { sqlite3_close_v2(handle); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[noreturn]] void failSql(std::string_view doing) const {
    fail(file, std::string(doing) + ": " + sqlite3_errmsg(handle));
  }

  void exec(const char* sql, std::string_view doing) const {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) failSql(doing);
  }

  Statement prepare(const char* sql) const {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      failSql("cannot read it as a preferences store");
    }
    return Statement(raw);
  }

  // The single integer a pragma or a count query returns.
  std::int64_t queryInt(const char* sql, std::string_view doing) const {
    Statement statement = prepare(sql);
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW) failSql(doing);
    return sqlite3_column_int64(statement.get(), 0);
  }

  void bindKey(sqlite3_stmt* statement, std::string_view key) const {
    // A null pointer would bind SQL NULL, not the empty key. SQLITE_STATIC: the key outlives
    // every use, which ends before the caller returns.
    const char* bytes = key.data() ? key.data() : "";
    if (sqlite3_bind_text64(statement, 1, bytes, key.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) {
      failSql("cannot use key");
    }
  }

  void stepDone(sqlite3_stmt* statement, std::string_view doing) const {
    if (sqlite3_step(statement) != SQLITE_DONE) failSql(doing);
  }

  std::filesystem::path file;
  std::string vfs;  // empty: SQLite's default
  sqlite3* handle = nullptr;
};

void createParentFolder(const std::filesystem::path& file) {
  std::filesystem::path parent = file.parent_path();
  if (parent.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) fail(file, "cannot create its folder: " + error.message());
}

void refuseNonFile(const std::filesystem::path& file) {
  std::error_code error;
  auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (error) fail(file, "cannot inspect it: " + error.message());
  if (status.type() == std::filesystem::file_type::directory) fail(file, "is a directory, not a preferences store");
  if (status.type() != std::filesystem::file_type::regular) fail(file, "is not a regular file");
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

// Judges an existing file by its SQLite header before SQLite touches it: opening a foreign
// database could roll back its journal or checkpoint its WAL, which would change it.
void checkHeader(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    fail(file, std::string("cannot open it: ") + std::strerror(errno));
  }
  std::array<unsigned char, 100> header{};
  ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  int readError = errno;
  ::close(fd);
  if (got < 0) fail(file, std::string("cannot read it: ") + std::strerror(readError));
  if (got == 0) return;  // a new, empty file becomes a store
  constexpr std::string_view magic("SQLite format 3\0", 16);
  if (static_cast<std::size_t>(got) < header.size() || !std::equal(magic.begin(), magic.end(), header.begin())) {
    fail(file, "is not a preferences store (not an SQLite database); left untouched");
  }
  if (bigEndian32(&header[68]) != applicationId) {
    fail(file, "is another program's SQLite database, not a Furtif preferences store; left untouched");
  }
  std::uint32_t version = bigEndian32(&header[60]);
  if (version != formatVersion) {
    fail(file, "has preferences format " + std::to_string(version) + ", this build reads format " +
                   std::to_string(formatVersion) + "; left untouched");
  }
}

void openConnection(Connection& db) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  int rc = sqlite3_open_v2(db.file.c_str(), &db.handle, flags, db.vfs.empty() ? nullptr : db.vfs.c_str());
  if (rc != SQLITE_OK) {
    std::string reason = db.handle ? sqlite3_errmsg(db.handle) : sqlite3_errstr(rc);
    fail(db.file, "cannot open it: " + reason);
  }
  // SQLite quietly falls back to read-only; a store we cannot write would lose every write.
  if (sqlite3_db_readonly(db.handle, "main") == 1) fail(db.file, "cannot open it for writing");
  sqlite3_busy_timeout(db.handle, busyTimeoutMs);
  // Our schema is fixed; nothing in a file should run code or reach other files.
  sqlite3_db_config(db.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db.handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db.handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

// A brand-new file (no page written yet) becomes a store; the check and the creation share one
// write transaction so that two processes starting together cannot both initialise it.
// `created` runs inside it, before another process can use the new store.
void initialiseIfEmpty(Connection& db, const std::function<void()>& created) {
  if (db.queryInt("PRAGMA page_count", "is not a preferences store") != 0) return;
  db.exec("BEGIN IMMEDIATE", "cannot initialise it");
  try {
    // Inside the transaction page 1 already counts, so look for another process's work instead.
    bool untouched = db.queryInt("PRAGMA application_id", "cannot initialise it") == 0 &&
                     db.queryInt("SELECT count(*) FROM sqlite_schema", "cannot initialise it") == 0;
    if (untouched) {
      db.exec(("PRAGMA application_id = " + std::to_string(applicationId)).c_str(), "cannot initialise it");
      db.exec(("PRAGMA user_version = " + std::to_string(formatVersion)).c_str(), "cannot initialise it");
      db.exec(schemaSql, "cannot initialise it");
      created();
    }
    db.exec("COMMIT", "cannot initialise it");
  } catch (...) {
    sqlite3_exec(db.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// SQLite's report opens with a "*** in database main ***" banner, then one line per fault.
std::string firstFault(std::string_view report) {
  while (!report.empty()) {
    std::string_view line = report.substr(0, report.find('\n'));
    if (!line.starts_with("***")) return std::string(line);
    report.remove_prefix(std::min(report.size(), line.size() + 1));
  }
  return "no detail";
}

void checkStoreIntact(const Connection& db) {
  Statement check = db.prepare("PRAGMA quick_check");
  if (sqlite3_step(check.get()) != SQLITE_ROW) db.failSql("is damaged");
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  std::string_view verdict = text ? text : "no verdict";
  if (verdict != "ok") fail(db.file, "is damaged (" + firstFault(verdict) + "); left untouched");
  std::int64_t columns = db.queryInt(
      "SELECT count(*) FROM pragma_table_info('preferences') WHERE name IN ('key', 'value')",
      "is not a preferences store");
  if (columns != 2) fail(db.file, "lacks the preferences table; left untouched");
}

// Leaving the rollback journal needs the file to itself, and SQLite does not run the busy
// handler for that switch: another process merely reading the new store makes it fail at
// once. So it is retried here for as long as the busy time-out would have waited.
bool switchToWal(const Connection& db) {
  Statement mode = db.prepare("PRAGMA journal_mode = WAL");
  const int rc = sqlite3_step(mode.get());
  if (rc == SQLITE_ROW) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    return text && std::string_view(text) == "wal";
  }
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
  db.failSql("cannot set its journal");
}

void configureDurability(Connection& db) {
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  while (!switchToWal(db)) {
    if (Clock::now() >= giveUp) db.failSql("cannot set its journal (the file stayed busy)");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  db.exec("PRAGMA synchronous = NORMAL", "cannot set durable writes");
  // Checkpoints sync the disk: the flusher runs them, never a write on the game's thread.
  sqlite3_wal_autocheckpoint(db.handle, 0);
  sqlite3_busy_handler(db.handle, waitBriefly, nullptr);
}

// The flusher's own connection to the store, already checked and in WAL mode.
std::unique_ptr<WalFlusher> startFlusher(const std::filesystem::path& file, const std::string& vfs,
                                         WriteJournal& journal) {
  Connection flusherConnection(file, vfs);
  openConnection(flusherConnection);
  flusherConnection.exec("PRAGMA synchronous = NORMAL", "cannot set durable writes");
  sqlite3* handle = std::exchange(flusherConnection.handle, nullptr);
  return std::make_unique<WalFlusher>(handle, journal);
}

}  // namespace

struct Preferences::Database {
  Database(const std::filesystem::path& file, const std::string& vfs) : connection(file, vfs) {}

  Connection connection;  // closed after the statements below are finalised
  Statement select;
  Statement upsert;
  Statement remove;
  Statement listAll;
  std::unique_ptr<WriteJournal> journal;
  std::unique_ptr<JournalApplier> applier;  // on `connection`, when the journal is full
  std::unique_ptr<WalFlusher> flusher;      // first to go: its last flush precedes the close

  void writeThroughStore(const std::filesystem::path& file, std::string_view key, const Value* value,
                         WriteJournal::Appended why);
  void writeToStore(std::string_view key, const Value* value);
};

Preferences::Preferences(const std::filesystem::path& file) : Preferences(file, OpenOptions{}) {}

Preferences::Preferences(const std::filesystem::path& file, const OpenOptions& options)
    : file_(file), db_(std::make_unique<Database>(file, options.vfs)) {
  refuseNonFile(file_);
  checkHeader(file_);
  createParentFolder(file_);
  openConnection(db_->connection);
  const std::filesystem::path journal = WriteJournal::besideStore(file_);
  initialiseIfEmpty(db_->connection, [&] {
    db_->journal = std::make_unique<WriteJournal>(journal, file_, WriteJournal::Records::discard);
  });
  checkStoreIntact(db_->connection);
  configureDurability(db_->connection);
  db_->select = db_->connection.prepare("SELECT value FROM preferences WHERE key = ?1");
  db_->upsert = db_->connection.prepare(JournalApplier::upsertSql);
  db_->remove = db_->connection.prepare(JournalApplier::removeSql);
  db_->listAll = db_->connection.prepare("SELECT key, value FROM preferences ORDER BY key");
  if (!db_->journal) db_->journal = std::make_unique<WriteJournal>(journal, file_, WriteJournal::Records::keep);
  db_->applier = std::make_unique<JournalApplier>(db_->connection.handle);
  db_->flusher = startFlusher(file_, db_->connection.vfs, *db_->journal);
}

Preferences::~Preferences() = default;

std::filesystem::path Preferences::defaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // The XDG rule: a relative value is invalid and ignored.
  if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
    return std::filesystem::path(dataHome) / "furtif" / "preferences.sqlite3";
  }
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? std::filesystem::path(home) : std::filesystem::current_path();
  return base / ".local" / "share" / "furtif" / "preferences.sqlite3";
}

namespace {

std::string columnText(sqlite3_stmt* statement, int column) {
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

Preferences::Value columnValue(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_INTEGER) {
    return static_cast<int>(sqlite3_column_int64(statement, column));  // the schema keeps it in range
  }
  return columnText(statement, column);
}

}  // namespace

std::optional<Preferences::Value> Preferences::read(std::string_view key) const {
  std::optional<WriteJournal::Entry> journalled = db_->journal->find(key);
  if (journalled && !journalled->inStore) return std::move(journalled->value);
  sqlite3_stmt* statement = db_->select.get();
  StatementUse use(statement);
  db_->connection.bindKey(statement, key);
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) db_->connection.failSql("cannot read a preference");
  return columnValue(statement, 0);
}

void Preferences::write(std::string_view key, const Value* value) {
  const WriteJournal::Appended appended = db_->journal->append(key, value);
  if (appended != WriteJournal::Appended::yes) db_->writeThroughStore(file_, key, value, appended);
  ++changes_;
  db_->flusher->noteWrite();
}

// The journal is full, or the write would never fit in it: the journal is applied here, on the
// game's thread (the disk waits the flusher spares it), and started over.
void Preferences::Database::writeThroughStore(const std::filesystem::path& file, std::string_view key,
                                              const Value* value, WriteJournal::Appended why) {
  WriteJournal& journal = *this->journal;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  while (true) {
    {
      WriteJournal::Lock applying = journal.applyLock();
      if (!applier->apply(journal)) fail(file, "cannot write a preference: " + applier->failure());
      const bool synced = applier->checkpoint();
      WriteJournal::Lock appending = journal.appendLock();
      const bool emptied = synced && (journal.startOverIfApplied() || journal.empty());
      if (why == WriteJournal::Appended::full) {
        if (emptied && journal.appendLocked(key, value) == WriteJournal::Appended::yes) {
          return;
        }
      } else if (emptied && journal.sync()) {
        // Nothing older of this key is left to apply again after a power cut; the mark tells
        // readers to look in the store.
        if (journal.appendInStoreMarkLocked(key) == WriteJournal::Appended::yes) {
          writeToStore(key, value);
          return;
        }
      }
    }
    // Another process's reader holds the store's log, or its writes filled the journal again.
    if (std::chrono::steady_clock::now() >= giveUp) fail(file, "cannot write a preference: the store stayed busy");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Preferences::Database::writeToStore(std::string_view key, const Value* value) {
  sqlite3_stmt* statement = value ? upsert.get() : remove.get();
  StatementUse use(statement);
  connection.bindKey(statement, key);
  int rc = SQLITE_OK;
  if (const int* number = value ? std::get_if<int>(value) : nullptr) {
    rc = sqlite3_bind_int(statement, 2, *number);
  } else if (value) {
    const std::string& text = std::get<std::string>(*value);
    rc = sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) connection.failSql("cannot write a preference");
  connection.stepDone(statement, "cannot write a preference");
}

int Preferences::getInt(std::string_view key) const {
  std::optional<Value> value = read(key);
  const int* number = value ? std::get_if<int>(&*value) : nullptr;
  return number ? *number : 0;
}

std::string Preferences::getString(std::string_view key) const {
  std::optional<Value> value = read(key);
  std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text ? std::move(*text) : std::string();
}

bool Preferences::hasKey(std::string_view key) const { return read(key).has_value(); }

void Preferences::setInt(std::string_view key, int value) {
  const Value stored = value;
  write(key, &stored);
}

void Preferences::setString(std::string_view key, std::string_view value) {
  const Value stored = std::string(value);
  write(key, &stored);
}

void Preferences::deleteKey(std::string_view key) { write(key, nullptr); }

void Preferences::flushSoon() { db_->flusher->requestFlush(); }

std::vector<std::pair<std::string, Preferences::Value>> Preferences::all() const {
  sqlite3_stmt* statement = db_->listAll.get();
  std::map<std::string, Value, std::less<>> entries;
  {
    StatementUse use(statement);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      entries.emplace(columnText(statement, 0), columnValue(statement, 1));
    }
    if (rc != SQLITE_DONE) db_->connection.failSql("cannot list the preferences");
  }
  for (WriteJournal::Entry& entry : db_->journal->entries()) {
    if (entry.inStore) continue;  // the store's value, read above
    if (entry.value) entries.insert_or_assign(std::move(entry.key), std::move(*entry.value));
    else entries.erase(entry.key);
  }
  return {std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end())};
}

}  // namespace furtif
