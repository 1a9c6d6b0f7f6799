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

Json pointObject(int id, const std::string& name, const std::string& type, int column, int row, Json properties = nullptr) {
  Json object = {{"id", id}, {"name", name}, {"type", type}, {"rotation", 0}, {"visible", true}, {"x", column * 32 + 16},
                 {"y", row * 32 + 16}, {"width", 0}, {"height", 0}, {"point", true}};
  if (!properties.is_null()) object["properties"] = std::move(properties);
  return object;
}

// A room of 10 x 6 tiles with walls round it, as Tiled 1.8 saves it.
Json roomWithLamps() {
  Json floor = Json::array(), walls = Json::array();
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 10; ++column) {
      floor.push_back(1);
      walls.push_back(row == 0 || row == 5 || column == 0 || column == 9 ? 2 : 0);
    }
  }
  const auto layer = [](int id, const char* name, Json data) {
    return Json{{"data", std::move(data)}, {"height", 6}, {"id", id}, {"name", name}, {"opacity", 1},
                {"type", "tilelayer"}, {"visible", true}, {"width", 10}, {"x", 0}, {"y", 0}};
  };
  const Json objects = Json::array(
      {pointObject(1, "Joueur", "Player", 2, 3), pointObject(2, "Lampe1", "Lamp", 4, 2),
       pointObject(3, "Lampe2", "Lamp", 6, 2, Json::array({{{"name", "brightness"}, {"type", "float"}, {"value", 0.5}}})),
       {{"id", 4}, {"name", "Sortie"}, {"type", "Exit"}, {"rotation", 0}, {"visible", true}, {"x", 224}, {"y", 96},
        {"width", 32}, {"height", 64},
        {"properties", Json::array({{{"name", "sceneName"}, {"type", "string"}, {"value", "Menu"}}})}}});
  return {{"compressionlevel", -1}, {"height", 6}, {"infinite", false},
          {"layers", Json::array({layer(1, "Sol", floor), layer(2, "Murs", walls),
                                  {{"draworder", "topdown"}, {"id", 3}, {"name", "Objets"}, {"objects", objects},
                                   {"opacity", 1}, {"type", "objectgroup"}, {"visible", true}, {"x", 0}, {"y", 0}}})},
          {"nextlayerid", 4}, {"nextobjectid", 5}, {"orientation", "orthogonal"}, {"renderorder", "right-down"},
          {"tiledversion", "1.8.2"}, {"tileheight", 32}, {"tilewidth", 32}, {"type", "map"}, {"version", "1.8"},
          {"width", 10}, {"tilesets", Json::array({{{"firstgid", 1}, {"source", "furtif.tsj"}}})}};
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
