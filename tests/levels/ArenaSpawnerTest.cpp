// The arena spawner in a real world whose frames run as long as they are asked (as in
// `furtif sim`), with guards made from a template and a level manager counting them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "game/GameManager.h"
#include "levels/GestionsArene.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::ElementsAreArray;

// Used as the longest frame the world accepts, so a 12 s step reaches the spawner whole and is not
// cut short.
constexpr float unlimited = std::numeric_limits<float>::infinity();

struct Arena {
  // The corner's quarter turn about y swings the spawn point's local z onto world x. Its offset of
  // 2 therefore lands at (10 + 2, 0, -4), which tells a world position from a local one.
  Arena() : w(1, {}, unlimited) {
    GameObject& corner = w->createObject("Corner");
    corner.transform().setPosition({10, 0, -4});
    corner.transform().setEulerAngles({0, 90, 0});
    GameObject& point = w->createObject("Spawn", &corner.transform());
    point.transform().setLocalPosition({0, 0, 2});
    guard = &w->createTemplate("Guard");
    guard->setTag("Enemy");
    // Deliberately not ATTACK, so the tests can see that the spawner changes the copy and leaves
    // the template alone.
    guard->addComponent<NPC_Enemy>().idleState = NPC_EnemyState::IDLE_ROAMER;
    spawner = &w->createObject("Arena").addComponent<GestionsArene>();
    spawner->Spawn1 = refTo(&point);
    spawner->Enemy = refTo(guard);
  }

  // Counts by tag, so a test that places its own guards has to enter them in placed. The template
  // has the tag too but is not found, or the count would start at 1.
  int spawned() { return static_cast<int>(w->findAllWithTag("Enemy").size()) - placed; }

  test::TestWorld w;
  GameObject* guard = nullptr;
  GestionsArene* spawner = nullptr;
  int placed = 0;
};

struct FrameCase {
  const char* name;
  std::vector<float> frames;      // seconds
  std::vector<int> spawnedAfter;  // after each frame
  float timeScale = 1.0f;
};

// The timer must go above 5 s, and a spawn sets it back to 0. For 4, 4, 4, 2 it reads 4, then 8
// and spawns, then 4 again, then 6 and spawns. Had the 3 s left over been kept, the third frame
// would have reached 7 and spawned early.
TEST(Arena, SpawnsOnceInTheFrameThatPassesFiveSeconds) {
  const FrameCase cases[] = {
      {"a 12 s frame spawns one, not two", {12, 12}, {1, 2}},
      {"exactly 5 s is not past 5 s", {5, 5, 5}, {0, 1, 1}},
      {"what is beyond 5 s is dropped", {4, 4, 4, 2}, {0, 1, 1, 2}},
      {"a frame just past 5 s", {5.001f}, {1}},
      {"a paused game spawns nothing", {12, 12}, {0, 0}, 0.0f},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Arena arena;
    arena.w->time().setTimeScale(c.timeScale);
    std::vector<int> counts;
    for (float seconds : c.frames) {
      arena.w->step(seconds);
      counts.push_back(arena.spawned());
    }
    EXPECT_THAT(counts, ElementsAreArray(c.spawnedAfter));
  }
}

TEST(Arena, At60FramesASecondSpawnsEveryFiveSeconds) {
  Arena arena;
  constexpr float dt = 1.0f / 60.0f;
  // The frames in which the time summed since the last spawn, frame by frame, first passes 5 s.
  std::vector<int> expected;
  // Summed in float like the frames themselves, because 1/60 is not exact and rounding decides
  // whether frame 300 or a neighbour first passes 5 s.
  float sum = 0.0f;
  for (int frame = 1; frame <= 1300; ++frame) {
    sum += dt;
    if (sum > 5.0f) {
      expected.push_back(frame);
      sum = 0.0f;
    }
  }
  // Stops here if the count is off, so that expected[0] below exists.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_NEAR(expected[0], 300, 1);

  std::vector<int> spawnFrames;
  for (int frame = 1; frame <= 1300; ++frame) {
    const int before = arena.spawned();
    arena.w.run(1, dt);
    if (arena.spawned() > before) spawnFrames.push_back(frame);
  }
  EXPECT_THAT(spawnFrames, ElementsAreArray(expected));
}

TEST(Arena, SpawnedGuardsAttackFromTheStartAtTheSpawnPoint) {
  Arena arena;
  // A guard placed by hand, to show that the spawner touches only what it spawned.
  GameObject& post = arena.w->createObject("Post");
  post.setTag("Enemy");
  post.addComponent<NPC_Enemy>().idleState = NPC_EnemyState::IDLE_STATIC;
  arena.placed = 1;

  // The guard is made during this step but starts only in the next one, which leaves a moment to
  // see idleState already set.
  arena.w->step(6.0f);
  GameObject* first = arena.spawner->lastSpawned();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getComponent<NPC_Enemy>()->idleState, NPC_EnemyState::ATTACK);
  EXPECT_FALSE(first->getComponent<NPC_Enemy>()->started()) << "set before the guard starts";
  EXPECT_FALSE(first->isTemplate());
  EXPECT_TRUE(glm::all(glm::epsilonEqual(first->transform().position(), Vector3(12, 0, -4), 1e-5f)));
  EXPECT_NEAR(first->transform().eulerAngles().y, 90.0f, 1e-3f);

  // Now the guard starts and takes its state from idleState.
  arena.w->step(0.02f);
  EXPECT_EQ(first->getComponent<NPC_Enemy>()->state(), NPC_EnemyState::ATTACK);
  EXPECT_EQ(post.getComponent<NPC_Enemy>()->idleState, NPC_EnemyState::IDLE_STATIC);
  EXPECT_EQ(post.getComponent<NPC_Enemy>()->state(), NPC_EnemyState::IDLE_STATIC);
  EXPECT_EQ(arena.guard->getComponent<NPC_Enemy>()->idleState, NPC_EnemyState::IDLE_ROAMER)
      << "the template is left as it was";
}

TEST(Arena, TheLevelEndsOnlyWhenEverySpawnedGuardIsDead) {
  Arena arena;
  GameObject& end = arena.w->createObject("End");
  end.setActive(false);
  auto& manager = arena.w->createObject("Manager").addComponent<GameManager>();
  manager.endSection = refTo(&end);

  std::vector<NPC_Enemy*> guards;
  for (int i = 0; i < 2; ++i) {
    // Each step passes 5 s by itself, so each spawns one guard. It is fetched at once, since
    // lastSpawned() moves on with the next spawn.
    arena.w->step(5.5f);
    guards.push_back(arena.spawner->lastSpawned()->getComponent<NPC_Enemy>());
  }
  arena.w->step(0.02f);  // the second guard starts and counts itself
  EXPECT_EQ(manager.enemies(), 2);

  // One hit kills a guard. The end section must stay off while the other lives, and the two deaths
  // bring a score of 200.
  guards[0]->Damage();
  EXPECT_FALSE(end.activeSelf());
  guards[1]->Damage();
  EXPECT_TRUE(end.activeSelf());
  EXPECT_EQ(arena.w->prefs().getInt("Score"), 200);
}

TEST(Arena, MissingReferencesSpawnNothingAndAreLoggedOnce) {
  Arena arena;
  arena.spawner->Enemy = nullptr;
  arena.w->step(6.0f);
  // A second spawn falls due here, so an error written at each attempt would give two lines.
  arena.w->step(6.0f);
  EXPECT_EQ(arena.spawned(), 0);
  EXPECT_EQ(arena.w->log().lines().size(), 1u);
  EXPECT_TRUE(arena.w->log().contains("error: Arena: GestionsArene needs Spawn1 and Enemy to spawn"));
}

}  // namespace
}  // namespace furtif
