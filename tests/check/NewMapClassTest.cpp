// A kind of map object the game did not have, added the way a designer's team adds one: a
// prefab and a row of the map vocabulary, nothing in the engine. A map drawn from scratch with
// it loads into the world and passes `furtif check`.
#include <gtest/gtest.h>

#include <fstream>

#include "check/MapChecker.h"
#include "platform/Preferences.h"
#include "engine/scene/SceneLoader.h"
#include "platform/GameObject.h"
#include "platform/Light.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"
#include "tests/support/TiledMapWriter.h"

namespace furtif {
namespace {

const std::filesystem::path shipped = FURTIF_ASSETS_DIR;

// The shipped assets, with a lamp: `Lamp` objects become the fixture prefab under "Lamps",
// each with the brightness its map property gives, 2 when it gives none.
std::filesystem::path assetsWithLamps(const test::TempFolder& folder) {
  const auto assets = folder / "assets";
  std::filesystem::copy(shipped, assets, std::filesystem::copy_options::recursive);
  Json vocabulary = readJsonFile(assets / "levels/vocabulary.json");
  vocabulary["classes"]["Lamp"] = {
      {"shape", {"point"}},
      {"named", true},
      {"properties", {{"brightness", {{"type", "float"}, {"default", 2}, {"above", 0}}}}},
      {"object", {{"prefab", "prefabs/Lamp.json"}, {"name", "{name}"}, {"position", {"=x", 2.5, "=z"}},
                  {"fields", {{"Light", {{"intensity", "=brightness"}}}}}}}};
  vocabulary["scene"]["objects"].push_back({{"group", "Lamps"}, {"classes", {"Lamp"}}});
  std::ofstream(assets / "levels/vocabulary.json") << vocabulary.dump(2);
  std::ofstream(assets / "prefabs/Lamp.json")
      << R"({"object": {"name": "Lamp", "components": [{"type": "Light", "fields": {"intensity": 1}}]}})";
  return assets;
}

// A room of 10 x 6 tiles with walls round it.
Json roomWithLamps() {
  const std::vector<std::string> room = {
      "##########", "#........#", "#........#", "#........#", "#........#", "##########",
  };
  const Json lampe2Brightness = Json::array({test::tiledProperty("brightness", "float", 0.5)});
  const Json objects = Json::array(
      {test::tiledPoint(1, "Joueur", "Player", 2, 3), test::tiledPoint(2, "Lampe1", "Lamp", 4, 2),
       test::tiledPoint(3, "Lampe2", "Lamp", 6, 2, 0, lampe2Brightness),
       {{"id", 4}, {"name", "Sortie"}, {"type", "Exit"}, {"rotation", 0}, {"visible", true}, {"x", 224}, {"y", 96},
        {"width", 32}, {"height", 64},
        {"properties", Json::array({test::tiledProperty("sceneName", "string", "Menu")})}}});
  return test::tiledMap(room, objects);
}

TEST(NewMapClass, APrefabAndARowOfVocabularyMakeANewKindOfMapObject) {
  test::TempFolder folder;
  const auto assets = assetsWithLamps(folder);
  const auto map = test::writeFile(folder, "assets/levels/Lampes.tmj", roomWithLamps().dump(1));

  Preferences prefs(folder / "prefs.sqlite3");
  World world(WorldOptions{.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}, .assets = assets});
  world.loadSceneFileNow(map);
  const struct {
    const char* path;
    float intensity;
    float x, z;  // tile (column, row) centre: x = -(row + 0.5), z = -(column + 0.5)
  } lamps[] = {{"Lamps/Lampe1", 2.0f, -2.5f, -4.5f}, {"Lamps/Lampe2", 0.5f, -2.5f, -6.5f}};
  for (const auto& lamp : lamps) {
    SCOPED_TRACE(lamp.path);
    GameObject* object = world.find(lamp.path);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->getComponent<Light>(), nullptr);
    EXPECT_FLOAT_EQ(object->getComponent<Light>()->intensity, lamp.intensity);
    EXPECT_FLOAT_EQ(object->transform().position().x, lamp.x);
    EXPECT_FLOAT_EQ(object->transform().position().y, 2.5f);
    EXPECT_FLOAT_EQ(object->transform().position().z, lamp.z);
  }

  const check::MapReport report = check::checkMap({map, -1}, loadBuildList(assets / "scenes.json"), assets);
  EXPECT_FALSE(report.refused);
  EXPECT_TRUE(report.faults.empty()) << check::faultLine("Lampes.tmj", report.faults.front());
}

TEST(NewMapClass, APropertyTheRowDoesNotDeclareIsRefusedAtItsPlace) {
  test::TempFolder folder;
  const auto assets = assetsWithLamps(folder);
  Json map = roomWithLamps();
  map["layers"][2]["objects"][1]["properties"] = Json::array({{{"name", "colour"}, {"type", "string"}, {"value", "red"}}});
  const auto file = test::writeFile(folder, "assets/levels/Lampes.tmj", map.dump(1));
  const check::MapReport report = check::checkMap({file, -1}, loadBuildList(assets / "scenes.json"), assets);
  ASSERT_TRUE(report.refused);
  ASSERT_EQ(report.faults.size(), 1u);
  EXPECT_EQ(report.faults[0].object.place, "layers[2].objects[1].properties[0]");
  EXPECT_NE(report.faults[0].what.find("unknown property 'colour' on a Lamp (expected brightness)"), std::string::npos)
      << report.faults[0].what;
}

}  // namespace
}  // namespace furtif
