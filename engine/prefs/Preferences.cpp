// The preferences store on SQLite.
//
// One table of key -> value, where the value is an INTEGER or a TEXT. Our files carry an
// application id and a format version in the SQLite header, so anything else (an unrelated
// database, a damaged file, a newer format) is refused before a single byte is written.
// A write goes into the store's write journal, a file mapped into memory: in the operating
// system's hands when the call returns, so a killed process loses nothing, and no SQLite on the
// game's thread. The build's flusher (StoreFlusher.h; WalFlusher on the desktop: WAL mode,
// synchronous=NORMAL, its own thread) applies the journal to the store and makes it last within
// a fraction of a second. Reads look in the journal first.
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
#include "engine/prefs/StoreConnection.h"
#include "engine/prefs/StoreFlusher.h"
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

constexpr int busyTimeoutMs = StoreConnection::busyTimeoutMs;

void createParentFolder(const std::filesystem::path& file) {
  std::filesystem::path parent = file.parent_path();
  if (parent.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) failStore(file, "cannot create its folder: " + error.message());
}

void refuseNonFile(const std::filesystem::path& file) {
  std::error_code error;
  auto status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (error) failStore(file, "cannot inspect it: " + error.message());
  if (status.type() == std::filesystem::file_type::directory) failStore(file, "is a directory, not a preferences store");
  if (status.type() != std::filesystem::file_type::regular) failStore(file, "is not a regular file");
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
    failStore(file, std::string("cannot open it: ") + std::strerror(errno));
  }
  std::array<unsigned char, 100> header{};
  ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  int readError = errno;
  ::close(fd);
  if (got < 0) failStore(file, std::string("cannot read it: ") + std::strerror(readError));
  if (got == 0) return;  // a new, empty file becomes a store
  constexpr std::string_view magic("SQLite format 3\0", 16);
  if (static_cast<std::size_t>(got) < header.size() || !std::equal(magic.begin(), magic.end(), header.begin())) {
    failStore(file, "is not a preferences store (not an SQLite database); left untouched");
  }
  if (bigEndian32(&header[68]) != applicationId) {
    failStore(file, "is another program's SQLite database, not a Furtif preferences store; left untouched");
  }
  std::uint32_t version = bigEndian32(&header[60]);
  if (version != formatVersion) {
    failStore(file, "has preferences format " + std::to_string(version) + ", this build reads format " +
                   std::to_string(formatVersion) + "; left untouched");
  }
}

// A brand-new file (no page written yet) becomes a store; the check and the creation share one
// write transaction so that two processes starting together cannot both initialise it.
// `created` runs inside it, before another process can use the new store.
void initialiseIfEmpty(StoreConnection& db, const std::function<void()>& created) {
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

void checkStoreIntact(const StoreConnection& db) {
  Statement check = db.prepare("PRAGMA quick_check");
  if (sqlite3_step(check.get()) != SQLITE_ROW) db.failSql("is damaged");
  auto text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  std::string_view verdict = text ? text : "no verdict";
  if (verdict != "ok") failStore(db.file, "is damaged (" + firstFault(verdict) + "); left untouched");
  std::int64_t columns = db.queryInt(
      "SELECT count(*) FROM pragma_table_info('preferences') WHERE name IN ('key', 'value')",
      "is not a preferences store");
  if (columns != 2) failStore(db.file, "lacks the preferences table; left untouched");
}

}  // namespace

struct Preferences::Database {
  Database(const std::filesystem::path& file, const std::string& vfs) : connection(file, vfs) {}

  StoreConnection connection;  // closed after the statements below are finalised
  Statement select;
  Statement upsert;
  Statement remove;
  Statement listAll;
  std::unique_ptr<WriteJournal> journal;
  std::unique_ptr<JournalApplier> applier;  // on `connection`, when the journal is full
  std::unique_ptr<StoreFlusher> flusher;    // first to go: its last flush precedes the close

  void writeThroughStore(const std::filesystem::path& file, std::string_view key, const Value* value,
                         WriteJournal::Appended why);
  void writeToStore(std::string_view key, const Value* value);
};

Preferences::Preferences(const std::filesystem::path& file) : Preferences(file, OpenOptions{}) {}

Preferences::Preferences(const std::filesystem::path& file, const OpenOptions& options)
    : file_(file), db_(std::make_unique<Database>(file, options.vfs)) {
  StoreFlusher::refuseSecondUser(file_);
  refuseNonFile(file_);
  checkHeader(file_);
  createParentFolder(file_);
  db_->connection.open();
  const std::filesystem::path journal = WriteJournal::besideStore(file_);
  initialiseIfEmpty(db_->connection, [&] {
    db_->journal = std::make_unique<WriteJournal>(journal, file_, WriteJournal::Records::discard);
  });
  checkStoreIntact(db_->connection);
  StoreFlusher::configure(db_->connection);
  db_->select = db_->connection.prepare("SELECT value FROM preferences WHERE key = ?1");
  db_->upsert = db_->connection.prepare(JournalApplier::upsertSql);
  db_->remove = db_->connection.prepare(JournalApplier::removeSql);
  db_->listAll = db_->connection.prepare("SELECT key, value FROM preferences ORDER BY key");
  if (!db_->journal) db_->journal = std::make_unique<WriteJournal>(journal, file_, WriteJournal::Records::keep);
  db_->applier = std::make_unique<JournalApplier>(db_->connection.handle);
  db_->flusher = StoreFlusher::start(db_->connection, *db_->journal, *db_->applier);
}

Preferences::~Preferences() = default;

std::filesystem::path Preferences::defaultPath() { return StoreFlusher::defaultFile(); }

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
      if (!applier->apply(journal)) failStore(file, "cannot write a preference: " + applier->failure());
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
    if (std::chrono::steady_clock::now() >= giveUp) failStore(file, "cannot write a preference: the store stayed busy");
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
