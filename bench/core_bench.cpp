// Frame cost of the engine core: an empty frame over many components, and instantiating and
// destroying a small template.
#include <benchmark/benchmark.h>

#include "bench/BenchWorld.h"


#include "platform/Reflection.h"
#include "platform/World.h"

namespace furtif {
namespace {

// Times whole world steps over 1000 objects whose component only bumps a counter, then the copying
// and destroying of a ten-object template. Each benchmark builds its world before the timed loop,
// so setup stays out of the figures.
class Idle : public Component {
 public:
  int frames = 0;

 protected:
  void update() override { ++frames; }
};
FURTIF_COMPONENT(Idle)

using bench::BenchWorld;

void EmptyFrameOf1000Objects(benchmark::State& state) {
  BenchWorld b("core-bench");
  for (int i = 0; i < 1000; ++i) b.world.createObject("object").addComponent<Idle>();
  // One untimed step first, so work done once for newly added components is not counted.
  b.world.step(1.0f / 60.0f);
  for (auto _ : state) b.world.step(1.0f / 60.0f);
}
BENCHMARK(EmptyFrameOf1000Objects)->Unit(benchmark::kMicrosecond);

void InstantiateAndDestroyTenObjectTemplate(benchmark::State& state) {
  BenchWorld b("core-bench");
  GameObject& root = b.world.createTemplate("Enemy");
  root.addComponent<Idle>();
  for (int i = 0; i < 9; ++i) b.world.createObject("part", &root.transform()).addComponent<Idle>();
  for (auto _ : state) {
    GameObject& copy = b.world.instantiate(root, {1, 0, 1}, Quaternion(1, 0, 0, 0));
    // Each copy goes before the next is made, so the object count does not grow with the
    // iterations.
    b.world.destroyImmediate(copy);
  }
}
BENCHMARK(InstantiateAndDestroyTenObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
