// Frame cost of touch input: two fingers, one dragging a floating knob that publishes its axes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/input/InputService.h"
#include "input/NewJoystick.h"
#include "platform/VirtualInput.h"
#include "platform/World.h"
#include "platform/ui/Canvas.h"

namespace furtif {
namespace {

struct BenchWorld {
  BenchWorld()
      : folder(std::filesystem::temp_directory_path() / ("furtif-input-bench-" + std::to_string(::getpid()))),
        prefs((std::filesystem::create_directories(folder), folder / "prefs.sqlite3")),
        world(WorldOptions{.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}}) {}
  ~BenchWorld() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::filesystem::path folder;
  Preferences prefs;
  World world;
};

void DragFrameWithTwoFingers(benchmark::State& state) {
  BenchWorld b;
  b.world.screen() = {1920, 1080, 96.0f, DeviceOrientation::LandscapeLeft};
  GameObject& canvas = b.world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  GameObject& knob = b.world.createObject("Knob", &canvas.transform());
  knob.addComponent<RectTransform>().setAnchoredPosition({-700, -300});
  knob.addComponent<Image>();
  knob.addComponent<NewJoystick>();
  InputService& input = InputService::of(b.world);
  input.fingerDown(0, {1000, 500});
  input.fingerDown(1, {1500, 800});
  b.world.step(0.02f);
  float x = 1000.0f;
  for (auto _ : state) {
    x = x > 1200.0f ? 1000.0f : x + 1.0f;
    input.fingerMove(0, {x, 500});
    b.world.step(0.02f);
  }
  benchmark::DoNotOptimize(b.world.service<VirtualInput>().axis("Horizontal"));
}
BENCHMARK(DragFrameWithTwoFingers);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
