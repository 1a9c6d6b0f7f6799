// furtif_level_soak [MINUTES] [--scene NAME|all] [--jobs N]: every level (or one) played by the
// bot for MINUTES of game time (default 10), headless, each in a process of its own, N at a time
// (default 4); prints each level's memory once a game minute, then one line per level. Exit 1
// when a level crashed or its heap grew past what its corpses allow. docs/reliability.md, "Soak".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ArenaSoak.h"
#include "tests/support/LevelSoak.h"
#include "tests/support/TestWorld.h"

namespace {

using furtif::test::LevelSoakSample;
using furtif::test::megabytes;

struct Arguments {
  int minutes = 10;
  std::string scene = "all";
  int jobs = 4;
};

// The whole text must be a number above zero: "12" passes, while "12x", "0" and "" are refused.
// value may already be overwritten when this returns false, as "0" stores 0, so callers must give
// up on false.
bool parsePositive(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value > 0;
}

bool parseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if ((arg == "--scene" || arg == "--jobs") && i + 1 < argc) {
      const std::string_view value(argv[++i]);
      if (arg == "--scene") args.scene = value;
      else if (!parsePositive(value, args.jobs)) return false;
    } else if (i == 1 && !arg.starts_with("-")) {
      // Minutes count only as the first argument: "5 --jobs 2" is accepted, "--jobs 2 5" is
      // refused. An option without its value also ends in the refusal below.
      if (!parsePositive(arg, args.minutes)) return false;
    } else {
      return false;
    }
  }
  return true;
}


// The column widths match the heading that soakOne writes above the rows; change them together.
std::string sampleRow(const LevelSoakSample& s) {
  char line[160];
  std::snprintf(line, sizeof line, "%7d %7d %7d %7d %7d %7d %8zu %9.1f %9.1f\n", s.minute, s.clears, s.deaths,
                s.kills, s.corpses, s.guards, s.objects, megabytes(s.residentBytes), megabytes(s.heapBytes));
  return line;
}

// One level soaked in this process: its table to `detail`, its line to `summary`; true when
// its memory stayed bounded.
bool soakOne(const std::string& scene, int minutes, std::ostream& detail, std::ostream& summary) {
  const auto started = std::chrono::steady_clock::now();
  detail << scene << ":\n minute  clears  deaths   kills corpses  guards  objects    RSS MB   heap MB\n";
  // Each row is flushed as it is sampled, so a level that crashes later still leaves its table up
  // to that minute for the parent to print.
  const auto soak = furtif::test::soakLevel({.scene = scene, .minutes = minutes},
                                            [&](const LevelSoakSample& s) { detail << sampleRow(s) << std::flush; });
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const LevelSoakSample& first = soak.samples.front();
  const LevelSoakSample& last = soak.samples.back();
  // An index into the samples, not a minute; negative when all of them stayed within the bound.
  const int over = furtif::test::firstSampleOverBound(soak.samples);
  const auto perCorpse = furtif::test::heapPerCorpse(soak.samples);
  // Bytes to whole KB, rounded by adding a half before the cut: 1536 bytes is 1.5 KB and prints as
  // 2. A dash stands for a level with too little variation to fit a cost.
  const std::string perCorpseText = perCorpse ? std::to_string(static_cast<int>(*perCorpse / 1024.0 + 0.5)) : "-";
  char line[256];
  std::snprintf(line, sizeof line, "%-9s %5d %6d %6d %6d %7d %6d %6.1f -> %5.1f %6.1f -> %5.1f %9s %6.0f  %s\n",
                scene.c_str(), last.minute, last.clears, last.deaths, last.kills, last.corpses, last.guards,
                megabytes(first.residentBytes), megabytes(last.residentBytes), megabytes(first.heapBytes),
                megabytes(last.heapBytes), perCorpseText.c_str(), wall, over < 0 ? "bounded" : "GREW past its corpses");
  summary << line;
  // Explains the verdict with the first sample over the bound, whose figures may differ from the
  // last sample's in the summary line.
  if (over >= 0) {
    detail << scene << ": at minute " << soak.samples[over].minute << " the heap grew by "
           << (soak.samples[over].heapBytes - first.heapBytes) / 1024 << " KB with " << soak.samples[over].corpses
           << " corpses lying and " << soak.samples[over].guards << " guards standing\n";
  }
  return over < 0;
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each level in a child process writing to its own files; at most `jobs` at once.
int soakInParallel(const std::vector<std::string>& levels, const Arguments& args) {
  // Owned by the parent, which reads the children's files from it at the end. A child leaves
  // through std::exit, which does not destroy locals, so it does not remove the folder under the
  // others.
  furtif::test::TempFolder folder;
  // From each live child's process id to the index of its level, so that a status can be filed
  // under the right level whichever child ends first.
  std::map<pid_t, std::size_t> running;
  std::vector<int> statuses(levels.size(), 0);
  std::size_t next = 0;
  while (next < levels.size() || !running.empty()) {
    // Start children until the limit is reached, then wait for one to end before starting another.
    // With 3 levels and 2 jobs: fork, fork, wait, fork, wait, wait.
    if (next < levels.size() && running.size() < static_cast<std::size_t>(args.jobs)) {
      // Text still buffered at the fork would be copied into the child and written a second time
      // when the child exits.
      std::fflush(stdout);
      const pid_t child = ::fork();
      if (child < 0) return std::perror("fork"), 1;
      if (child == 0) {
        std::ofstream detail(folder / (levels[next] + ".detail"));
        std::ofstream summary(folder / (levels[next] + ".summary"));
        int status = 0;
        // An exception must not leave the child's branch, or the child would unwind into the
        // parent's code. Status 3 keeps it apart from 0 (bounded) and 1 (grew).
        try {
          status = soakOne(levels[next], args.minutes, detail, summary) ? 0 : 1;
        } catch (const std::exception& e) {
          detail << levels[next] << ": " << e.what() << '\n';
          status = 3;
        }
        // Closed by hand, since std::exit does not run the destructors of these local streams and
        // their last text would be lost.
        detail.close(), summary.close();
        // exit, not _exit: the leak checker runs at exit under the sanitizers.
        std::exit(status);
      }
      running[child] = next++;
      continue;
    }
    int status = 0;
    const pid_t done = ::wait(&status);
    if (done < 0) return std::perror("wait"), 1;
    // The raw wait status is kept, because the report below must tell an exit from a signal.
    statuses[running[done]] = status;
    running.erase(done);
  }
  int result = 0;
  std::string summaries;
  // Reported in the order of the list, not the order of finishing, so that two runs can be
  // compared line by line.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::fputs(readAll(folder / (levels[i] + ".detail")).c_str(), stdout);
    const int status = statuses[i];
    // Exit 0 and 1 both mean the soak ran to its end and wrote a summary. Any other exit, such as
    // 3 for an exception, or a signal is reported as a crash with a line made here.
    if (WIFEXITED(status) && WEXITSTATUS(status) <= 1) {
      summaries += readAll(folder / (levels[i] + ".summary"));
      if (WEXITSTATUS(status) != 0) result = 1;
    } else {
      summaries += levels[i] + "  CRASHED (" +
                   (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                        : "exit " + std::to_string(WEXITSTATUS(status))) + ")\n";
      result = 1;
    }
  }
  std::printf("\nscene     minutes clears deaths  kills corpses guards      RSS MB        heap MB   KB/corpse wall s\n%s",
              summaries.c_str());
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parseArguments(argc, argv, args)) {
    std::fprintf(stderr, "usage: furtif_level_soak [MINUTES] [--scene NAME|all] [--jobs N]\n");
    return 2;
  }
  try {
    std::vector<std::string> levels = furtif::test::soakedLevels();
    if (args.scene != "all") {
      // Checked before any child starts, so a mistyped name is a usage error with exit 2 and not a
      // crashed level.
      if (std::find(levels.begin(), levels.end(), args.scene) == levels.end()) {
        std::fprintf(stderr, "furtif_level_soak: '%s' is not a level of the build list\n", args.scene.c_str());
        return 2;
      }
      levels = {args.scene};
    }
    return soakInParallel(levels, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "furtif_level_soak: %s\n", e.what());
    return 1;
  }
}
