// The preferences store's journal of recent writes: a small file beside the store, mapped into
// memory by every process that has the store open.
//
// A write is copied into the mapping, which is the operating system's page cache: once the copy
// is published the write survives the program being killed, without a system call on the data's
// way and without running SQLite on the caller's thread (SQLite's code and the kernel's file
// paths, cold after a frame's work, cost a write about 100 us here). The store's flusher applies
// the journal to the SQLite store in the background, syncs it, and starts the journal over.
//
// Layout: a header (magic, format, epoch, tail, applied end) and records from `recordsStart`,
// each 8-byte aligned: size, CRC-32 of the rest, epoch, kind, key and value. Records are
// published by moving the tail past them; starting over bumps the epoch, so a record of an
// earlier epoch still in the file is never read as a new one. Writers from any process append
// under a lock on the journal's byte 0, one applier at a time holds byte 1 (open file
// description locks: released when the process dies, never by closing another descriptor).
//
// Power cut: the journal is synced before anything in it is applied, so every applied record
// is on disk in order; a record torn by the cut ends the records (its CRC or epoch fails), and
// only unapplied writes after the last sync are lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Preferences.h"

namespace furtif {

class WriteJournal {
 public:
  static constexpr std::uint32_t fileBytes = 64 * 1024;
  static constexpr std::uint32_t recordsStart = 64;

  // A write as the journal holds it. No value: the key was deleted. `inStore`: the key's value
  // was written to the store directly (too large for the journal); read it there.
  struct Entry {
    std::string key;
    std::optional<Preferences::Value> value;
    bool inStore = false;
  };

  // What a record holds; its numbers belong to the file's layout, in the source.
  enum class RecordKind : std::uint8_t;

  // `discard`: the store has just been created, so whatever a journal left beside it holds
  // belongs to a store since removed.
  enum class Records { keep, discard };

  // Opens the journal `file` (creating and sizing it) for the store `store`, which names every
  // failure, and repairs a tail that a power cut left past torn records.
  WriteJournal(const std::filesystem::path& file, const std::filesystem::path& store, Records records);
  ~WriteJournal();
  WriteJournal(const WriteJournal&) = delete;
  WriteJournal& operator=(const WriteJournal&) = delete;

  // The journal beside a store file.
  static std::filesystem::path besideStore(const std::filesystem::path& store);

  enum class Appended { yes, full, tooLarge };
  // Appends and publishes one write (`value` null: a deletion). `full`: apply the journal and
  // start over first; `tooLarge`: a record of this size never fits, write it to the store.
  Appended append(std::string_view key, const Preferences::Value* value);
  // The same, by a caller that holds the append lock.
  Appended appendLocked(std::string_view key, const Preferences::Value* value);
  // Marks `key` as written to the store directly; the caller holds the append lock.
  Appended appendInStoreMarkLocked(std::string_view key);

  // The latest journalled write of `key`, if any.
  std::optional<Entry> find(std::string_view key) const;
  // Every journalled write, in order.
  std::vector<Entry> entries() const;

  // The applier's side, under `ApplyLock`.
  bool hasUnapplied() const;
  bool empty() const;
  // The writes not applied yet, and the offset `markApplied` takes once they are in the store.
  std::vector<Entry> unapplied(std::uint32_t& end) const;
  void markApplied(std::uint32_t end);
  // Starts over if every write is applied (the store having synced them); the caller holds the
  // append lock as well. True if it did.
  bool startOverIfApplied();
  // Syncs the journal file to disk; false when the system refuses.
  bool sync() const;

  // Locks on the journal, held for a scope; blocking. A lock on the file does not exclude the
  // other threads of its holder (the flusher shares the descriptor), so a mutex goes with it.
  class Lock {
   public:
    Lock(const WriteJournal& journal, int byte);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    std::lock_guard<std::mutex> threads_;
    int fd_;
    int byte_;
  };
  Lock appendLock() const { return Lock(*this, 0); }
  Lock applyLock() const { return Lock(*this, 1); }

 private:
  struct Header;
  Header& header() const;
  // Reads the records of the current epoch in [from, to), stopping at the first invalid one.
  std::vector<Entry> read(std::uint32_t from, std::uint32_t to, std::uint32_t* validEnd) const;
  // `read(to, epoch)` over the records published so far, again until no start-over came between.
  template <class Read>
  auto underOneEpoch(Read&& read) const;
  Appended appendRecord(std::string_view key, const Preferences::Value* value, RecordKind kind);
  void openFile();
  void initialiseOrCheckHeader();
  void repairTail();

  std::filesystem::path file_;
  std::filesystem::path store_;
  int fd_ = -1;
  unsigned char* map_ = nullptr;
  mutable std::mutex lockMutexes_[2];
};

}  // namespace furtif
