// One SQLite connection to the preferences store, with the checks that report a failure naming
// the file. Shared by the store itself and by each build's flusher.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace furtif {

// Throws PreferencesError naming the store `file`.
[[noreturn]] void failStore(const std::filesystem::path& file, std::string_view what);

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Leaves a prepared statement ready for its next use, whatever happens in between.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse();
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

struct StoreConnection {
  // How long a connection waits for another's lock before it gives up.
  static constexpr int busyTimeoutMs = 2000;

  StoreConnection(const std::filesystem::path& file, std::string vfs) : file(file), vfs(std::move(vfs)) {}
  ~StoreConnection();
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  // Opens the file read-write (creating it), refuses a file SQLite would only read, and turns on
  // the defences: our schema is fixed, nothing in a file may run code or reach other files.
  void open();

  [[noreturn]] void failSql(std::string_view doing) const;
  void exec(const char* sql, std::string_view doing) const;
  Statement prepare(const char* sql) const;
  // The single integer a pragma or a count query returns.
  std::int64_t queryInt(const char* sql, std::string_view doing) const;
  void bindKey(sqlite3_stmt* statement, std::string_view key) const;
  void stepDone(sqlite3_stmt* statement, std::string_view doing) const;

  std::filesystem::path file;
  std::string vfs;  // empty: SQLite's default
  sqlite3* handle = nullptr;
};

}  // namespace furtif
