// Guards in a 60 x 60 level with 200 wall boxes: whole frames (sight pass, state machine, view
// cone, and the engine's physics and crowd work they cause) for 8, 32 and 100 roaming guards,
// and one guard's cone alone (in the 100-guard level). The same 8, 32 and 100 guards also walk
// each of the content's levels (every build-list scene named "Niveau" + n, loaded as the game
// loads it, its own guards kept), as GuardFramesOnLevel/NAME/N. Frame times are taken one by
// one: the counters give the median and the 99th percentile in milliseconds, and the heap
// allocations per measured frame (none once the level runs). Run on one core (docs/guards.md has the figures):
//   taskset -c 7 build/default/bench/guards_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "ai/NPCSensor_Sight.h"
#include "ai/NPC_Enemy.h"
#include "bench/BenchWorld.h"
#include "engine/scene/SceneLoader.h"
#include "platform/Animator.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/Graphics.h"
#include "platform/Navigation.h"
#include "platform/NavMeshAgent.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

// Heap allocations while `countAllocations` is set.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<long long> allocations{0};
}  // namespace

// The replaced operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace furtif {
namespace {

constexpr int kBoxes = 200;
constexpr int kPlayerLayer = 8;
constexpr int kGuardLayer = 9;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

struct GuardLevel {
  // The player stands at `playerAt`: in the middle, every guard that sees it comes for it; far
  // outside, the guards only roam.
  explicit GuardLevel(int guards, bool sensors = true, Vector3 playerAt = Vector3(0.0f))
      : bench("guards-bench"), world(bench.world), withSensors(sensors) {
    std::mt19937 random(7);
    bench::buildWallLevel(world, random, kBoxes, 360.0f);
    world.service<Navigation>().bake();
    addGuards(guards, random, {-28.0f, -28.0f}, {28.0f, 28.0f});
    GameObject& player = world.createObject("player");
    player.setTag("Player");
    player.setLayer(kPlayerLayer);
    player.transform().setPosition(playerAt);
    player.addComponent<CapsuleCollider>().center = {0, 1, 0};
  }

  // A level of the content, with its own player and guards, and `guards` more spread over the
  // area its colliders cover.
  GuardLevel(const std::filesystem::path& levelFile, int guards)
      : bench("guards-bench"), world(bench.world), withSensors(true) {
    world.loadSceneFileNow(levelFile);
    Vector2 low{1e9f, 1e9f};
    Vector2 high{-1e9f, -1e9f};
    for (GameObject* object : world.objects()) {
      if (!object->getComponent<BoxCollider>()) continue;
      const Vector3 at = object->transform().position();
      low = glm::min(low, Vector2(at.x, at.z));
      high = glm::max(high, Vector2(at.x, at.z));
    }
    std::mt19937 random(7);
    if (low.x <= high.x) addGuards(guards, random, low, high);
  }

  void addGuards(int guards, std::mt19937& random, Vector2 low, Vector2 high) {
    std::uniform_real_distribution<float> x(low.x, high.x);
    std::uniform_real_distribution<float> z(low.y, high.y);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    Navigation& navigation = world.service<Navigation>();
    for (int i = 0; i < guards; ++i) {
      Vector3 at{x(random), 0.0f, z(random)};
      if (auto onMesh = navigation.samplePosition(at, 5.0f)) at = *onMesh;
      addGuard(at, turn(random), i);
    }
  }

  void addGuard(Vector3 at, float yaw, int index) {
    GameObject& guard = world.createObject("guard");
    guard.setTag("Enemy");
    guard.setLayer(kGuardLayer);
    guard.transform().setPosition(at);
    guard.transform().setEulerAngles({0, yaw, 0});
    guard.addComponent<CapsuleCollider>().center = {0, 1, 0};
    auto& body = guard.addComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& agent = guard.addComponent<NavMeshAgent>();
    GameObject& model = world.createObject("model", &guard.transform());
    auto& animator = model.addComponent<Animator>();
    GameObject& pivot = world.createObject("pivot", &guard.transform());
    pivot.transform().setLocalPosition({0, 1, 0.5f});
    auto& enemy = guard.addComponent<NPC_Enemy>();
    enemy.navMeshAgent = refTo(&agent);
    enemy.npcAnimator = refTo(&animator);
    enemy.weaponPivot = refTo(&pivot.transform());
    enemy.idleState = NPC_EnemyState::IDLE_ROAMER;
    enemy.hitTestLayer = layers::bit(0) | layers::bit(kPlayerLayer);
    if (!withSensors) return;
    auto& sensor = guard.addComponent<NPCSensor_Sight>();
    sensor.hitTestMask = layers::bit(0) | layers::bit(kPlayerLayer);
    sensor.idleColor = {0.2f, 0.8f, 0.3f, 0.35f};
    sensor.attackColor = {1.0f, 0.1f, 0.1f, 0.45f};
    sensor.material = std::make_shared<Material>("Cone" + std::to_string(index));
  }

  bench::BenchWorld bench;
  World& world;
  bool withSensors;
};

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void measureFrames(benchmark::State& state, GuardLevel& level) {
  for (int i = 0; i < kWarmUpFrames; ++i) level.world.step(kFrame);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<std::size_t>(state.max_iterations));
  allocations = 0;
  for (auto _ : state) {
    countAllocations = true;
    const auto begin = std::chrono::steady_clock::now();
    level.world.step(kFrame);
    const auto end = std::chrono::steady_clock::now();
    countAllocations = false;
    frameMs.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
  }
  state.counters["median_ms"] = percentile(frameMs, 0.5);
  state.counters["p99_ms"] = percentile(frameMs, 0.99);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations.load()) / static_cast<double>(state.iterations());
  state.counters["cones_drawn"] = static_cast<double>(level.world.service<Graphics>().frameDraws().size());
}

void runFrames(benchmark::State& state, bool sensors, Vector3 playerAt = Vector3(0.0f)) {
  GuardLevel level(static_cast<int>(state.range(0)), sensors, playerAt);
  measureFrames(state, level);
}
void GuardFrames(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(GuardFrames)->Arg(8)->Arg(32)->Arg(100)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The same guards with the player far outside the level: nobody is seen, every guard roams.
void GuardFramesRoaming(benchmark::State& state) { runFrames(state, true, {0.0f, 0.0f, 200.0f}); }
BENCHMARK(GuardFramesRoaming)->Arg(8)->Arg(32)->Arg(100)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The same guards without their sight sensors: what the state machines and the engine cost alone.
void GuardFramesWithoutSight(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(GuardFramesWithoutSight)->Arg(8)->Arg(32)->Arg(100)->Iterations(1200)->Unit(benchmark::kMillisecond);

// One guard's cone at quality 100, as the sensor builds it each frame: the fan's rays, the
// mesh's lists and its normals, swapped into its mesh.
void OneCone(benchmark::State& state) {
  GuardLevel level(100);
  level.world.step(kFrame);
  Physics& physics = level.world.service<Physics>();
  std::vector<Vector3> positions;
  for (GameObject* object : level.world.objects()) {
    if (object->compareTag("Enemy")) positions.push_back(object->transform().position());
  }
  Mesh mesh;
  ViewConeLists lists;
  std::size_t i = 0;
  for (auto _ : state) {
    const Vector3 at = positions[i % positions.size()];
    const float heading = static_cast<float>((i * 37) % 360) - 90.0f;
    ++i;
    NPCSensor_Sight::BuildFoV(physics, at, heading, 100, 0.1f, lists);
    // The sensor swaps the lists into its mesh.
    mesh.vertices.swap(lists.vertices);
    mesh.indices.swap(lists.indices);
    mesh.normals.swap(lists.normals);
    ++mesh.version;
    benchmark::DoNotOptimize(mesh.normals.data());
  }
}
BENCHMARK(OneCone)->Unit(benchmark::kMicrosecond);

// One benchmark per level of the build list and guard count; levels come and go with the content.
void registerLevelBenchmarks() {
  const std::filesystem::path assets = FURTIF_ASSETS_DIR;
  for (const SceneEntry& entry : loadBuildList(assets / "scenes.json")) {
    if (!entry.name.starts_with("Niveau")) continue;
    const std::filesystem::path file = entry.file.is_absolute() ? entry.file : assets / entry.file;
    for (int guards : {8, 32, 100}) {
      benchmark::RegisterBenchmark(("GuardFramesOnLevel/" + entry.name + "/" + std::to_string(guards)).c_str(),
                                   [file, guards](benchmark::State& state) {
                                     GuardLevel level(file, guards);
                                     measureFrames(state, level);
                                   })
          ->Iterations(1200)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace furtif

int main(int argc, char** argv) {
  furtif::registerLevelBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
