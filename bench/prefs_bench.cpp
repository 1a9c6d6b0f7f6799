// Cost on the game's thread of one preference write (into the write journal; applying it to the
// store and the sync to disk run on the store's own thread meanwhile) and of a read. The write's
// p99 is what a frame risks.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>
#include <optional>
#include <string>

#include "platform/Preferences.h"

namespace {

namespace fs = std::filesystem;

class StoreInTempFolder {
 public:
  StoreInTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "furtif-prefs-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    prefs_.emplace(folder_ / "preferences.sqlite3");
  }
  ~StoreInTempFolder() {
    prefs_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  furtif::Preferences& prefs() { return *prefs_; }

 private:
  fs::path folder_;
  std::optional<furtif::Preferences> prefs_;
};

void BM_SetInt(benchmark::State& state) {
  StoreInTempFolder store;
  int score = 0;
  for (auto _ : state) store.prefs().setInt("Score", score += 100);
}
BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond);

void BM_SetString(benchmark::State& state) {
  StoreInTempFolder store;
  std::string weapons = "couteau,gun,mitraillette,ak47,shotgun,bazooka";
  int round = 0;
  for (auto _ : state) store.prefs().setString("Armes", weapons + std::to_string(round++ % 10));
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond);

// Each write timed alone: a slow write in a hundred is a dropped frame, whatever the mean says.
void reportPercentiles(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  std::sort(microseconds.begin(), microseconds.end());
  auto at = [&](double fraction) {
    return microseconds[std::min(microseconds.size() - 1, static_cast<std::size_t>(fraction * microseconds.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = microseconds.back();
}

// A kill's score every few frames: writes 2 ms apart, so that the background flush falls
// between and among them, as it does in play. The thread
// stays busy in between, as the game's thread does with its frame (sleeping instead adds the
// cost of a cold core to every write: about 20 us more here).
void BM_SetIntDuringPlay(benchmark::State& state) {
  StoreInTempFolder store;
  std::vector<double> microseconds;
  int score = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    store.prefs().setInt("Score", score += 100);
    const auto took = std::chrono::steady_clock::now() - start;
    microseconds.push_back(std::chrono::duration<double, std::micro>(took).count());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < until) benchmark::ClobberMemory();
  }
  reportPercentiles(state, microseconds);
}
BENCHMARK(BM_SetIntDuringPlay)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A kill every few seconds, as in most of play: each write comes after a flush, and after a
// frame's work has pushed the store's code and data out of the caches
// (emulated by sweeping 16 MB, more than this machine's L2 and half its L3, for 300 ms).
void BM_SetIntAfterFrames(benchmark::State& state) {
  StoreInTempFolder store;
  std::vector<std::uint64_t> frameData(std::size_t{16} << 17);  // 16 MB
  std::vector<double> microseconds;
  int score = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
      for (std::size_t i = 0; i < frameData.size(); i += 8) sum += frameData[i]++;
    }
    benchmark::DoNotOptimize(sum);
    const auto start = std::chrono::steady_clock::now();
    store.prefs().setInt("Score", score += 100);
    const auto took = std::chrono::steady_clock::now() - start;
    microseconds.push_back(std::chrono::duration<double, std::micro>(took).count());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  reportPercentiles(state, microseconds);
}
BENCHMARK(BM_SetIntAfterFrames)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  StoreInTempFolder store;
  store.prefs().setInt("Score", 4200);
  for (auto _ : state) benchmark::DoNotOptimize(store.prefs().getInt("Score"));
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
