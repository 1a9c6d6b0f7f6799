// The exit trigger and the reset key in a real world: real Bullet trigger entries, a build list of
// small scene files and a preferences file in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "engine/input/InputService.h"
#include "levels/ResetDemo.h"
#include "levels/Trigger_LoadScene.h"
#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {

// Counts the trigger entries its object receives, to show that a mover really entered.
class EntryCounter : public Component {
 public:
  // Grows with every entry, so a mover that leaves and comes back is counted again. The tests
  // therefore ask for at least 1.
  int entries = 0;

 protected:
  // Takes any collider, whatever its tag, which is what lets it notice the movers that the exit
  // itself ignores.
  void onTriggerEnter(Collider&) override { ++entries; }
};
FURTIF_COMPONENT(EntryCounter)

namespace {

using ::testing::Optional;

// The order fixes the scene indices: the tests start in index 1, and index 0 is the menu. "Niveau"
// has six characters, so the names after "Start" put one, two or three characters behind it, the
// last one a letter.
const std::vector<std::string> sceneNames = {"Menu", "Start", "Niveau2", "Niveau3", "Niveau12", "Niveau123", "NiveauX"};

// A build list whose scenes each hold one object named after the scene.
std::vector<SceneEntry> buildListIn(const test::TempFolder& folder) {
  std::vector<SceneEntry> list;
  for (const std::string& name : sceneNames) {
    const auto file =
        test::writeFile(folder, "scenes/" + name + ".json", R"({"objects": [{"name": "in )" + name + R"("}]})");
    // Appending in the order of `sceneNames` keeps a scene's index equal to its position there.
    list.push_back({name, file});
  }
  return list;
}

enum class Mover { Player, Enemy, Projectile };

// Starts in scene "Start" with an exit volume at x = 4 and a mover at the origin heading for it.
struct ExitRig {
  // The scene is loaded first and the objects are added afterwards, because a load replaces what
  // the world holds. `buildListIn` needs `scenesFolder` to exist before `w` is constructed.
  explicit ExitRig(const std::string& sceneName, Mover kind = Mover::Player) : w(1, buildListIn(scenesFolder)) {
    w->loadSceneNow(1);
    Collider& volume = test::addBox(*w, "Exit", {4, 0, 0}, {2, 2, 2});
    volume.isTrigger = true;
    exit = &volume.gameObject().addComponent<Trigger_LoadScene>();
    exit->sceneName = sceneName;
    // Sits on the same object as the exit, so both receive the same trigger entries.
    counter = &volume.gameObject().addComponent<EntryCounter>();
    mover = kind;
    moving = &addMover(kind, {0, 0, 0});
  }

  // A player gets a velocity and moves on its own. Enemies and projectiles get a body created with
  // `true` and no velocity, so `enter()` has to push them. The position is a parameter so that a
  // test can add a second mover beside the first.
  GameObject& addMover(Mover kind, Vector3 at) {
    switch (kind) {
      case Mover::Player: {
        GameObject& p = test::addCapsule(*w, "player", at, 0.5f, 2.0f).gameObject();
        p.setTag("Player");
        test::addBody(p, false).setVelocity({10, 0, 0});
        return p;
      }
      case Mover::Enemy: {
        GameObject& e = test::addCapsule(*w, "enemy", at, 0.5f, 2.0f).gameObject();
        e.setTag("Enemy");
        test::addBody(e, true);
        return e;
      }
      // Leaves the switch for the code below it, which builds an untagged sphere; the other two
      // kinds have returned by then.
      case Mover::Projectile:
        break;
    }
    GameObject& shot = test::addSphere(*w, "shot", at, 0.1f).gameObject();
    test::addBody(shot, true);
    return shot;
  }

  // Frames at 60 per second until the mover has entered the volume (or a load replaced it).
  void enter() {
    // At most 60 frames, or about 10 units of travel, which is well past the volume at x = 4. A
    // player's entry changes the scene and ends the loop early, while an ignored mover uses all
    // the frames.
    for (int frame = 0; frame < 60 && w->currentSceneName() == "Start"; ++frame) {
      // 10/60 of a unit per frame is the player's speed of 10 per second. Moving before the frame
      // runs lets that frame's physics see the new position.
      if (mover != Mover::Player) moving->transform().translate({10.0f / 60.0f, 0, 0}, Space::World);
      w.run(1, 1.0f / 60.0f);
    }
  }

  // Declared ahead of `w`, whose construction writes the scene files into it.
  test::TempFolder scenesFolder;
  test::TestWorld w;
  // `exit`, `counter` and `moving` point into the scene "Start". Once a load has replaced that
  // scene they must not be followed any more.
  Trigger_LoadScene* exit = nullptr;
  EntryCounter* counter = nullptr;
  Mover mover = Mover::Player;
  GameObject* moving = nullptr;
};

// One row describes the scene asked for, who enters, the stored level before, and the scene and
// stored level expected afterwards.
struct ExitCase {
  const char* name;
  const char* sceneName;
  Mover mover;
  std::optional<int> levelBefore;  // none: the key is absent
  const char* sceneAfter;
  int levelAfter;
};

// The stored level becomes the larger of the old value and the number in the scene's name.
// "Niveau12" over 5 gives 12, "Niveau2" over 7 leaves 7, and "NiveauX" counts as 0, so 4 stays.
TEST(LevelExit, PlayerEntryLoadsTheSceneAndRaisesTheHighestLevel) {
  const ExitCase cases[] = {
      {"one digit after six characters", "Niveau3", Mover::Player, 2, "Niveau3", 3},
      {"two digits in an eight-character name", "Niveau12", Mover::Player, 5, "Niveau12", 12},
      {"a longer name reads only the seventh character", "Niveau123", Mover::Player, 0, "Niveau123", 1},
      {"the highest level never goes down", "Niveau2", Mover::Player, 7, "Niveau2", 7},
      {"an absent key reads 0", "Niveau2", Mover::Player, std::nullopt, "Niveau2", 2},
      {"a seventh character that is no digit reads 0", "NiveauX", Mover::Player, 4, "NiveauX", 4},
      {"a short name carries no number", "Menu", Mover::Player, 4, "Menu", 4},
      {"an enemy is ignored", "Niveau3", Mover::Enemy, 2, "Start", 2},
      {"a projectile is ignored", "Niveau3", Mover::Projectile, 2, "Start", 2},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExitRig rig(c.sceneName, c.mover);
    // Set before the mover starts. The row without a value leaves the key absent instead of
    // storing 0, so that both situations are covered.
    if (c.levelBefore) rig.w->prefs().setInt("Niveau", *c.levelBefore);
    rig.enter();
    // The counter goes with the scene a player's entry replaces.
    if (c.mover != Mover::Player) {
      // Without this check the two ignored movers would also pass if they had simply missed the
      // volume.
      EXPECT_GE(rig.counter->entries, 1) << "the mover never reached the volume";
    }
    EXPECT_EQ(rig.w->currentSceneName(), c.sceneAfter);
    EXPECT_EQ(rig.w->prefs().getInt("Niveau"), c.levelAfter);
    // The key must exist if it was there before or if a level above 0 was reached.
    EXPECT_EQ(rig.w->prefs().hasKey("Niveau"), c.levelBefore.has_value() || c.levelAfter != 0);
    EXPECT_TRUE(rig.w->log().lines().empty());
  }
}

// Names under seven characters give no number at all. Exactly eight characters give the last two
// as a number, or 0 if they are not both digits. Other lengths read the seventh character alone,
// so "Niveau987654321" gives 9.
TEST(LevelExit, TheLevelNumberComesFromTheNamesLength) {
  EXPECT_EQ(Trigger_LoadScene::levelNumberIn(""), std::nullopt);
  EXPECT_EQ(Trigger_LoadScene::levelNumberIn("Niveau"), std::nullopt);
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau7"), Optional(7));
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau07"), Optional(7));
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau1x"), Optional(0));
  // The minus sign is no digit, so the result is 0 and not -1, as a general number parser would
  // return.
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau-1"), Optional(0));
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau99"), Optional(99));
  EXPECT_THAT(Trigger_LoadScene::levelNumberIn("Niveau987654321"), Optional(9));
}

// "Niveau9" is not in the build list. The load fails, but the stored level still goes from 3 to 9,
// so recording progress does not depend on the load succeeding.
TEST(LevelExit, AnUnknownSceneIsLoggedOnceAndTheLevelStillRises) {
  ExitRig rig("Niveau9");
  rig.w->prefs().setInt("Niveau", 3);
  rig.enter();
  // Half a second more, so that a request repeated frame after frame would show up as further log
  // lines.
  rig.w.run(30, 1.0f / 60.0f);
  EXPECT_EQ(rig.w->currentSceneName(), "Start");
  EXPECT_EQ(rig.w->prefs().getInt("Niveau"), 9);
  ASSERT_EQ(rig.w->log().lines().size(), 1u);
  EXPECT_TRUE(rig.w->log().contains("error: cannot load scene 'Niveau9': it is not in the build list"));
  // The pointer is still good here because the scene was never replaced.
  EXPECT_EQ(rig.exit->sceneName, "Niveau9");
}

TEST(LevelExit, TwoEntriesInOneFrameAskForTheSameScene) {
  ExitRig rig("Niveau12");
  // The capsules have a radius of 0.5, so at a distance of 1 they touch without overlapping. With
  // equal speeds they reach the volume together.
  rig.addMover(Mover::Player, {0, 0, 1});  // a second player body, side by side with the first
  rig.enter();
  EXPECT_EQ(rig.w->currentSceneName(), "Niveau12");
  EXPECT_TRUE(rig.w->log().lines().empty()) << "no request for a scene named by the digits alone";
  EXPECT_EQ(rig.w->prefs().getInt("Niveau"), 12);
}

// The player's level with its four guards; its end section gets an exit behind the player.
TEST(LevelExit, ClearingALevelOpensTheExitAndWalkingInLoadsTheNext) {
  test::TempFolder folder;
  std::vector<SceneEntry> list = buildListIn(folder);
  // Takes the place of "Start" at index 1, so that the level is followed by "Niveau2" at index 2.
  list[1] = {"Niveau1", test::fixture("scenes/player.json")};
  test::TestWorld w(1, list);
  w->loadSceneNow(1);
  GameObject& end = *w->find("End");
  // As a child of "End", the exit is inactive together with it and cannot be used until the guards
  // are gone.
  Collider& volume = test::addBox(*w, "Exit", {-4, 1, 0}, {2, 2, 2}, 2, &end.transform());
  volume.isTrigger = true;
  volume.gameObject().addComponent<Trigger_LoadScene>().sceneName = "Niveau2";
  w.run(1, 1.0f / 60.0f);
  ASSERT_FALSE(end.activeSelf());

  // `Damage()` is called once per guard, and the end section must be open one frame later.
  for (GameObject* guard : w->findAllWithTag("Enemy")) guard->getComponent<NPC_Enemy>()->Damage();
  w.run(1, 1.0f / 60.0f);
  ASSERT_TRUE(end.activeSelf());

  // Down the screen is world -x.
  InputService::of(*w).keyPressed(keys::DownArrow);
  // The key is pressed and not released, so the player keeps walking for up to two seconds.
  for (int frame = 0; frame < 120 && w->currentSceneIndex() == 1; ++frame) w.run(1, 1.0f / 60.0f);
  EXPECT_EQ(w->currentSceneName(), "Niveau2");
  EXPECT_EQ(w->prefs().getInt("Niveau"), 2);
  // Four guards leave 400, or 100 each. The value is read after the load, so it has survived the
  // change of scene.
  EXPECT_EQ(w->prefs().getInt("Score"), 400);
}

// `taps` are sent between two frames, and `timeScale` is set before the first of them, so 0 means
// paused throughout.
struct KeyCase {
  const char* name;
  std::vector<int> taps;
  float timeScale;
  const char* sceneAfter;
};

// The paused row shows that the key does not depend on game time passing.
TEST(ResetKey, TheKeyRGoesBackToTheMenu) {
  const KeyCase cases[] = {
      {"r loads scene 0", {'r'}, 1.0f, "Menu"},
      {"also while paused", {'r'}, 0.0f, "Menu"},
      {"other keys do nothing", {'e', keys::Escape, '1'}, 1.0f, "Start"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    test::TestWorld w(1, buildListIn(folder));
    w->loadSceneNow(1);
    w->createObject("Reset").addComponent<ResetDemo>();
    w->time().setTimeScale(c.timeScale);
    // Gives the new component one frame before the taps arrive; the frame after them has to act on
    // the key.
    w.run(1);
    for (int code : c.taps) InputService::of(*w).keyTapped(code);
    w.run(1);
    EXPECT_EQ(w->currentSceneName(), c.sceneAfter);
    // Derives the index from the expected name: "Menu" is 0, and the only other outcome is staying
    // in scene 1.
    EXPECT_EQ(w->currentSceneIndex(), std::string(c.sceneAfter) == "Menu" ? 0 : 1);
  }
}

}  // namespace
}  // namespace furtif
