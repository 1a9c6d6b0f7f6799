// Cost of one durable preference write (a committed, synced transaction) and of a read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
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

void BM_GetInt(benchmark::State& state) {
  StoreInTempFolder store;
  store.prefs().setInt("Score", 4200);
  for (auto _ : state) benchmark::DoNotOptimize(store.prefs().getInt("Score"));
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
