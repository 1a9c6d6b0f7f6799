// Wall time of a headless start: `furtif sim` on the menu for one frame, from spawning the
// program to its exit (loading its libraries, the build list, the scene, one frame, the dump of
// nothing). `furtif --version` beside it is the cost of the program's libraries alone. Wall
// time moves with the machine's load; the counters add the program's own CPU time (user and
// system, from its resource usage), which moves far less, and the wall time's median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs the program to its exit; returns the CPU time it used, in milliseconds.
double runToExit(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return 1000.0 * (seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

void measureRuns(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<double> wallMs;
  std::vector<double> cpuMs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cpuMs.push_back(runToExit(args));
    wallMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(wallMs.begin(), wallMs.end());
  std::sort(cpuMs.begin(), cpuMs.end());
  state.counters["median_ms"] = wallMs[wallMs.size() / 2];
  state.counters["cpu_ms"] = cpuMs[cpuMs.size() / 2];
}

struct PrefsFolder {
  PrefsFolder() : folder(fs::temp_directory_path() / ("furtif-startup-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~PrefsFolder() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

void HeadlessStart(benchmark::State& state) {
  PrefsFolder prefs;
  const std::string file = (prefs.folder / "prefs.sqlite3").string();
  measureRuns(state, {FURTIF_BINARY, "sim", "--scene", "0", "--frames", "1", "--quiet", "--prefs", file});
}
BENCHMARK(HeadlessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void ProgramLoad(benchmark::State& state) {
  measureRuns(state, {FURTIF_BINARY, "--version"});
}
BENCHMARK(ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
