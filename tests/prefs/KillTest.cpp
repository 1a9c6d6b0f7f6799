// Saves survive kills: a real writer process (tests/tools/PrefsWriter.cpp) is killed with SIGKILL
// at random moments, hundreds of times over, and after each kill the reopened store holds every
// write the writer had reported done, in the same file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "platform/Preferences.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

constexpr int kills = 300;
constexpr long long writesAskedPerRun = 1'000'000;  // more than any run lives to make

struct WriterRun {
  std::vector<long long> acknowledged;
  bool killed = false;
};

// Where a kill lands: anywhere from the start (mostly in the opening), or among the writes.
enum class KillMoment { FromStart, AfterFirstWrite };

// Starts the writer on `store` from write `first`, kills it `delay` after the moment, and collects
// what it reported before it died. Waiting for the first report keeps the kills among the
// writes however slowly the program starts (under the sanitizers, on a small machine).
WriterRun runAndKill(const std::filesystem::path& store, long long first, KillMoment moment,
                     std::chrono::microseconds delay) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, pipeEnds[1], STDOUT_FILENO);
  std::string program = FURTIF_PREFS_WRITER;
  std::string storeArg = store.string();
  std::string firstArg = std::to_string(first);
  std::string countArg = std::to_string(writesAskedPerRun);
  char* argv[] = {program.data(), storeArg.data(), firstArg.data(), countArg.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  std::string reported;
  char buffer[4096];
  ssize_t got = 0;
  if (moment == KillMoment::AfterFirstWrite) {
    pollfd entry{pipeEnds[0], POLLIN, 0};
    if (::poll(&entry, 1, 10'000) > 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
      reported.append(buffer, static_cast<std::size_t>(got));
    }
  }
  std::this_thread::sleep_for(delay);
  ::kill(child, SIGKILL);
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) reported.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  WriterRun run;
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  std::istringstream lines(reported);
  long long i = 0;
  while (lines >> i) run.acknowledged.push_back(i);
  return run;
}

std::string keyOf(long long i) { return i % 2 == 0 ? "n" + std::to_string(i / 2 % 8) : "s" + std::to_string(i / 2 % 4); }

// The write number a stored value holds: the integer itself, or the digits after "v".
long long writeNumberIn(const Preferences& prefs, const std::string& key) {
  if (key.front() == 'n') return prefs.getInt(key);
  const std::string text = prefs.getString(key);
  return text.size() > 1 ? std::stoll(text.substr(1)) : -1;
}

ino_t inodeOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_ino;
}

// A folder in memory where the machine has one: what a killed process wrote is in the kernel's
// page cache either way, and in memory the syncs that make a write durable against power cuts
// cost nothing, so the kills land among thousands of writes instead of a few slow ones.
class MemoryFolder {
 public:
  MemoryFolder() {
    if (std::filesystem::is_directory("/dev/shm")) {
      path_ = "/dev/shm/furtif-kill-" + std::to_string(::getpid());
      std::filesystem::create_directories(path_);
    } else {
      fallback_.emplace();
      path_ = fallback_->path();
    }
  }
  ~MemoryFolder() {
    std::error_code ignored;
    if (!fallback_) std::filesystem::remove_all(path_, ignored);
  }
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::optional<test::TempFolder> fallback_;
};

TEST(PreferencesKills, EveryAcknowledgedWriteSurvivesSigkillAndTheFileStaysTheSame) {
  MemoryFolder folder;
  const auto store = folder / "prefs.sqlite3";
  Preferences(store).setInt("Score", 7);
  const ino_t inode = inodeOf(store);
  ASSERT_NE(inode, 0u);

  std::mt19937 random(16);
  std::uniform_int_distribution<int> delayUs(0, 10'000);
  std::map<std::string, long long> newest;  // key -> newest acknowledged write number
  long long next = 0;
  long long acknowledged = 0;
  for (int round = 0; round < kills; ++round) {
    // One kill in four from the start, the others among the writes.
    const KillMoment moment = round % 4 == 0 ? KillMoment::FromStart : KillMoment::AfterFirstWrite;
    const WriterRun run = runAndKill(store, next, moment, std::chrono::microseconds(delayUs(random)));
    ASSERT_TRUE(run.killed) << "round " << round << ": the writer ended before the kill (its error is above)";
    for (long long i : run.acknowledged) newest[keyOf(i)] = i;
    acknowledged += static_cast<long long>(run.acknowledged.size());
    // The write in flight at the kill may have landed unreported: numbers stay above it.
    const long long lastTried = run.acknowledged.empty() ? next : run.acknowledged.back() + 1;
    next = lastTried + 1;

    ASSERT_EQ(inodeOf(store), inode) << "round " << round << ": the store was replaced";
    Preferences prefs(store);
    ASSERT_EQ(prefs.getInt("Score"), 7) << "round " << round;
    for (const auto& [key, number] : newest) {
      const long long stored = writeNumberIn(prefs, key);
      ASSERT_GE(stored, number) << "round " << round << ": " << key << " lost acknowledged write " << number;
      ASSERT_LE(stored, lastTried) << "round " << round << ": " << key << " holds a write never made";
    }
  }
  // Thousands of writes over the kills, or the kills all landed before any write.
  EXPECT_GE(acknowledged, 2000);
  RecordProperty("kills", kills);
  RecordProperty("acknowledgedWrites", static_cast<int>(acknowledged));
  std::printf("%d kills survived, %lld acknowledged writes kept\n", kills, acknowledged);
}

}  // namespace
}  // namespace furtif
