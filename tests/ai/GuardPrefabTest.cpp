// The shared guards of assets/prefabs in a real world.
#include <gtest/gtest.h>

#include "ai/NPCSensor_Sight.h"
#include "platform/Preferences.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Two guards of one prefab name one cone material; the player stands before the first only.
TEST(GuardPrefab, GuardsOfOnePrefabShowTheirConesApart) {
  // Declared before the world, so the preferences and the folder that holds their file outlive it.
  test::TempFolder folder;
  Preferences prefs(folder / "prefs.sqlite3");
  World world({.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}, .assets = test::asset("")});
  // The floor box is 0.2 thick around y = -0.1, so its top lies at y = 0. It reaches from z = -75
  // to 75 and carries both guards, which stand 60 apart.
  const auto scene = test::writeFile(folder, "scene.json", R"({
    "objects": [
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "BoxCollider", "fields": {"size": [40, 0.2, 150]}}]},
      {"name": "Enemies", "children": [
        {"prefab": "prefabs/GuardRifle.json", "name": "Seeing", "position": [0, 1, 0]},
        {"prefab": "prefabs/GuardRifle.json", "name": "Blind", "position": [0, 1, 60]}]},
      {"prefab": "prefabs/Player.json", "position": [6, 1.02, 0]}]})");
  world.loadSceneFileNow(scene);
  for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
  auto* seeing = world.find("Enemies/Seeing/Eyes")->getComponent<NPCSensor_Sight>();
  auto* blind = world.find("Enemies/Blind/Eyes")->getComponent<NPCSensor_Sight>();
  EXPECT_EQ(seeing->material->name(), "Cone_GuardRifle");
  // One name but two objects: if the guards shared one material, the colour set for one cone would
  // show on the other, and the two colour checks below could not both hold.
  EXPECT_NE(seeing->material, blind->material);
  EXPECT_EQ(seeing->material->color(), seeing->attackColor);
  EXPECT_EQ(blind->material->color(), blind->idleColor);
}

}  // namespace
}  // namespace furtif
