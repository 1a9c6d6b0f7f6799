// Frame cost of the tween service with a level's worth of decorations running (ping-pong
// moves, endless spins through completion calls, colour pulses over a small tree).
#include <benchmark/benchmark.h>

#include "bench/BenchWorld.h"



#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace furtif {
namespace {

class Spinner : public Component {
 public:
  static void reflect(Reflector<Spinner>& r) { r.operation("Spin", &Spinner::Spin); }
  void Spin() { world().service<Tweens>().rotateAdd(gameObject(), TweenArgs().z(360.0f).time(1.0f).oncomplete("Spin")); }
};
FURTIF_COMPONENT(Spinner)

using bench::BenchWorld;

// `count` objects of each kind: a floating one, a spinning one, a pulsing one with 3 children.
void DecorationFrame(benchmark::State& state) {
  BenchWorld b("tween-bench");
  Tweens& tweens = b.world.service<Tweens>();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject& floating = b.world.createObject("float");
    tweens.moveTo(floating, TweenArgs().y(0.5f).time(2.0f).looptype(LoopType::PingPong).easetype(Ease::InOutSine));
    GameObject& spinning = b.world.createObject("spin");
    spinning.addComponent<Spinner>().Spin();
    GameObject& pulsing = b.world.createObject("pulse");
    pulsing.addComponent<MeshRenderer>();
    for (int c = 0; c < 3; ++c) b.world.createObject("part", &pulsing.transform()).addComponent<MeshRenderer>();
    tweens.colorTo(pulsing, TweenArgs().color(Color(1, 0, 0, 1)).time(2.0f).looptype(LoopType::PingPong));
  }
  b.world.step(1.0f / 60.0f);
  for (auto _ : state) b.world.step(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count * 3);
}
BENCHMARK(DecorationFrame)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
