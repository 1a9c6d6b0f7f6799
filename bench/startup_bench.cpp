// Wall time of a headless start: `furtif sim` on the menu for one frame, from spawning the
// program to its exit (loading its libraries, the build list, the scene, one frame, the dump of
// nothing). `furtif --version` beside it is the cost of the program's libraries alone. Wall
// time moves with the machine's load; the counters add the program's own CPU time (user and
// system, from its resource usage), which moves far less, and the wall time's median.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

void measureRuns(benchmark::State& state, const std::vector<std::string>& args) {
  std::vector<double> wallMs;
  std::vector<double> cpuMs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cpuMs.push_back(furtif::bench::runToExit(args).cpuMs);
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
