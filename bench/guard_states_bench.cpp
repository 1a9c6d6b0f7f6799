// Whole frames of a 60 x 60 level with 200 wall boxes and N guards (8, 32, 100) going about their
// work: a third roam, a third patrol a four-node chain, a third inspect round the level. The same
// level with bare navigation agents in place of guards gives the frame cost without the guards'
// state machine. Per-frame median and p99 are reported as counters (microseconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "ai/NPC_PatrolNode.h"
#include "bench/BenchWorld.h"
#include "platform/Animator.h"
#include "platform/BoxCollider.h"
#include "platform/CapsuleCollider.h"
#include "platform/NavMeshAgent.h"
#include "platform/Navigation.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace furtif {
namespace {

// Measures single world steps of a walled level holding either full guards or bare navigation
// agents. The GuardLevel constructor does all the setup in a fixed order: walls, navigation bake,
// patrol route, guards, then warm-up frames. After that, frames() times one step per iteration and
// hands the samples to report(). The guard count comes from the benchmark argument, and a flag
// chooses between the two kinds.
constexpr int kBoxes = 200;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;

struct GuardLevel {
  GuardLevel(int guards, bool withStateMachine) : bench("guards-bench"), world(bench.world) {
    // The fixed seed gives the same walls for every guard count and in both modes, because the
    // boxes are drawn before any guard.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-28.0f, 28.0f);
    std::uniform_real_distribution<float> extent(0.5f, 3.0f);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    GameObject& floor = world.createObject("floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = {60, 1, 60};
    for (int i = 0; i < kBoxes; ++i) {
      GameObject& box = world.createObject("box");
      box.transform().setPosition({coordinate(random), 1.0f, coordinate(random)});
      box.transform().setEulerAngles({0, turn(random), 0});
      box.addComponent<BoxCollider>().size = {extent(random), 2.0f, extent(random)};
    }
    Navigation& navigation = world.service<Navigation>();
    // The bake needs the floor and walls in place, and the samplePosition calls below need its
    // mesh, so it sits between the two.
    navigation.bake();
    std::vector<NPC_PatrolNode*> route;
    for (Vector3 at : {Vector3{-20, 0, -20}, Vector3{-20, 0, 20}, Vector3{20, 0, 20}, Vector3{20, 0, -20}}) {
      GameObject& node = world.createObject("node");
      node.transform().setPosition(navigation.samplePosition(at, 5.0f).value_or(at));
      route.push_back(&node.addComponent<NPC_PatrolNode>());
    }
    // Four nodes get three links, 0 to 1, 1 to 2 and 2 to 3; the last node's nextNode keeps its
    // default.
    for (std::size_t i = 0; i + 1 < route.size(); ++i) route[i]->nextNode = refTo(route[i + 1]);
    for (int i = 0; i < guards; ++i) {
      Vector3 at{coordinate(random), 0.0f, coordinate(random)};
      if (auto onMesh = navigation.samplePosition(at, 5.0f)) at = *onMesh;
      GameObject& guard = world.createObject("guard");
      guard.setTag("Enemy");
      // The origin is placed one unit above the sampled point, which matches the agent's
      // baseOffset of 1 set below.
      guard.transform().setPosition(at + Vector3(0, 1, 0));
      guard.transform().setEulerAngles({0, turn(random), 0});
      guard.addComponent<CapsuleCollider>();
      auto& body = guard.addComponent<Rigidbody>();
      body.isKinematic = true;
      body.useGravity = false;
      auto& agent = guard.addComponent<NavMeshAgent>();
      agent.baseOffset = 1.0f;
      // A bare agent gets one random destination so that it has somewhere to walk, and skips the
      // model, pivot and NPC_Enemy.
      if (!withStateMachine) {
        agent.setDestination({coordinate(random), 0.0f, coordinate(random)});
        continue;
      }
      GameObject& model = world.createObject("Model", &guard.transform());
      GameObject& pivot = world.createObject("WeaponPivot", &guard.transform());
      pivot.transform().setLocalPosition({0, 0.2f, 0.6f});
      auto& enemy = guard.addComponent<NPC_Enemy>();
      enemy.navMeshAgent = refTo(&agent);
      enemy.npcAnimator = refTo(&model.addComponent<Animator>());
      enemy.weaponPivot = refTo(&pivot.transform());
      enemy.weaponType = NPC_WeaponType::SHOTGUN;
      enemy.patrolNode = refTo(route.front());
      // The index modulo 3 picks the role: of 8 guards, 0, 3 and 6 roam, 1, 4 and 7 patrol, and 2
      // and 5 start as roamers but are kept aside to be sent inspecting.
      enemy.idleState = i % 3 == 1 ? NPC_EnemyState::IDLE_PATROL : NPC_EnemyState::IDLE_ROAMER;
      if (i % 3 == 2) inspectors.push_back(&enemy);
    }
    world.step(kFrame);
    // Targets are given after a first step, so the guards have been through one frame by then.
    // With bare agents the list is empty and nothing happens here.
    for (NPC_Enemy* inspector : inspectors) inspector->SetTargetPos({coordinate(random), 0.0f, coordinate(random)});
    for (int i = 0; i < kWarmUpFrames; ++i) world.step(kFrame);
  }

  // Must stay declared before `world`, which is bound to a member of it; members are initialised
  // in declaration order.
  bench::BenchWorld bench;
  World& world;
  std::vector<NPC_Enemy*> inspectors;
};

// Sorts the caller's samples in place, so their frame order is lost. With 200 samples the median
// is index 100 and the 99th percentile index 198, the second largest.
void report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void frames(benchmark::State& state, bool withStateMachine) {
  GuardLevel level(static_cast<int>(state.range(0)), withStateMachine);
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    level.world.step(kFrame);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    // Manual timing expects seconds, so 2500 microseconds become 0.0025. Storing the sample falls
    // outside the measured span.
    state.SetIterationTime(spent.count() / 1e6);
    micros.push_back(spent.count());
  }
  report(state, micros);
}

void GuardsFrame(benchmark::State& state) { frames(state, true); }
BENCHMARK(GuardsFrame)->Arg(8)->Arg(32)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same level with bare agents: the navigation and physics share of a frame.
void AgentsOnlyFrame(benchmark::State& state) { frames(state, false); }
BENCHMARK(AgentsOnlyFrame)->Arg(8)->Arg(32)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace furtif

BENCHMARK_MAIN();
