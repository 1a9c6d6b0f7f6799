// Level data as scenes carry it: the loader's refusals of exits and spawners that could never
// work, the sample scene with one of each level piece (tests/fixtures/scenes/level_parts.json),
// and the arena scene run by `furtif sim`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/scene/SceneError.h"
#include "fx/Anim_ColorTo.h"
#include "fx/Anim_Rotate.h"
#include "game/GameManager.h"
#include "levels/GestionsArene.h"
#include "levels/Trigger_LoadScene.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// One broken scene and the refusal it must bring. The where path counts from zero and names the
// component at fault, and fault needs to hold only the telling part of the message.
struct DataFault {
  const char* name;
  const char* objects;  // the scene's "objects"
  const char* where;
  const char* fault;
};

// Each scene has a single thing wrong, so the refusal can come from that alone. The spawner
// without a spawn point names its own object as "Enemy" just to fill that field, and the one
// without a template has a real object "A" for "Spawn1", which moves the spawner itself to
// objects[1]. With a solid collider the path is components[1]: the exit is blamed, not the
// collider listed before it.
TEST(LevelData, TheLoaderRefusesExitsAndSpawnersThatCouldNeverWork) {
  const DataFault faults[] = {
      {"an exit without a collider",
       R"([{"name": "Exit", "components": [{"type": "Trigger_LoadScene", "fields": {"sceneName": "Niveau2"}}]}])",
       "objects[0].components[0]", "Trigger_LoadScene needs a trigger collider on its object"},
      {"an exit whose collider is solid",
       R"([{"name": "Exit", "components": [{"type": "BoxCollider"}, {"type": "Trigger_LoadScene"}]}])",
       "objects[0].components[1]", "Trigger_LoadScene needs a trigger collider"},
      {"an exit whose trigger is on a child only",
       R"([{"name": "Exit", "components": [{"type": "Trigger_LoadScene"}],
            "children": [{"name": "Volume", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]}]}])",
       "objects[0].components[0]", "Trigger_LoadScene needs a trigger collider"},
      {"a spawner without a spawn point",
       R"([{"name": "Arena", "components": [{"type": "GestionsArene", "fields": {"Enemy": "Arena"}}]}])",
       "objects[0].components[0]", "GestionsArene needs \"Spawn1\""},
      {"a spawner without a template",
       R"([{"name": "A"}, {"name": "Arena", "components": [{"type": "GestionsArene", "fields": {"Spawn1": "A"}}]}])",
       "objects[1].components[0]", "GestionsArene needs \"Enemy\""},
  };
  for (const DataFault& c : faults) {
    SCOPED_TRACE(c.name);
    // The cases hold just the array, so it is wrapped here into a whole scene document.
    test::expectSceneRefused(std::string(R"({"objects": )") + c.objects + "}", c.where, c.fault);
  }
}

// The sample scene as level 1 of a build list whose level 2 holds one marker object.
struct SampleLevel {
  SampleLevel() : w(1, buildList(), std::numeric_limits<float>::infinity()) { w->loadSceneNow(1); }

  // Runs while w is being constructed and writes into the scenes folder. One file serves as both
  // the menu and level 2, since the menu only fills index 0 so that the sample scene gets index 1.
  std::vector<SceneEntry> buildList() {
    const auto next = test::writeFile(scenes, "Niveau2.json", R"({"objects": [{"name": "Level 2"}]})");
    return {{"Menu", next}, {"Niveau1", test::fixture("scenes/level_parts.json")}, {"Niveau2", next}};
  }

  // Must stay declared before w: members are constructed in this order, and the build list for w
  // needs the folder to exist. Destruction runs the other way, so the files also outlast the
  // world.
  test::TempFolder scenes;
  test::TestWorld w;
};

TEST(LevelData, TheSampleExitAppearsWithTheLastKillAndLeadsToTheNextLevel) {
  SampleLevel level;
  World& world = *level.w;
  level.w.run(1, 1.0f / 60.0f);
  GameObject* end = world.find("EndSection");
  ASSERT_NE(end, nullptr);
  EXPECT_FALSE(end->activeSelf());
  EXPECT_EQ(world.find("EndSection/Exit/Volume")->getComponent<Trigger_LoadScene>()->sceneName, "Niveau2");

  GameManager::RemoveEnemy();  // the level's last guard dies
  // No frame runs in between, so the section has to appear within the RemoveEnemy call itself.
  EXPECT_TRUE(end->activeSelf());
  GameObject& player = test::addCapsule(world, "Player", {0, 1, 0}, 0.5f, 2.0f).gameObject();
  player.setTag("Player");
  test::addBody(player, false).setVelocity({10, 0, 0});
  // At 10 units a second, 60 frames of 1/60 s give the player about 10 units to reach the exit.
  // The loop ends early once the level changes, and a missed exit fails the name check below
  // instead of hanging.
  for (int frame = 0; frame < 60 && world.currentSceneIndex() == 1; ++frame) level.w.run(1, 1.0f / 60.0f);
  EXPECT_EQ(world.currentSceneName(), "Niveau2");
  EXPECT_EQ(world.prefs().getInt("Niveau"), 2);
}

TEST(LevelData, TheSampleSceneryMovesAndItsSpawnerSendsAttackers) {
  SampleLevel level;
  World& world = *level.w;
  // A copy taken before any frame runs, to compare with the crate's height later.
  const Vector3 crate = world.find("Scenery/Crate")->transform().position();
  EXPECT_EQ(world.find("Scenery/Fan")->getComponent<Anim_Rotate>()->easetype, Ease::Linear);
  EXPECT_FLOAT_EQ(world.find("Scenery/Beacon")->getComponent<Anim_ColorTo>()->delay, 0.5f);
  // Half a second in all: 30 frames of 1/60 s, which is the half turn checked on the fan below.
  level.w.run(30, 1.0f / 60.0f);
  for (const char* path : {"Scenery/Fan", "Scenery/Beacon", "Scenery/Crate", "Scenery/Door", "Scenery/Pillar"}) {
    // Exactly one, so a piece that piles up a second tween on itself fails as well as one that
    // never starts.
    EXPECT_EQ(world.service<Tweens>().count(*world.find(path)), 1) << path;
  }
  EXPECT_GT(world.find("Scenery/Crate")->transform().position().y, crate.y);
  // The fan lies flat (its z is up): half a turn points its blades the other way.
  const Transform& fan = world.find("Scenery/Fan")->transform();
  EXPECT_NEAR(fan.right().x, -1.0f, 1e-3f);
  EXPECT_NEAR(fan.forward().y, 1.0f, 1e-3f);

  // A single long step on top of the half second already run; it must still bring just one guard.
  world.step(12.0f);
  const GameObject* guard = world.find("Arena")->getComponent<GestionsArene>()->lastSpawned();
  ASSERT_NE(guard, nullptr);
  // Compared exactly, which holds only while the guard has not left its spawn point, so no further
  // frames may run before this.
  EXPECT_EQ(guard->transform().position(), Vector3(-6, 1, 6));
  EXPECT_EQ(world.findAllWithTag("Enemy").size(), 1u);
}

TEST(LevelData, TheArenaSpawnsOneAttackerPerSpawnerInATwelveSecondSimFrame) {
  test::TempFolder folder;
  const auto dump = (folder / "dump.json").string();
  // The preferences go to the temporary folder, so the run neither reads nor changes any kept
  // elsewhere.
  const auto result = test::runFurtif({"sim", "--scene", test::asset("scenes/Arene.json").string(), "--frames", "1",
                                       "--dt", "12", "--prefs", (folder / "prefs.sqlite3").string(), "--quiet",
                                       "--dump", dump});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto world = nlohmann::json::parse(test::readText(dump));
  EXPECT_FLOAT_EQ(world["time"].get<float>(), 12.0f);
  int attackers = 0;
  for (const auto& object : world["objects"]) {
    if (object["tag"] != "Enemy") continue;
    for (const auto& component : object["components"]) {
      // Both the tag and the component's idle state must match, so other objects tagged "Enemy" do
      // not count.
      if (component["type"] == "NPC_Enemy" && component["fields"]["idleState"] == 4) ++attackers;
    }
  }
  EXPECT_EQ(attackers, 2);

  // One second over the limit of 60: the command must refuse the value with status 2 rather than
  // shorten the step.
  const auto tooLong = test::runFurtif({"sim", "--scene", test::asset("scenes/Arene.json").string(), "--frames",
                                        "1", "--dt", "61", "--prefs", (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_THAT(tooLong.err, HasSubstr("--dt must be a positive number of seconds, at most 60"));
}

}  // namespace
}  // namespace furtif
