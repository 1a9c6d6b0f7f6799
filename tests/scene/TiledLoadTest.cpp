// Maps loaded into real worlds with the shared prefabs: what the importer emits is what a level
// gets, and what the loader refuses in it is named at the map's place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/NPC_Enemy.h"
#include "ai/NPC_PatrolNode.h"
#include "engine/scene/SceneError.h"
#include "game/GameManager.h"
#include "levels/Trigger_LoadScene.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/World.h"
#include "tests/support/Dump.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// A world whose prefabs come from `assets` (the shipped ones by default).
struct MapWorld {
  explicit MapWorld(std::filesystem::path assets = test::asset(""))
      : prefs(folder / "prefs.sqlite3"),
        world(WorldOptions{.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}, .assets = std::move(assets)}) {}
  // The order of these members matters: the store's file lies in the folder and the world holds a
  // pointer to the store. They are built from top to bottom and destroyed in reverse, so the world
  // goes first and the folder last.
  test::TempFolder folder;
  Preferences prefs;
  World world;
};

// corners.tmj with `from` replaced by `to`, beside its tileset in `folder`.
std::filesystem::path changedFixture(const test::TempFolder& folder, const std::string& from, const std::string& to) {
  std::string text = test::readText(test::fixture("levels/corners.tmj").string());
  const auto at = text.find(from);
  // Throwing when the text is missing keeps a case from running on an unchanged map. Where the
  // text occurs more than once, the first occurrence is the one replaced.
  if (at == std::string::npos) throw std::runtime_error("no " + from + " in corners.tmj");
  text.replace(at, from.size(), to);
  std::filesystem::copy_file(test::fixture("levels/fixture.tsj"), folder / "fixture.tsj");
  return test::writeFile(folder, "corners.tmj", text);
}

// Climbs from the object through its parents until it meets the root's transform. An object counts
// as within itself, which the player check below relies on.
bool isWithin(const GameObject& object, const GameObject& root) {
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (t == &root.transform()) return true;
  }
  return false;
}

// Throws with the path instead of returning null, so a missing object or component fails the test
// by name and callers can use the reference directly.
template <class C>
C& componentOf(World& world, const std::string& path) {
  GameObject* object = world.find(path);
  if (!object) throw std::runtime_error("no object " + path);
  C* component = object->getComponent<C>();
  if (!component) throw std::runtime_error(path + " lacks the component");
  return *component;
}

TEST(TiledMapLoad, GuardsPatrolsExitAndPlayerStandInARealWorld) {
  MapWorld w;
  w.world.loadSceneFileNow(test::fixture("levels/corners.tmj"));
  World& world = w.world;
  const NPC_Enemy& garde = componentOf<NPC_Enemy>(world, "Enemies/Garde");
  EXPECT_EQ(garde.weaponType, NPC_WeaponType::RIFLE);
  EXPECT_EQ(garde.idleState, NPC_EnemyState::IDLE_PATROL);
  // Comparing addresses shows that the path written by the importer was resolved to the very
  // component in this world, not to an equal one elsewhere.
  EXPECT_EQ(garde.patrolNode.get(), &componentOf<NPC_PatrolNode>(world, "Enemies/Ronde/N0"));
  // Ronde is a closed route: its last node, N2, leads back to N0.
  EXPECT_EQ(componentOf<NPC_PatrolNode>(world, "Enemies/Ronde/N2").nextNode.get(),
            &componentOf<NPC_PatrolNode>(world, "Enemies/Ronde/N0"));
  EXPECT_EQ(componentOf<NPC_Enemy>(world, "Enemies/Guard5").weaponType, NPC_WeaponType::KNIFE);
  // The prefab's references follow the instance.
  EXPECT_EQ(garde.weaponPivot.get(), &world.find("Enemies/Garde/WeaponPivot")->transform());

  GameObject* end = world.find("Level/EndSection");
  ASSERT_NE(end, nullptr);
  // The section is found although it is inactive, and so is the exit volume under it.
  EXPECT_FALSE(end->activeSelf());
  EXPECT_EQ(componentOf<Trigger_LoadScene>(world, "Level/EndSection/Exit8/Volume").sceneName, "Niveau2");
  EXPECT_EQ(componentOf<GameManager>(world, "Manager").endSection.get(), end);

  // The player exists, once, and after every other object with a collider.
  const auto players = world.findAllWithTag("Player");
  ASSERT_EQ(players.size(), 1u);
  const auto objects = world.objects();
  const auto playerAt = std::find(objects.begin(), objects.end(), players[0]) - objects.begin();
  for (std::ptrdiff_t i = playerAt + 1; i < static_cast<std::ptrdiff_t>(objects.size()); ++i) {
    const GameObject& later = *objects[static_cast<std::size_t>(i)];
    // Objects after the player may be his own parts, or things without a collider; anything else
    // here means that the player was created too early.
    EXPECT_TRUE(isWithin(later, *players[0]) || !later.getComponent<Collider>()) << later.path();
  }
  EXPECT_EQ(world.findAllWithTag("Finish").size(), 4u);  // three wall boxes and the crate

  // A second of play on the baked mesh: the guards see the player and come for him.
  const Vector3 start = world.find("Enemies/Garde")->transform().position();
  for (int i = 0; i < 60; ++i) world.step(1.0f / 60.0f);
  EXPECT_GT(glm::distance(world.find("Enemies/Garde")->transform().position(), start), 0.5f);
}

TEST(TiledMapLoad, WhatTheLoaderRefusesIsNamedAtTheMapPlace) {
  // An empty from means that the map stays as it is and the assets folder is what changes.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    bool withoutKnifePrefab;
    const char* where;
    const char* fault;
  } cases[] = {
      {"navigation setting out of range", "\"value\":0.1", "\"value\":100", false, "properties",
       "navigation.cellSize: 100.0 is outside"},
      {"prefab that cannot be read", "", "", true, "layers[2].objects[4]", "prefabs/GuardKnife.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    std::filesystem::path assets = test::asset("");
    if (c.withoutKnifePrefab) {
      // A private copy of the assets is made so that one prefab can be removed without touching
      // the shipped folder. The vocabulary and palette must come along, or the import would fail
      // on them before it asked for the knife guard.
      assets = folder / "assets";
      std::filesystem::create_directories(assets);
      std::filesystem::copy(test::asset("prefabs"), assets / "prefabs", std::filesystem::copy_options::recursive);
      std::filesystem::create_directories(assets / "levels");
      std::filesystem::copy_file(test::asset("levels/vocabulary.json"), assets / "levels/vocabulary.json");
      std::filesystem::copy_file(test::asset("palette.json"), assets / "palette.json");
      std::filesystem::remove(assets / "prefabs/GuardKnife.json");
    }
    // Replacing "Coins" by itself leaves the text unchanged but still puts the map and its tileset
    // in the folder, so both cases load a file from the same place.
    const auto map = *c.from ? changedFixture(folder, c.from, c.to) : changedFixture(folder, "Coins", "Coins");
    MapWorld w(assets);
    try {
      w.world.loadSceneFileNow(map);
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      EXPECT_EQ(e.file(), map);
      EXPECT_EQ(e.where(), c.where);
      EXPECT_THAT(e.fault(), HasSubstr(c.fault));
    }
    // A refused load must leave nothing half built in the world.
    EXPECT_TRUE(w.world.objects().empty());
  }
}

TEST(TiledMapLoad, SimRunsAMapByItsPath) {
  test::TempFolder folder;
  const auto dump = folder / "dump.json";
  const auto result = test::runFurtif({"sim", "--scene", test::fixture("levels/corners.tmj").string(), "--frames", "3",
                                       "--quiet", "--prefs", (folder / "prefs.sqlite3").string(), "--dump", dump.string()});
  // Checked before the dump is read, so a failed run shows the program's own message.
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(test::readText(dump.string()), HasSubstr("\"Enemies/Garde\""));
}

}  // namespace
}  // namespace furtif
