// A frame of the demo level with the player holding the fire finger down with the submachine
// gun: a shot every 0.25 s, projectiles in flight and hitting walls, a noise sweep per shot,
// the guards coming to look. Reports the median and the 99th percentile of single frames at
// 60 Hz; the time is the whole frame (player, projectiles, guards, physics, UI).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchWorld.h"
#include "engine/input/InputService.h"
#include "platform/World.h"

namespace furtif {
namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[index];
}

void BM_DemoLevelFrameFiringTheSubmachineGun(benchmark::State& state) {
  bench::BenchWorld bench("player-bench");
  World& world = bench.world;
  world.prefs().setString("Armes", "couteaumitraillette");
  world.prefs().setString("lastArme", "mitraillette");
  world.loadSceneFileNow(std::filesystem::path(FURTIF_ASSETS_DIR) / "scenes/DemoLevel.json");
  InputService& input = InputService::of(world);
  // Aim up the screen, away from the joystick's corner; hold the finger there.
  input.fingerDown(0, {900.0f, 600.0f});
  for (int frame = 0; frame < 120; ++frame) world.step(frameSeconds);

  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    world.step(frameSeconds);
    const auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
  }
  state.counters["median_us"] = percentile(micros, 0.5);
  state.counters["p99_us"] = percentile(micros, 0.99);
}
BENCHMARK(BM_DemoLevelFrameFiringTheSubmachineGun)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
