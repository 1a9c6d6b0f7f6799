/*
 * Keeps recent key writes in a fixed-size file mapped into memory, as checksummed records behind a
 * header. The constructor opens, sizes and maps the file, then creates or checks the header and
 * repairs the tail. An append copies its record past the tail and only then moves the tail; find
 * and entries walk the records without a lock and repeat if the epoch changed meanwhile. For the
 * applier, unapplied returns the pending entries, markApplied records how far the store has them,
 * and startOverIfApplied empties the journal by raising the epoch. Epoch, tail and appliedEnd are
 * shared between threads and processes, so they are accessed atomically.
 */
#include "engine/prefs/WriteJournal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace furtif {

// These numbers are stored in the file. recordAt accepts the whole range from number to inStore,
// so the kinds have to stay contiguous, and 0 is left out so that zeroed bytes are no record.
enum class WriteJournal::RecordKind : std::uint8_t { number = 1, text = 2, deleted = 3, inStore = 4 };

// Lies at offset 0 of the mapping. tail and appliedEnd are byte offsets from the start of the
// file, with recordsStart <= appliedEnd <= tail once repairTail has run.
struct WriteJournal::Header {
  char magic[8];
  std::uint32_t format;
  std::uint32_t epoch;
  std::uint32_t tail;
  std::uint32_t appliedEnd;
};

namespace {

constexpr char journalMagic[8] = {'F', 'r', 't', 'f', 'J', 'r', 'n', 'l'};
constexpr std::uint32_t journalFormat = 1;
using Kind = WriteJournal::RecordKind;


// A record's fixed part; the key's bytes and then a text value's follow it.
struct RecordHead {
  std::uint32_t size;  // the whole record, padded to 8
  std::uint32_t crc;   // of everything after this field
  std::uint32_t epoch;
  Kind kind;
  // Spelled out so that the head has no hidden padding: the CRC covers these bytes, and
  // appendRecord zeroes them.
  std::uint8_t unused[3];
  std::uint32_t keyBytes;
  std::uint32_t textBytes;
  std::int32_t number;
};
constexpr std::size_t headBytes = sizeof(RecordHead);
static_assert(headBytes == 28);
// The CRC starts at offset 8, past size and itself; recordAt checks size by its own rules.
constexpr std::size_t crcFrom = offsetof(RecordHead, epoch);

// Rounds up to a multiple of 8: a 28-byte head with a 5-byte key is 33 bytes and takes 40.
constexpr std::uint32_t padded(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 7) / 8 * 8); }

std::uint32_t crcOf(const unsigned char* bytes, std::size_t count) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(count)));
}

[[noreturn]] void fail(const std::filesystem::path& store, const std::filesystem::path& file, const std::string& what) {
  throw PreferencesError("preferences file '" + store.string() + "': write journal '" + file.string() + "' " + what);
}

// A header word of the shared mapping, loaded and stored atomically with std::atomic's orders:
// std::atomic_ref's own builtins, as the browser build's standard library has no std::atomic_ref.
class SharedWord {
 public:
  explicit SharedWord(std::uint32_t& word) : word_(&word) {}
  std::uint32_t load(std::memory_order order = std::memory_order_seq_cst) const {
    return __atomic_load_n(word_, static_cast<int>(order));
  }
  void store(std::uint32_t value, std::memory_order order = std::memory_order_seq_cst) const {
    __atomic_store_n(word_, value, static_cast<int>(order));
  }

 private:
  std::uint32_t* word_;
};
// SharedWord casts std::memory_order straight to the builtins' constants, which holds only while
// the numbers agree.
static_assert(static_cast<int>(std::memory_order_relaxed) == __ATOMIC_RELAXED);
static_assert(static_cast<int>(std::memory_order_acquire) == __ATOMIC_ACQUIRE);
static_assert(static_cast<int>(std::memory_order_release) == __ATOMIC_RELEASE);
static_assert(static_cast<int>(std::memory_order_seq_cst) == __ATOMIC_SEQ_CST);

SharedWord shared(std::uint32_t& field) { return SharedWord(field); }

// A record where it lies in the mapping.
struct RecordView {
  RecordHead head;
  std::string_view key;
  std::string_view text;
};

// The record at `at` of `map`, if it is whole, of `epoch` and of a kind this build knows.
std::optional<RecordView> recordAt(const unsigned char* map, std::uint32_t at, std::uint32_t to, std::uint32_t epoch) {
  if (at + headBytes > to) return std::nullopt;
  RecordView record;
  RecordHead& head = record.head;
  std::memcpy(&head, map + at, headBytes);
  // A size of at least a head also guarantees that walkRecords moves forward with every record it
  // accepts.
  if (head.size < headBytes || head.size % 8 != 0 || head.size > to - at || head.epoch != epoch) return std::nullopt;
  // Subtracting in this order cannot wrap, where adding two damaged lengths could. With size 40,
  // 12 bytes are left after the head; a 5-byte key then leaves at most 7 for the text.
  if (head.keyBytes > head.size - headBytes || head.textBytes > head.size - headBytes - head.keyBytes) {
    return std::nullopt;
  }
  if (head.kind < Kind::number || head.kind > Kind::inStore) return std::nullopt;
  // Checked last, because it reads as many bytes as the lengths claim, and these are now known to
  // lie within the record. The padding is not covered.
  if (crcOf(map + at + crcFrom, headBytes - crcFrom + head.keyBytes + head.textBytes) != head.crc) return std::nullopt;
  const char* key = reinterpret_cast<const char*>(map + at + headBytes);
  // Both views point into the mapping, whose bytes a later epoch may overwrite; entryOf makes the
  // copies that may be kept.
  record.key = std::string_view(key, head.keyBytes);
  record.text = std::string_view(key + head.keyBytes, head.textBytes);
  return record;
}

// Calls `visit` with each whole record of `epoch` from `from` on, in order; returns where the
// last one ends.
template <class Visit>
std::uint32_t walkRecords(const unsigned char* map, std::uint32_t from, std::uint32_t to, std::uint32_t epoch,
                          Visit&& visit) {
  std::uint32_t at = from;
  // The walk ends at the first record that fails and never searches beyond it, since without a
  // valid size the next start is unknown.
  while (const std::optional<RecordView> record = recordAt(map, at, to, epoch)) {
    visit(*record);
    at += record->head.size;
  }
  return at;
}

WriteJournal::Entry entryOf(const RecordView& record) {
  WriteJournal::Entry entry{std::string(record.key), std::nullopt};
  switch (record.head.kind) {
    case Kind::number: entry.value = record.head.number; break;
    case Kind::text: entry.value = std::string(record.text); break;
    // Leaves the value empty, as inStore does; only the inStore flag tells the two apart.
    case Kind::deleted: break;
    case Kind::inStore: entry.inStore = true; break;
  }
  return entry;
}

}  // namespace

// The mutex is taken before the file lock. The destructor's body drops the file lock first and the
// mutex goes with the members; the other way round, a second thread could enter on the same
// descriptor and then lose its lock to this unlock.
WriteJournal::Lock::Lock(const WriteJournal& journal, int byte)
    : threads_(journal.lockMutexes_[byte]), fd_(journal.fd_), byte_(byte) {
  // Zeroed because open file description locks require l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte_;
  lock.l_len = 1;
  // A signal may interrupt the blocking wait, which is then started again.
  while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
  }
}

WriteJournal::Lock::~Lock() {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte_;
  lock.l_len = 1;
  ::fcntl(fd_, F_OFD_SETLK, &lock);
}

std::filesystem::path WriteJournal::besideStore(const std::filesystem::path& store) {
  std::filesystem::path file = store;
  // Appends to the name without a separator: preferences.sqlite3 gives preferences.sqlite3-writes
  // in the same directory.
  file += "-writes";
  return file;
}

WriteJournal::WriteJournal(const std::filesystem::path& file, const std::filesystem::path& store, Records records)
    : file_(file), store_(store) {
  // A constructor that throws gets no destructor call, so the mapping and descriptor are released
  // here. The append lock is already gone by then, having been unwound with the try block.
  try {
    openFile();
    // Held to the end of the set-up, so that two processes opening a new file do not both
    // initialise it, and no writer publishes while the tail is being repaired.
    Lock appending = appendLock();
    initialiseOrCheckHeader();
    repairTail();
    if (records == Records::discard) {
      // Declares every record applied without applying it, which is what lets startOverIfApplied
      // retire them all.
      shared(header().appliedEnd).store(shared(header().tail).load());
      startOverIfApplied();
    }
  } catch (...) {
    if (map_) ::munmap(map_, fileBytes);
    if (fd_ >= 0) ::close(fd_);
    throw;
  }
}

WriteJournal::~WriteJournal() {
  ::munmap(map_, fileBytes);
  ::close(fd_);
}

void WriteJournal::openFile() {
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) fail(store_, file_, std::string("cannot be opened: ") + std::strerror(errno));
  {
    // Needs only fd_, so it works before the mapping exists. It must end with this block: the
    // constructor takes the same byte again, and its mutex is not recursive.
    Lock appending(*this, 0);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) fail(store_, file_, std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) fail(store_, file_, "is not a regular file");
    // Every block is allocated now: a write into a mapped hole on a full disk would kill the
    // program (SIGBUS) instead of failing.
    if (static_cast<std::size_t>(status.st_size) < fileBytes) {
      // posix_fallocate returns its error instead of setting errno. The bytes it adds read as
      // zero, which initialiseOrCheckHeader takes for a new journal.
      const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(fileBytes));
      if (error != 0) fail(store_, file_, std::string("cannot be created: ") + std::strerror(error));
    }
  }
  void* map = ::mmap(nullptr, fileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) fail(store_, file_, std::string("cannot be mapped: ") + std::strerror(errno));
  // Set only after the check, so the constructor's clean-up never unmaps MAP_FAILED.
  map_ = static_cast<unsigned char*>(map);
}

WriteJournal::Header& WriteJournal::header() const {
  static_assert(sizeof(Header) <= recordsStart);
  return *reinterpret_cast<Header*>(map_);
}

void WriteJournal::initialiseOrCheckHeader() {
  Header& head = header();
  static constexpr char blank[8] = {};
  if (std::memcmp(head.magic, blank, sizeof blank) == 0) {
    head.format = journalFormat;
    // Epochs begin at 1, so blank space, whose epoch reads 0, does not match.
    shared(head.epoch).store(1);
    shared(head.tail).store(recordsStart);
    shared(head.appliedEnd).store(recordsStart);
    // Written last: if the process dies before this, the magic is still blank and the next opener
    // initialises again.
    std::memcpy(head.magic, journalMagic, sizeof journalMagic);
    return;
  }
  if (std::memcmp(head.magic, journalMagic, sizeof journalMagic) != 0) {
    fail(store_, file_, "is not a Furtif write journal; left untouched");
  }
  if (head.format != journalFormat) {
    fail(store_, file_, "has format " + std::to_string(head.format) + ", this build reads format " +
                            std::to_string(journalFormat) + "; left untouched");
  }
}

// Only a power cut leaves torn records below the tail (a killed writer never published its
// record), and no writer from before it is alive: writes go on after the last good record.
void WriteJournal::repairTail() {
  Header& head = header();
  // The stored tail is not relied on to lie within the file; clamping keeps the walk inside the
  // mapping.
  const std::uint32_t tail = std::clamp<std::uint32_t>(shared(head.tail).load(), recordsStart, fileBytes);
  std::uint32_t validEnd = recordsStart;
  // Only the end of the last good record is wanted; the entries are dropped.
  read(recordsStart, tail, &validEnd);
  shared(head.tail).store(validEnd);
  const std::uint32_t applied = shared(head.appliedEnd).load();
  // Brings appliedEnd back into range. With tail and appliedEnd at 200 but the last good record
  // ending at 160, both become 160 and nothing counts as unapplied.
  if (applied < recordsStart || applied > validEnd) shared(head.appliedEnd).store(applied < recordsStart ? recordsStart : validEnd);
}

WriteJournal::Appended WriteJournal::append(std::string_view key, const Preferences::Value* value) {
  Lock appending = appendLock();
  return appendLocked(key, value);
}

WriteJournal::Appended WriteJournal::appendLocked(std::string_view key, const Preferences::Value* value) {
  const Kind kind = !value ? Kind::deleted : std::holds_alternative<std::string>(*value) ? Kind::text : Kind::number;
  return appendRecord(key, value, kind);
}

// Being the newest record of its key, the mark hides older journalled values, and find returns it
// with inStore set.
WriteJournal::Appended WriteJournal::appendInStoreMarkLocked(std::string_view key) {
  return appendRecord(key, nullptr, Kind::inStore);
}

WriteJournal::Appended WriteJournal::appendRecord(std::string_view key, const Preferences::Value* value, Kind kind) {
  const std::string* text = kind == Kind::text ? &std::get<std::string>(*value) : nullptr;
  const std::size_t textBytes = text ? text->size() : 0;
  // Bounding each length alone first keeps the sum small enough for padded's 32-bit result.
  if (key.size() > fileBytes || textBytes > fileBytes) return Appended::tooLarge;
  const std::uint32_t size = padded(headBytes + key.size() + textBytes);
  // An empty journal has 65536 - 64 = 65472 bytes for records, so a larger one fits at no time.
  // One that merely exceeds the room left now is reported as full below.
  if (size > fileBytes - recordsStart) return Appended::tooLarge;
  Header& head = header();
  // Relaxed is enough here: only holders of the append lock change the tail or the epoch.
  const std::uint32_t tail = shared(head.tail).load(std::memory_order_relaxed);
  if (tail + size > fileBytes) return Appended::full;

  RecordHead record{};
  record.size = size;
  record.epoch = shared(head.epoch).load(std::memory_order_relaxed);
  record.kind = kind;
  record.keyBytes = static_cast<std::uint32_t>(key.size());
  record.textBytes = static_cast<std::uint32_t>(textBytes);
  record.number = kind == Kind::number ? std::get<int>(*value) : 0;
  // Everything up to the tail's move is written beyond the published records, where a reader of
  // this epoch does not look.
  unsigned char* at = map_ + tail;
  std::memcpy(at, &record, headBytes);
  std::memcpy(at + headBytes, key.data(), key.size());
  if (text) std::memcpy(at + headBytes + key.size(), text->data(), textBytes);
  // Clears what an earlier epoch left in the padding, at most 7 bytes.
  std::memset(at + headBytes + key.size() + textBytes, 0, size - headBytes - key.size() - textBytes);
  // Computed once the fields and bytes it covers are in place; the crc field itself held 0 until
  // now.
  const std::uint32_t crc = crcOf(at + crcFrom, headBytes - crcFrom + key.size() + textBytes);
  std::memcpy(at + offsetof(RecordHead, crc), &crc, sizeof crc);
  // Published: from here on the write survives the program being killed.
  shared(head.tail).store(tail + size, std::memory_order_release);
  return Appended::yes;
}

// Unlike underOneEpoch, this takes the epoch once and does not repeat, so it counts on no
// start-over during the walk.
std::vector<WriteJournal::Entry> WriteJournal::read(std::uint32_t from, std::uint32_t to, std::uint32_t* validEnd) const {
  std::vector<Entry> entries;
  const std::uint32_t epoch = shared(header().epoch).load(std::memory_order_acquire);
  to = std::min<std::uint32_t>(to, fileBytes);
  const std::uint32_t end = walkRecords(map_, from, to, epoch, [&](const RecordView& record) {
    entries.push_back(entryOf(record));
  });
  if (validEnd) *validEnd = end;
  return entries;
}

// A reader holds no lock: starting over while it reads makes the records it meets belong to the
// next epoch, so it reads again. What it missed was applied to the store before the start-over.
template <class Read>
auto WriteJournal::underOneEpoch(Read&& read) const {
  Header& head = header();
  while (true) {
    // Loaded before the tail and compared after the read: a start-over in between changes it, and
    // the result is thrown away. The callbacks return copies, since a view into the mapping could
    // change after that comparison.
    const std::uint32_t epoch = shared(head.epoch).load(std::memory_order_acquire);
    const std::uint32_t to = std::min<std::uint32_t>(shared(head.tail).load(std::memory_order_acquire), fileBytes);
    auto result = read(to, epoch);
    if (shared(head.epoch).load(std::memory_order_acquire) == epoch) return result;
  }
}

std::vector<WriteJournal::Entry> WriteJournal::entries() const {
  return underOneEpoch([this](std::uint32_t to, std::uint32_t epoch) {
    std::vector<Entry> found;
    walkRecords(map_, recordsStart, to, epoch, [&](const RecordView& record) { found.push_back(entryOf(record)); });
    return found;
  });
}

// Read every frame by some (a score shown from the store), so it walks the records in place
// and decodes only the one it returns.
std::optional<WriteJournal::Entry> WriteJournal::find(std::string_view key) const {
  return underOneEpoch([this, key](std::uint32_t to, std::uint32_t epoch) {
    std::optional<RecordView> latest;
    walkRecords(map_, recordsStart, to, epoch, [&](const RecordView& record) {
      // The last match wins, as records lie in the order written.
      if (record.key == key) latest = record;
    });
    return latest ? std::optional<Entry>(entryOf(*latest)) : std::nullopt;
  });
}

bool WriteJournal::hasUnapplied() const {
  Header& head = header();
  // Compares positions only, so applied records still waiting for a start-over do not count.
  return shared(head.appliedEnd).load(std::memory_order_acquire) != shared(head.tail).load(std::memory_order_acquire);
}

// Stricter than having nothing unapplied: applied records also keep the journal from being empty
// until it starts over.
bool WriteJournal::empty() const { return shared(header().tail).load(std::memory_order_acquire) == recordsStart; }

std::vector<WriteJournal::Entry> WriteJournal::unapplied(std::uint32_t& end) const {
  Header& head = header();
  const std::uint32_t from = shared(head.appliedEnd).load(std::memory_order_acquire);
  // `end` is where the last whole record read ends. Writes published after this load of the tail
  // lie beyond it and stay unapplied for the next round.
  return read(from, shared(head.tail).load(std::memory_order_acquire), &end);
}

// Call it only once the entries up to `end` are in the store: after this, unapplied no longer
// returns them and a start-over may drop them.
void WriteJournal::markApplied(std::uint32_t end) { shared(header().appliedEnd).store(end, std::memory_order_release); }

bool WriteJournal::startOverIfApplied() {
  Header& head = header();
  const std::uint32_t tail = shared(head.tail).load(std::memory_order_acquire);
  // A write appended since the last apply leaves the two offsets unequal, so it cannot be
  // discarded here. An empty journal keeps its epoch.
  if (shared(head.appliedEnd).load(std::memory_order_acquire) != tail || tail == recordsStart) return false;
  // The new epoch first: a reader that meets the old records under it passes them over.
  shared(head.epoch).store(shared(head.epoch).load() + 1, std::memory_order_release);
  // If the process dies between these stores, the next opener's repairTail finds no record of the
  // new epoch at recordsStart and sets both offsets back to it.
  shared(head.appliedEnd).store(recordsStart, std::memory_order_release);
  shared(head.tail).store(recordsStart, std::memory_order_release);
  return true;
}

// Covers the whole file, header included, and MS_SYNC returns only when the writing is done.
bool WriteJournal::sync() const { return ::msync(map_, fileBytes, MS_SYNC) == 0; }

}  // namespace furtif
