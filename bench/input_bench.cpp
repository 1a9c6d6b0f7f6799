// Frame cost of touch input: two fingers, one dragging a floating knob that publishes its axes.
#include <benchmark/benchmark.h>

#include "bench/BenchWorld.h"


#include "engine/input/InputService.h"
#include "input/NewJoystick.h"
#include "platform/VirtualInput.h"
#include "platform/World.h"
#include "platform/ui/Canvas.h"

namespace furtif {
namespace {

using bench::BenchWorld;

// Steps a world holding a canvas and one joystick while two fingers are down. Finger 0 is moved
// before every step and finger 1 stays put, so each timed frame has a drag to handle. Both touches
// begin, and one step runs, before timing starts.
void DragFrameWithTwoFingers(benchmark::State& state) {
  BenchWorld b("input-bench");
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
    // Climbs by one to 1201, then jumps back to 1000, so the position differs on every frame.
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
