// The persistent key-value store of the game: integers and strings by key.
//
// A write survives the program being killed the moment the call returns; it reaches the disk
// itself within a second, off the caller's thread, so a power cut loses at most the writes of
// the last second. An absent integer reads 0, an absent string "".
// A key holds one kind of value; writing the other kind replaces it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace furtif {

class PreferencesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Preferences {
 public:
  using Value = std::variant<int, std::string>;

  // How a store is opened; the game always uses the defaults.
  struct OpenOptions {
    // The name of an SQLite VFS its caller has registered (tests: a disk that fills up);
    // empty for SQLite's default.
    std::string vfs;
  };

  // Opens or creates the store at `file`, creating its folder. Throws PreferencesError, naming
  // the file, when it cannot be opened or is not a preferences store; it never replaces one.
  explicit Preferences(const std::filesystem::path& file);
  Preferences(const std::filesystem::path& file, const OpenOptions& options);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Where the game keeps its store: $XDG_DATA_HOME/furtif, else ~/.local/share/furtif.
  static std::filesystem::path defaultPath();

  int getInt(std::string_view key) const;
  std::string getString(std::string_view key) const;
  bool hasKey(std::string_view key) const;
  void setInt(std::string_view key, int value);
  void setString(std::string_view key, std::string_view value);
  void deleteKey(std::string_view key);
  // Syncs the writes made so far to disk now, on another thread (a scene change); the store
  // also does so within a second of a write and when it is closed.
  void flushSoon();
  // How many writes and deletions this store has taken since it was opened: a reader that
  // caches what it read looks again only when the count has moved.
  std::uint64_t changes() const { return changes_; }

  // Every key with its value, sorted by key.
  std::vector<std::pair<std::string, Value>> all() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::optional<Value> read(std::string_view key) const;
  // `value` null: the key is deleted.
  void write(std::string_view key, const Value* value);

  struct Database;
  std::filesystem::path file_;
  std::unique_ptr<Database> db_;
  std::uint64_t changes_ = 0;
};

}  // namespace furtif
