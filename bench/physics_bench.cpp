// Physics and navigation costs in a 60 x 60 level: 200 static boxes on a floor, 100 guards with
// navigation agents and kinematic capsules. Our ray cast runs beside Bullet's own rayTest on the
// same objects; compare the medians of the two (--benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/BenchWorld.h"

#include "engine/navigation/DetourNavigation.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/scene/SceneLoader.h"
#include "engine/physics/BulletPhysics.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/NavMeshAgent.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {
namespace {

// Times ray casts, overlaps, sweeps, navigation bakes, crowd updates and physics steps. Most cases
// share one Level, built on the first call of level() and kept until the process ends, so what one
// case changes, such as destinations or guard positions, is still there for the next. The rays are
// computed once in its constructor and do not follow guards moved later. The static-collider,
// large-bake and level-load cases build worlds of their own.
constexpr int kBoxes = 200;
constexpr int kGuards = 100;
constexpr int kRaysPerGuard = 200;
// Rays start 0.2 in front of the eye, so this length ends them 20 units from it.
constexpr float kRayLength = 19.8f;

struct Level {
  Level() : bench("physics-bench"), world(bench.world) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-28.0f, 28.0f);
    std::uniform_real_distribution<float> turn(0.0f, 90.0f);
    bench::buildWallLevel(world, random, kBoxes, 90.0f);
    // Baked once the walls stand and before the guards are placed, since their positions are
    // sampled from the mesh.
    navigation().bake();
    for (int i = 0; i < kGuards; ++i) {
      Vector3 at{coordinate(random), 0.0f, coordinate(random)};
      if (auto onMesh = navigation().samplePosition(at, 5.0f)) at = *onMesh;
      GameObject& guard = world.createObject("guard");
      guard.transform().setPosition(at);
      auto& capsule = guard.addComponent<CapsuleCollider>();
      capsule.center = {0, 1, 0};
      auto& body = guard.addComponent<Rigidbody>();
      body.isKinematic = true;
      body.useGravity = false;
      agents.push_back(&guard.addComponent<NavMeshAgent>());
      guards.push_back(&guard);
    }
    // No world step runs here, so the guards' new transforms are handed to physics explicitly
    // before the queries.
    physics().syncTransforms();
    // Every guard's view cone: 200 horizontal rays over 240 degrees, 0.1 above its feet.
    for (GameObject* guard : guards) {
      Vector3 eye = guard->transform().position() + Vector3(0, 0.1f, 0);
      float heading = 0.0f;
      for (int r = 0; r < kRaysPerGuard; ++r) {
        // Ray 0 points at -120 degrees, ray 100 straight along +z, and ray 199 at 118.8; the +120
        // edge itself is not cast.
        float angle = glm::radians(heading - 120.0f + 240.0f * static_cast<float>(r) / kRaysPerGuard);
        Vector3 dir{std::sin(angle), 0.0f, std::cos(angle)};
        rays.push_back({eye + dir * 0.2f, dir});
      }
    }
  }

  Physics& physics() { return world.service<Physics>(); }
  // An unchecked cast, valid only while the world's Physics service really is a BulletPhysics;
  // navigation() relies on the same kind of match.
  BulletPhysics& bullet() { return static_cast<BulletPhysics&>(physics()); }
  DetourNavigation& navigation() { return static_cast<DetourNavigation&>(world.service<Navigation>()); }

  // The direction has unit length, being the sine and cosine of one angle, so a ray length is a
  // distance in world units.
  struct Ray {
    Vector3 origin;
    Vector3 direction;
  };
  bench::BenchWorld bench;
  World& world;
  std::vector<GameObject*> guards;
  std::vector<NavMeshAgent*> agents;
  std::vector<Ray> rays;
};

// The function-local static is built by whichever benchmark asks first. Callers fetch it before
// their timed loop, so construction is not measured.
Level& level() {
  static Level shared;
  return shared;
}

void OurRaycast(benchmark::State& state) {
  Level& l = level();
  Physics& physics = l.physics();
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    // Walks the rays in stored order and wraps around, just as BulletRayTest does, so both casts
    // are fed the same sequence.
    const auto& ray = l.rays[i++ % l.rays.size()];
    RaycastHit hit = physics.raycast(ray.origin, ray.direction, kRayLength);
    hits += hit ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(OurRaycast);

void BulletRayTest(benchmark::State& state) {
  Level& l = level();
  btCollisionWorld& world = l.bullet().queryWorld();
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const auto& ray = l.rays[i++ % l.rays.size()];
    btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
    Vector3 end = ray.origin + ray.direction * kRayLength;
    btVector3 to(end.x, end.y, end.z);
    // A new callback for each ray, because it keeps the closest fraction found so far; reusing one
    // would make later rays ignore hits beyond that fraction.
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    world.rayTest(from, to, callback);
    hits += callback.hasHit() ? 1 : 0;
    benchmark::DoNotOptimize(callback.m_closestHitFraction);
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BulletRayTest);

// One frame of view cones: 100 guards x 200 rays.
void ConeRaysPerFrame(benchmark::State& state) {
  Level& l = level();
  Physics& physics = l.physics();
  for (auto _ : state) {
    // One iteration casts all 20,000 rays, so the reported time is for the whole set and not for a
    // single ray.
    for (const auto& ray : l.rays) benchmark::DoNotOptimize(physics.raycast(ray.origin, ray.direction, kRayLength));
  }
  state.counters["rays"] = static_cast<double>(l.rays.size());
}
BENCHMARK(ConeRaysPerFrame)->Unit(benchmark::kMillisecond);

void OverlapSphereRadius20(benchmark::State& state) {
  Level& l = level();
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    Vector3 at = l.guards[i++ % l.guards.size()]->transform().position();
    auto colliders = l.physics().overlapSphere(at, 20.0f);
    found += colliders.size();
    benchmark::DoNotOptimize(colliders);
  }
  state.counters["colliders"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(OverlapSphereRadius20)->Unit(benchmark::kMicrosecond);

void SphereCastAllRadius2(benchmark::State& state) {
  Level& l = level();
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    // A stride of 37 rays turns the direction by about 44 degrees between queries. As 37 shares no
    // factor with 20,000, every ray is used before one repeats.
    const auto& ray = l.rays[(i++ * 37) % l.rays.size()];
    auto hits = l.physics().sphereCastAll(ray.origin + Vector3(0, 1, 0), 2.0f, ray.direction);
    found += hits.size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(SphereCastAllRadius2)->Unit(benchmark::kMicrosecond);

void NavMeshBake60x60(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) l.navigation().bake();
  state.counters["polygons"] = l.navigation().polygonCount();
}
BENCHMARK(NavMeshBake60x60)->Unit(benchmark::kMillisecond)->Iterations(10);

// One crowd update of 100 agents walking to random points, re-targeted as they arrive.
void CrowdUpdate100Agents(benchmark::State& state) {
  Level& l = level();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(-28.0f, 28.0f);
  for (NavMeshAgent* agent : l.agents) agent->setDestination({coordinate(random), 0, coordinate(random)});
  for (auto _ : state) {
    // Calls the crowd update directly instead of stepping the world, so rendering, scripts and
    // physics stay out of the figure.
    l.navigation().updateAgents(1.0f / 60.0f);
    state.PauseTiming();
    for (NavMeshAgent* agent : l.agents) {
      // Agents within half a unit of their goal get a new one, which keeps the crowd walking. The
      // timer is paused meanwhile, so the path requests made here are not counted.
      if (agent->remainingDistance() < 0.5f) agent->setDestination({coordinate(random), 0, coordinate(random)});
    }
    state.ResumeTiming();
  }
}
BENCHMARK(CrowdUpdate100Agents)->Unit(benchmark::kMicrosecond);

// One fixed step with every guard moved a little: sync, contacts and sweeps of 100 kinematic bodies.
void PhysicsStep100MovingGuards(benchmark::State& state) {
  Level& l = level();
  int frame = 0;
  for (auto _ : state) {
    // Even iterations shift the guards by +0.1 and odd ones by -0.1, so they move every time
    // without drifting away. The moves are part of the measured time.
    float offset = (frame++ % 2 == 0) ? 0.1f : -0.1f;
    for (GameObject* guard : l.guards) guard->transform().translate({offset, 0, 0}, Space::World);
    l.bullet().physicsStep(0.02f);
  }
}
BENCHMARK(PhysicsStep100MovingGuards)->Unit(benchmark::kMicrosecond);

// A frame with nothing moving in a level of N static boxes (a resting player body, a standing
// kinematic guard): what static colliders cost per frame. Must stay flat in N.
void StaticCollidersFrame(benchmark::State& state) {
  bench::BenchWorld bench("physics-static");
  World& world = bench.world;
  std::mt19937 random(5);
  const int boxes = static_cast<int>(state.range(0));
  // Boxes on a grid over 200 x 200 units, whatever their number.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))));
  // For 100 boxes the side is 10 and the pitch 20; for 1000 they are 32 and 6.25; for 10,000 they
  // are 100 and 2.
  const float pitch = 200.0f / static_cast<float>(side);
  std::uniform_real_distribution<float> extent(0.2f, 0.45f);
  for (int i = 0; i < boxes; ++i) {
    GameObject& box = world.createObject("box");
    box.transform().setPosition({-100.0f + pitch * static_cast<float>(i % side), 1.0f,
                                 -100.0f + pitch * static_cast<float>(i / side)});
    // Widths are at most 0.45 of the pitch, so neighbouring boxes keep a gap at every count. At
    // pitch 20 they measure 4 to 9 units.
    box.addComponent<BoxCollider>().size = {extent(random) * pitch, 2.0f, extent(random) * pitch};
  }
  GameObject& player = world.createObject("player");
  player.transform().setPosition({0.37f, 5.0f, 0.41f});
  player.addComponent<CapsuleCollider>().center = {0, 1, 0};
  // Without gravity the body stays at its height instead of falling, which keeps the frame free of
  // movement.
  player.addComponent<Rigidbody>().useGravity = false;
  GameObject& guard = world.createObject("guard");
  guard.transform().setPosition({3.1f, 5.0f, 2.9f});
  guard.addComponent<CapsuleCollider>().center = {0, 1, 0};
  auto& body = guard.addComponent<Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  // Ten untimed frames let the work caused by creating the colliders finish before measuring.
  for (int i = 0; i < 10; ++i) world.step(1.0f / 60.0f);
  for (auto _ : state) world.step(1.0f / 60.0f);
  state.counters["colliders"] = world.service<Physics>().colliderCount();
}
BENCHMARK(StaticCollidersFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A 1,000-box level (134 x 134, the same density of walls as the 60 x 60 one), baked from
// scratch with no cache: the bake of a large level, over every core.
void NavMeshBake1000Boxes(benchmark::State& state) {
  bench::BenchWorld bench("physics-bake");
  World& world = bench.world;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> coordinate(-65.0f, 65.0f);
  std::uniform_real_distribution<float> extent(0.5f, 3.0f);
  std::uniform_real_distribution<float> turn(0.0f, 90.0f);
  GameObject& floor = world.createObject("floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider>().size = {134, 1, 134};
  for (int i = 0; i < 1000; ++i) {
    GameObject& box = world.createObject("box");
    box.transform().setPosition({coordinate(random), 1.0f, coordinate(random)});
    box.transform().setEulerAngles({0, turn(random), 0});
    box.addComponent<BoxCollider>().size = {extent(random), 2.0f, extent(random)};
  }
  auto& navigation = static_cast<DetourNavigation&>(world.service<Navigation>());
  // The geometry is the same in every iteration, so a cached mesh could stand in for the bake; the
  // empty folder rules that out.
  navigation.setCacheFolder({});
  for (auto _ : state) navigation.bake();
  state.counters["polygons"] = navigation.polygonCount();
}
BENCHMARK(NavMeshBake1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading the first level of the build list with its mesh in the cache: the whole scene load.
void LevelLoadCached(benchmark::State& state) {
  bench::BenchWorld bench("physics-load");
  const std::filesystem::path cache = bench.folder / "navmesh";
  const auto buildList = loadBuildList(std::filesystem::path(FURTIF_ASSETS_DIR) / "scenes.json");
  // Each call builds and destroys its own World, so both are part of the measured time and the
  // mesh is passed on only through the cache folder.
  auto load = [&] {
    World world(WorldOptions{.seed = 1, .preferences = &bench.prefs, .logEcho = nullptr, .buildList = buildList});
    static_cast<DetourNavigation&>(world.service<Navigation>()).setCacheFolder(cache);
    navmesh_cache::setProcessFolder(cache);
    world.loadSceneNow(1);
    return static_cast<DetourNavigation&>(world.service<Navigation>()).lastBakeFromCache();
  };
  load();  // fills the cache
  bool cached = true;
  // load() stands on the left so that it still runs after a miss; the other way round, a false
  // `cached` would skip every later load.
  for (auto _ : state) cached = load() && cached;
  // The folder is a process-wide setting, so it is cleared for whatever runs afterwards.
  navmesh_cache::setProcessFolder({});
  state.counters["from_cache"] = cached ? 1 : 0;
}
BENCHMARK(LevelLoadCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
