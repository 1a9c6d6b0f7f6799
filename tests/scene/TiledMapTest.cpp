// The Tiled importer on its own: map in, scene document out (no world needed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/physics/BulletPhysics.h"
#include "engine/scene/GridRectangles.h"
#include "engine/scene/MapExpression.h"
#include "engine/scene/TiledMapImporter.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// ---- Helpers -------------------------------------------------------------------------------

// The object at `path` ("Level/Walls/Wall1") among the document's objects, by name; prefab
// instances without a name of their own are found by their prefab file.
const Json* findIn(const Json& list, const std::string& path) {
  // Looks up the first name, then searches that object's children for the rest:
  // "Level/Walls/Wall1" finds Level, then "Walls/Wall1" inside it. The first object with a
  // matching name decides; a later sibling of the same name is not tried. The result is null when
  // nothing matches.
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (const Json& object : list) {
    // The whole path is compared here, not its head, because prefab files contain slashes
    // themselves: "prefabs/Player.json" would otherwise be looked up as a child of "prefabs".
    if (object.value("prefab", "") == path && !object.contains("name")) return &object;
    const bool named = object.value("name", "") == head;
    if (!named) continue;
    if (slash == std::string::npos) return &object;
    return object.contains("children") ? findIn(object["children"], path.substr(slash + 1)) : nullptr;
  }
  return nullptr;
}

// Throws when the object is missing. The reference points into the map's scene, so the map must
// outlive it: keep the import in a variable before calling this.
const Json& at(const ImportedMap& map, const std::string& path) {
  const Json* found = findIn(map.scene.at("objects"), path);
  if (!found) throw std::runtime_error("no object " + path);
  return *found;
}

// Returns a copy of the fields of the first component of that type. A component without fields
// gives an empty object, whereas a missing component throws; some tests use that throw to check
// that a component is there.
Json fieldsOf(const Json& object, const std::string& type) {
  for (const Json& component : object.value("components", Json::array())) {
    if (component.at("type") == type) return component.value("fields", Json::object());
  }
  throw std::runtime_error("no component " + type);
}

void expectNear(const Json& actual, std::vector<float> expected) {
  ASSERT_TRUE(actual.is_array()) << actual;
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this helper,
  // not the test that called it.
  ASSERT_EQ(actual.size(), expected.size()) << actual;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i].get<float>(), expected[i], 1e-5f) << actual;
}

// "objects[i]" of the root object named, or instancing the prefab, `key`.
std::string placeOf(const ImportedMap& map, const std::string& key) {
  // The index depends on how many root objects the importer puts before this one, so tests ask for
  // it here instead of writing a number that any new object would shift. Children are not
  // searched.
  const Json& objects = map.scene.at("objects");
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].value("name", "") == key || objects[i].value("prefab", "") == key) return "objects[" + std::to_string(i) + "]";
  }
  throw std::runtime_error("no object " + key);
}

// The game's own vocabulary: the fixture maps use its classes.
const MapVocabulary& gameVocabulary() {
  // Read on first use and then shared by the tests of this program; it is const, so one test
  // cannot change it for another.
  static const MapVocabulary vocabulary = MapVocabulary::read(test::asset(""));
  return vocabulary;
}

ImportedMap importFixture(const std::string& name) {
  const auto file = test::fixture("levels/" + name);
  // The fixture's own folder serves as the assets folder, which is enough because its tileset lies
  // beside it.
  return importTiledMap(file, file.parent_path(), gameVocabulary());
}

// ---- Wall runs into boxes ------------------------------------------------------------------

struct MergeCase {
  const char* name;
  std::vector<std::string> grid;  // a letter per cell, '.' empty
  // The numbers are column, row, width, height and cell value: {2, 1, 2, 2, 0} starts at column 2,
  // row 1, and covers 2 by 2 cells of 'A'.
  std::vector<GridRectangle> expected;
};

// Flattens the rows into one list, top row first, with -1 for an empty cell and the letter's
// distance from 'A' otherwise: "AB." becomes 0, 1, -1. The rows must be equally long, since the
// width is taken from the first.
std::vector<int> cellsOf(const std::vector<std::string>& grid) {
  std::vector<int> cells;
  for (const std::string& row : grid) {
    for (char c : row) cells.push_back(c == '.' ? -1 : c - 'A');
  }
  return cells;
}

class WallRuns : public ::testing::TestWithParam<MergeCase> {};

TEST_P(WallRuns, MergeIntoTheExpectedBoxes) {
  const MergeCase& c = GetParam();
  const int height = static_cast<int>(c.grid.size());
  // A grid without rows has no first row to measure.
  const int width = height == 0 ? 0 : static_cast<int>(c.grid[0].size());
  // The lists are compared in order, so the boxes must also come by their top-left cell, row by
  // row from the top and left to right within a row.
  EXPECT_EQ(mergeIntoRectangles(cellsOf(c.grid), width, height), c.expected);
}

// A run is widened first, then taken down while the rows below repeat it. In "ring" the top run is
// 3 wide and stops because row 1 has a gap. The left cell of row 1 then goes down into row 2, as
// does the right one, leaving the single cell {1, 2, 1, 1, 0} between them.
const MergeCase mergeCases[] = {
    {"empty", {"...", "..."}, {}},
    {"oneCell", {"...", ".A."}, {{1, 1, 1, 1, 0}}},
    {"fullBlock", {"AAA", "AAA"}, {{0, 0, 3, 2, 0}}},
    {"row", {"AAAA", "....", "AA.A"}, {{0, 0, 4, 1, 0}, {0, 2, 2, 1, 0}, {3, 2, 1, 1, 0}}},
    {"column", {".A.", ".A.", ".A."}, {{1, 0, 1, 3, 0}}},
    {"lShape", {"AAA", "A..", "A.."}, {{0, 0, 3, 1, 0}, {0, 1, 1, 2, 0}}},
    {"ring", {"AAA", "A.A", "AAA"}, {{0, 0, 3, 1, 0}, {0, 1, 1, 2, 0}, {2, 1, 1, 2, 0}, {1, 2, 1, 1, 0}}},
    // A taller block under a shorter run: the run takes the rows it repeats in, the rest follows.
    {"steps", {"AA..", "AAAA", "AAAA"}, {{0, 0, 2, 3, 0}, {2, 1, 2, 2, 0}}},
    // Different walls (height or colours) never share a box.
    {"twoLooks", {"AAB", "AAB"}, {{0, 0, 2, 2, 0}, {2, 0, 1, 2, 1}}},
    {"interleaved", {"ABAB"}, {{0, 0, 1, 1, 0}, {1, 0, 1, 1, 1}, {2, 0, 1, 1, 0}, {3, 0, 1, 1, 1}}},
};

// The names become part of the test names, as in Tiled/WallRuns.MergeIntoTheExpectedBoxes/ring, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tiled, WallRuns, ::testing::ValuesIn(mergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiledMap, WallBoxesCoverTheRunsWithTheirHeightTagAndColours) {
  const ImportedMap map = importFixture("corners.tmj");
  const Json& walls = at(map, "Level/Walls").at("children");
  ASSERT_EQ(walls.size(), 3u);
  // Row 0, columns 0-2 (2.4 high); column 0, rows 1-2; column 5, rows 1-2 (another wall tile, 2 high).
  struct Expected {
    // Position is the box's centre and size runs (rows, height, columns), as map rows go along x
    // and columns along z. Columns 0-2 of row 0 are centred at x -0.5 and z -1.5, with y at half
    // of 2.4.
    std::vector<float> position, size;
  } expected[] = {{{-0.5f, 1.2f, -1.5f}, {1, 2.4f, 3}}, {{-2, 1.2f, -0.5f}, {2, 2.4f, 1}}, {{-2, 1, -5.5f}, {2, 2, 1}}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walls[i]["tag"], "Finish");
    expectNear(walls[i]["position"], expected[i].position);
    expectNear(fieldsOf(walls[i], "BoxCollider")["size"], expected[i].size);
    // The first child is the visible box and has to fill the collider exactly. The second child,
    // read below, carries the colour of the top.
    expectNear(walls[i]["children"][0]["scale"], expected[i].size);
  }
  // A renderer holds the name of a material; the colour itself is looked up under that name in the
  // scene's materials.
  const std::string side = fieldsOf(walls[0]["children"][0], "MeshRenderer")["material"];
  const std::string top = fieldsOf(walls[0]["children"][1], "MeshRenderer")["material"];
  expectNear(map.scene["materials"][side]["color"], {0x5a / 255.0f, 0x5e / 255.0f, 0x6b / 255.0f, 1});
  expectNear(map.scene["materials"][top]["color"], {0x9a / 255.0f, 0xa0 / 255.0f, 0xb0 / 255.0f, 1});
  // The second wall tile has no top colour: the theme's (warehouse) fills in.
  const std::string otherSide = fieldsOf(walls[2]["children"][0], "MeshRenderer")["material"];
  // Another wall tile gets another material, while two boxes of the same tile share one.
  EXPECT_NE(otherSide, side);
  EXPECT_EQ(fieldsOf(walls[1]["children"][0], "MeshRenderer")["material"], side);
}

// ---- Coordinates ---------------------------------------------------------------------------

TEST(TiledMap, MapCornersLandOnTheWorldAxesOfTheLevelCamera) {
  // This test reads the map and builds the importer itself, because groundOf can be asked for a
  // pixel without importing anything.
  const auto file = test::fixture("levels/corners.tmj");
  const TiledMap map = TiledMap::read(file, file.parent_path());
  const TiledMapImporter importer(map, gameVocabulary());
  // 6 x 4 tiles of 32 px: screen up is world +x, screen right world -z, top-left the origin.
  struct Corner {
    const char* name;
    Vector2 pixel;
    Vector2 world;  // (x, z)
  } corners[] = {{"top-left", {0, 0}, {0, 0}},
                 {"top-right", {192, 0}, {0, -6}},
                 {"bottom-left", {0, 128}, {-4, 0}},
                 {"bottom-right", {192, 128}, {-4, -6}},
                 {"a tile's centre", {48, 80}, {-2.5f, -1.5f}}};
  for (const Corner& c : corners) {
    SCOPED_TRACE(c.name);
    // The y of the ground point is world z. Dividing by 32 and changing sign gives the tile's
    // centre: pixel (48, 80) becomes x = -80 / 32 = -2.5 and z = -48 / 32 = -1.5.
    EXPECT_NEAR(importer.groundOf(c.pixel).x, c.world.x, 1e-6f);
    EXPECT_NEAR(importer.groundOf(c.pixel).y, c.world.y, 1e-6f);
  }
  // Rotation 0 faces screen up (+x, yaw 90); Tiled turns clockwise on screen, and so does yaw.
  const std::pair<float, float> yaws[] = {{0, 90}, {90, 180}, {180, 270}, {270, 0}, {-90, 0}, {450, 180}, {45, 135}};
  // The yaw is the rotation plus 90, brought into 0 to 360 with 360 itself excluded: 270 gives
  // 360, hence 0, and 450 gives 540, hence 180.
  for (const auto& [rotation, yaw] : yaws) EXPECT_FLOAT_EQ(tiledRotationToYaw(rotation), yaw) << rotation;
}

TEST(TiledMap, FloorBoxesSpanTheFloorTilesWithTheirColours) {
  const ImportedMap map = importFixture("corners.tmj");
  const Json& floor = at(map, "Level/Floor").at("children");
  // Columns 0-4 of every row; the lighter tile at column 5, row 0; column 5 below it.
  ASSERT_EQ(floor.size(), 3u);
  // The box is 0.2 thick and centred at -0.1, which puts its top at height 0, where the level
  // stands. Four rows and five columns give the centre (-2, -2.5).
  expectNear(floor[0]["position"], {-2, -0.1f, -2.5f});
  expectNear(floor[0]["scale"], {4, 0.2f, 5});
  expectNear(floor[1]["position"], {-0.5f, -0.1f, -5.5f});
  expectNear(floor[2]["position"], {-2.5f, -0.1f, -5.5f});
  expectNear(floor[2]["scale"], {3, 0.2f, 1});
  const std::string first = fieldsOf(floor[0], "MeshRenderer")["material"];
  const std::string light = fieldsOf(floor[1], "MeshRenderer")["material"];
  // The lighter tile separates this box from the first, yet both come from the same tile and share
  // its material.
  EXPECT_EQ(fieldsOf(floor[2], "MeshRenderer")["material"], first);
  expectNear(map.scene["materials"][light]["color"], {0xbe / 255.0f, 0xb4 / 255.0f, 0x96 / 255.0f, 1});
  // fieldsOf throws for a missing component, so this checks that the floor can be stood on and not
  // just seen.
  EXPECT_NO_THROW(fieldsOf(floor[0], "BoxCollider"));
}

// ---- Guards, patrols, exit, spawns ---------------------------------------------------------

TEST(TiledMap, GuardBecomesItsWeaponsPrefabWithIdleStateFacingAndPatrol) {
  const ImportedMap map = importFixture("corners.tmj");
  const Json& garde = at(map, "Enemies/Garde");
  EXPECT_EQ(garde["prefab"], "prefabs/GuardRifle.json");
  expectNear(garde["position"], {-1.5f, 1, -3.5f});
  expectNear(garde["rotation"], {0, 180, 0});  // rotation 90: facing screen right
  // The fields are compared whole: writing any further field over the prefab's own would fail
  // here.
  EXPECT_EQ(garde["fields"]["NPC_Enemy"], (Json{{"idleState", 2}, {"patrolNode", "Enemies/Ronde/N0"}}));
  // A polygon closes its loop; its points keep the object's origin.
  const Json& ronde = at(map, "Enemies/Ronde").at("children");
  ASSERT_EQ(ronde.size(), 3u);
  const std::vector<std::vector<float>> points = {{-2, 0, -3}, {-2, 0, -5}, {-3, 0, -5}};
  // The successor of each node, as full scene paths. The last entry leads back to N0, which closes
  // the loop.
  const char* next[] = {"Enemies/Ronde/N1", "Enemies/Ronde/N2", "Enemies/Ronde/N0"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ronde[i]["name"], "N" + std::to_string(i));
    expectNear(ronde[i]["position"], points[i]);
    EXPECT_EQ(fieldsOf(ronde[i], "NPC_PatrolNode")["nextNode"], next[i]);
  }
  // The unnamed knife guard walks a polyline, which ends: the guard starts again from N0.
  const Json& other = at(map, "Enemies/Guard5");
  EXPECT_EQ(other["prefab"], "prefabs/GuardKnife.json");
  expectNear(other["rotation"], {0, 270, 0});
  EXPECT_EQ(other["fields"]["NPC_Enemy"]["patrolNode"], "Enemies/Aller/N0");
  const Json& aller = at(map, "Enemies/Aller").at("children");
  ASSERT_EQ(aller.size(), 2u);
  EXPECT_EQ(fieldsOf(aller[0], "NPC_PatrolNode")["nextNode"], "Enemies/Aller/N1");
  // The end of an open route is written as an explicit null, not left out.
  EXPECT_TRUE(fieldsOf(aller[1], "NPC_PatrolNode")["nextNode"].is_null());
}

TEST(TiledMap, ExitLoadsItsSceneFromUnderTheHiddenEndSection) {
  const ImportedMap map = importFixture("corners.tmj");
  const Json& end = at(map, "Level/EndSection");
  // The exit lies under this inactive object, and the manager holds the path to it, checked below.
  EXPECT_EQ(end["active"], false);
  const Json& exit = at(map, "Level/EndSection/Exit8");
  expectNear(exit["position"], {-3.5f, 0, -1});
  const Json& volume = at(map, "Level/EndSection/Exit8/Volume");
  EXPECT_EQ(fieldsOf(volume, "Trigger_LoadScene")["sceneName"], "Niveau2");
  EXPECT_EQ(fieldsOf(volume, "BoxCollider")["isTrigger"], true);
  // The exit covers one row and two columns, so its box is 1 along x and 2 along z, centred on z
  // -1.
  expectNear(fieldsOf(volume, "BoxCollider")["size"], {1, 2, 2});
  EXPECT_EQ(volume["layer"], 2);
  // The manager has no name of its own in the scene, so it is looked up by its prefab file.
  const Json& manager = at(map, "prefabs/GameManager.json");
  EXPECT_EQ(manager["fields"]["GameManager"]["endSection"], "Level/EndSection");
}

TEST(TiledMap, SharedPrefabsPropsSpawnersAndSettings) {
  const ImportedMap map = importFixture("corners.tmj");
  const Json& objects = map.scene["objects"];
  // The player comes after every collider, the HUD's canvases after it; its revive copy is a
  // template.
  const std::size_t player = objects.size() - 5;
  // This comparison is exact. The height is written 1.02f because the importer's value is a float:
  // widened to double it differs from 1.02. The value -2.5 is exact in both types and needs no
  // such care.
  EXPECT_EQ(objects[player], (Json{{"prefab", "prefabs/Player.json"}, {"position", {-2.5, 1.02f, -1.5}}, {"rotation", {0, 0, 0}}}));
  EXPECT_EQ(objects.back(), (Json{{"prefab", "prefabs/HudNewMenu.json"}}));
  EXPECT_EQ(map.scene["templates"][0], (Json{{"prefab", "prefabs/Player.json"}}));
  for (const char* prefab : {"prefabs/GameManager.json", "prefabs/CameraRig.json", "prefabs/Projectiles.json",
                             "prefabs/Hud.json", "prefabs/HudControls.json", "prefabs/HudMenu.json"}) {
    EXPECT_NO_THROW(at(map, prefab)) << prefab;
  }
  // The crosshair starts 2 ahead of the player, who faces screen up (+x).
  expectNear(at(map, "prefabs/Crosshair.json")["position"], {-0.5f, 1.02f, -1.5f});
  expectNear(at(map, "Respawn")["position"], {-2.5f, 1.02f, -2.5f});
  EXPECT_EQ(at(map, "Respawn")["tag"], "Respawn");
  const Json& crate = at(map, "Level/Props/Prop7");
  EXPECT_EQ(crate["tag"], "Finish");
  // The collider is 2.5 high and centred at 1.25, while the visible crate is 1 high: the collider
  // reaches above what is seen.
  expectNear(crate["position"], {-1.5f, 1.25f, -4.5f});
  expectNear(fieldsOf(crate, "BoxCollider")["size"], {1, 2.5f, 1});
  expectNear(crate["children"][0]["scale"], {1, 1, 1});
  const Json& spawner = at(map, "Arena/Spawn10");
  // Spawn1 refers to an object in the scene by path, Enemy to a template by name. The template of
  // that name is checked below; without it the reference would dangle.
  EXPECT_EQ(fieldsOf(spawner, "GestionsArene"),
            (Json{{"Spawn1", "Arena/Spawn10/Point"}, {"Enemy", {{"template", "ArenaGuardShotgun"}}}}));
  expectNear(at(map, "Arena/Spawn10/Point")["rotation"], {0, 0, 0});
  EXPECT_EQ(map.scene["templates"][1], (Json{{"prefab", "prefabs/GuardShotgun.json"}, {"name", "ArenaGuardShotgun"}}));
  // Just the setting that the map gives is written, so the others keep the defaults of whoever
  // reads the scene.
  ASSERT_EQ(map.scene["settings"]["navigation"].size(), 1u);
  EXPECT_FLOAT_EQ(map.scene["settings"]["navigation"]["cellSize"].get<float>(), 0.1f);
  EXPECT_EQ(fieldsOf(at(map, "Title/Text"), "Text")["text"], "Coins");
  EXPECT_EQ(fieldsOf(at(map, "Ambient"), "AmbientSound")["clip"], "ambient_warehouse");
}

TEST(TiledMap, ScenePlacesLeadBackToTheMapObjects) {
  const ImportedMap map = importFixture("corners.tmj");
  // A place may go deeper than the object, here down to one field; the part below the guard is
  // dropped and the answer is the map object that it came from.
  EXPECT_EQ(map.mapPlaceOf(placeOf(map, "Enemies") + ".children[0].fields.NPC_Enemy.idleState"), "layers[2].objects[2]");
  EXPECT_EQ(map.mapPlaceOf(placeOf(map, "prefabs/Player.json")), "layers[2].objects[0]");
  EXPECT_EQ(map.mapPlaceOf(placeOf(map, "Level") + ".children[2].children[0].components[0]"), "layers[2].objects[6]");
  // Settings come from no object, so they lead back to the map's own properties.
  EXPECT_EQ(map.mapPlaceOf("settings.navigation"), "properties");
}

// ---- Malformed maps ------------------------------------------------------------------------

// A small valid map: floor everywhere, a wall along the top, a player, a rifle guard patrolling
// a polyline, an exit. Each fault case changes one thing.
const char* kBaseMap = R"({"type": "map", "orientation": "orthogonal", "infinite": false,
 "width": 4, "height": 3, "tilewidth": 32, "tileheight": 32,
 "tilesets": [{"firstgid": 1, "name": "t", "tilecount": 4, "tiles": [
   {"id": 0, "properties": [{"name": "kind", "type": "string", "value": "floor"}]},
   {"id": 1, "properties": [{"name": "kind", "type": "string", "value": "wall"}]},
   {"id": 2}]}],
 "layers": [
  {"type": "tilelayer", "name": "Sol", "width": 4, "height": 3, "data": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]},
  {"type": "tilelayer", "name": "Murs", "width": 4, "height": 3, "data": [2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0]},
  {"type": "objectgroup", "name": "Objets", "objects": [
   {"id": 1, "type": "Player", "point": true, "x": 16, "y": 80},
   {"id": 2, "type": "Patrol", "x": 16, "y": 48, "polyline": [{"x": 0, "y": 0}, {"x": 64, "y": 0}]},
   {"id": 3, "type": "Guard", "point": true, "x": 100, "y": 60, "properties": [
     {"name": "idle", "type": "string", "value": "patrol"}, {"name": "patrol", "type": "object", "value": 2},
     {"name": "weapon", "type": "string", "value": "rifle"}]},
   {"id": 4, "type": "Exit", "x": 96, "y": 64, "width": 32, "height": 32, "properties": [
     {"name": "sceneName", "type": "string", "value": "Niveau2"}]}]}]})";

struct MapFault {
  // Also used as the test's name, so it must be unique and free of spaces.
  const char* name;
  std::function<void(Json&)> change;
  const char* where;
  const char* fault;
  // Prints the case's name in failure messages, where the function member would have nothing
  // readable to show.
  friend void PrintTo(const MapFault& c, std::ostream* out) { *out << c.name; }
};

// In the base map object 0 is the Player, 1 the Patrol, 2 the Guard and 3 the Exit. The result is
// a reference into the map, so assigning to it changes the map.
Json& objectAt(Json& map, int i) { return map["layers"][2]["objects"][i]; }
// The guard's properties are 0 idle, 1 patrol and 2 weapon; the fault cases count on this order.
Json& guardProperty(Json& map, int i) { return objectAt(map, 2)["properties"][i]; }

// The map goes to assets/levels/map.tmj of a fresh folder; a valid tileset lies beside the
// assets folder, outside it.
ImportedMap importChanged(const std::function<void(Json&)>& change, const test::TempFolder& folder) {
  // The base map is parsed afresh for each import, so a change cannot leak into another case.
  Json map = Json::parse(kBaseMap);
  // An empty function is accepted and imports the base map as it is.
  if (change) change(map);
  std::filesystem::create_directories(folder / "assets/levels");
  // This tileset is valid, so when a map names it the refusal can come from its location alone.
  // From assets/levels it is reached as "../../outside.tsj".
  const Json outside = {{"type", "tileset"}, {"name", "o"}, {"tilecount", 1}};
  test::writeFile(folder, "outside.tsj", outside.dump());
  test::writeFile(folder, "assets/levels/map.tmj", map.dump());
  return importTiledMap(folder / "assets/levels/map.tmj", folder / "assets", gameVocabulary());
}

class MalformedMaps : public ::testing::TestWithParam<MapFault> {};

TEST_P(MalformedMaps, AreRefusedWithTheFileThePlaceAndTheFault) {
  const MapFault& c = GetParam();
  test::TempFolder folder;
  try {
    importChanged(c.change, folder);
    FAIL() << "imported a malformed map";
  } catch (const SceneError& e) {
    // The file named is the map even where the fault lies with a tileset that the map refers to.
    // An exception of another type is not caught here and fails the test.
    EXPECT_EQ(e.file(), folder / "assets/levels/map.tmj");
    EXPECT_EQ(e.where(), c.where);
    EXPECT_THAT(e.fault(), HasSubstr(c.fault));
  }
}

// Indices can be checked by hand: data[5] in a map 4 wide is row 1, column 1, and gid 3 with
// firstgid 1 is tile 2. An unnamed object is called by its class and id, which is why naming the
// patrol "Guard3" clashes with the guard of id 3. A missing Player has no place to point at, so
// its where is empty.
const MapFault mapFaults[] = {
    {"unknownClass", [](Json& m) { objectAt(m, 0)["type"] = "Gardien"; }, "layers[2].objects[0]",
     "unknown object class 'Gardien'"},
    {"noClass", [](Json& m) { objectAt(m, 0).erase("type"); }, "layers[2].objects[0]", "an object without a class"},
    {"typeAndClassDiffer", [](Json& m) { objectAt(m, 0)["class"] = "Guard"; }, "layers[2].objects[0]",
     "\"type\" 'Player' and \"class\" 'Guard' differ"},
    {"unknownWeapon", [](Json& m) { guardProperty(m, 2)["value"] = "bazooka"; }, "layers[2].objects[2].properties[2]",
     "unknown weapon 'bazooka' (expected knife, rifle, shotgun)"},
    {"unknownIdle", [](Json& m) { guardProperty(m, 0)["value"] = "asleep"; }, "layers[2].objects[2].properties[0]",
     "unknown idle 'asleep'"},
    {"weaponOfWrongType", [](Json& m) { guardProperty(m, 2) = {{"name", "weapon"}, {"type", "int"}, {"value", 1}}; },
     "layers[2].objects[2].properties[2]", "must be of type string"},
    {"unknownGuardProperty", [](Json& m) { guardProperty(m, 1)["name"] = "route"; }, "layers[2].objects[2].properties[1]",
     "unknown property 'route' on a Guard"},
    {"patrolToNothing", [](Json& m) { guardProperty(m, 1)["value"] = 99; }, "layers[2].objects[2].properties[1]",
     "patrol refers to object 99, which is not in the map"},
    {"patrolToNonPatrol", [](Json& m) { guardProperty(m, 1)["value"] = 4; }, "layers[2].objects[2].properties[1]",
     "(layers[2].objects[3]), of class 'Exit', not a Patrol"},
    {"patrollingWithoutRoute", [](Json& m) { objectAt(m, 2)["properties"].erase(1); },
     "layers[2].objects[2].properties[0]", "a Guard whose idle is 'patrol' needs a \"patrol\" property"},
    {"guardAsRectangle", [](Json& m) { objectAt(m, 2).erase("point"); }, "layers[2].objects[2]", "a Guard must be a point"},
    {"patrolOfOnePoint", [](Json& m) { objectAt(m, 1)["polyline"].erase(1); }, "layers[2].objects[1]",
     "at least 2 points"},
    {"missingSceneName", [](Json& m) { objectAt(m, 3).erase("properties"); }, "layers[2].objects[3]",
     "an Exit needs a \"sceneName\""},
    {"emptySceneName", [](Json& m) { objectAt(m, 3)["properties"][0]["value"] = ""; }, "layers[2].objects[3].properties[0]",
     "an Exit needs a \"sceneName\""},
    {"noPlayer", [](Json& m) { objectAt(m, 0)["type"] = "Respawn"; }, "", "the map needs a Player object"},
    {"twoPlayers", [](Json& m) { objectAt(m, 1) = {{"id", 9}, {"type", "Player"}, {"point", true}, {"x", 1}, {"y", 1}}; },
     "layers[2].objects[1]", "a second Player (the first is layers[2].objects[0])"},
    {"duplicateId", [](Json& m) { objectAt(m, 3)["id"] = 1; }, "layers[2].objects[3].id", "object id 1 is also layers[2].objects[0]'s"},
    {"duplicateNames", [](Json& m) { objectAt(m, 1)["name"] = "Guard3"; }, "layers[2].objects[1].name",
     "name 'Guard3' is also layers[2].objects[2]'s"},
    {"nameWithSlash", [](Json& m) { objectAt(m, 2)["name"] = "a/b"; }, "layers[2].objects[2].name", "cannot be part of an object path"},
    {"objectOutside", [](Json& m) { objectAt(m, 0)["x"] = 200; }, "layers[2].objects[0]", "a point outside the map (0..128 x 0..96 pixels)"},
    {"templateObject", [](Json& m) { objectAt(m, 0)["template"] = "garde.tx"; }, "layers[2].objects[0].template",
     "object templates are not supported"},
    {"tileOutsideTileset", [](Json& m) { m["layers"][0]["data"][5] = 9; }, "layers[0].data[5]",
     "tile at column 1, row 1: gid 9 is outside every tileset"},
    {"tileWithoutKind", [](Json& m) { m["layers"][1]["data"][6] = 3; }, "layers[1].data[6]",
     "tile 2 of tileset 't' has no \"kind\" property"},
    {"tileDataTooShort", [](Json& m) { m["layers"][0]["data"].erase(0); }, "layers[0].data", "holds 11 tiles, not width x height = 12"},
    {"layerOfOtherSize", [](Json& m) { m["layers"][1]["width"] = 5; }, "layers[1]", "as large as the map (4 x 3)"},
    {"noFloor", [](Json& m) { m["layers"][0]["data"] = Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }, "layers",
     "the map has no floor tiles"},
    {"orientation", [](Json& m) { m["orientation"] = "isometric"; }, "orientation",
     "only orthogonal maps are supported, not 'isometric'"},
    {"infinite", [](Json& m) { m["infinite"] = true; }, "infinite", "infinite maps are not supported"},
    {"compressed",
     [](Json& m) {
       // The refusal must come at the compression key, not at the data it applies to.
       m["layers"][0]["encoding"] = "base64";
       m["layers"][0]["compression"] = "zlib";
       m["layers"][0]["data"] = "eJxjZGBgAAAADAAB";
     },
     "layers[0].compression", "compressed tile data ('zlib') is not supported"},
    {"badBase64",
     [](Json& m) {
       m["layers"][0]["encoding"] = "base64";
       // The '*' is not a base64 character.
       m["layers"][0]["data"] = "AQAA*AAA";
     },
     "layers[0].data", "malformed base64"},
    {"tooWide", [](Json& m) { m["width"] = 1001; }, "width", "expected an integer from 1 to 1000"},
    {"unknownLayerType", [](Json& m) { m["layers"][2]["type"] = "notes"; }, "layers[2].type", "unknown layer type 'notes'"},
    {"offsetTileLayer", [](Json& m) { m["layers"][1]["offsetx"] = 5; }, "layers[1]", "a tile layer must not be offset"},
    {"externalTilesetMissing", [](Json& m) { m["tilesets"][0] = {{"firstgid", 1}, {"source", "absent.tsj"}}; },
     "tilesets[0].source", "cannot read tileset 'absent.tsj': cannot open the file"},
    {"externalTilesetOutside", [](Json& m) { m["tilesets"][0] = {{"firstgid", 1}, {"source", "../../outside.tsj"}}; },
     "tilesets[0].source", "tileset source '../../outside.tsj' leaves the assets folder"},
    {"externalTilesetAbsolute", [](Json& m) { m["tilesets"][0] = {{"firstgid", 1}, {"source", "/etc/passwd"}}; },
     "tilesets[0].source", "must be a path relative to the map"},
    {"tileWithoutKindButColour",
     [](Json& m) { m["tilesets"][0]["tiles"][2]["properties"] = Json::array({{{"name", "color"}, {"type", "color"}, {"value", "#ff000000"}}}); },
     "tilesets[0].tiles[2].properties", "a tile with properties needs a \"kind\""},
    {"badColour",
     [](Json& m) { m["tilesets"][0]["tiles"][1]["properties"].push_back({{"name", "color"}, {"type", "color"}, {"value", "red"}}); },
     "tilesets[0].tiles[1].properties[1]", "expected a colour \"#AARRGGBB\" or \"#RRGGBB\""},
    {"floorWithHeight",
     [](Json& m) { m["tilesets"][0]["tiles"][0]["properties"].push_back({{"name", "height"}, {"type", "float"}, {"value", 3}}); },
     "tilesets[0].tiles[0].properties[1]", "unknown property 'height' on a floor tile"},
    {"wallTooHigh",
     [](Json& m) { m["tilesets"][0]["tiles"][1]["properties"].push_back({{"name", "height"}, {"type", "float"}, {"value", 90}}); },
     "tilesets[0].tiles[1].properties[1]", "at most 50"},
    {"unknownMapProperty", [](Json& m) { m["properties"] = Json::array({{{"name", "titre"}, {"type", "string"}, {"value", "x"}}}); },
     "properties[0]", "unknown property 'titre' on the map"},
    {"unknownTheme", [](Json& m) { m["properties"] = Json::array({{{"name", "theme"}, {"type", "string"}, {"value", "moon"}}}); },
     "properties[0]", "unknown theme 'moon' (expected arena, bunker, default, docks, lab, offices, warehouse, yard)"},
    {"navigationNotANumber",
     [](Json& m) { m["properties"] = Json::array({{{"name", "navigation.cellSize"}, {"type", "string"}, {"value", "fine"}}}); },
     "properties[0]", "must be of type float, int"},
    {"propertySetTwice",
     [](Json& m) {
       // The two values differ, so silently keeping one would lose the other; the second is the
       // one reported.
       m["properties"] = Json::array({{{"name", "title"}, {"type", "string"}, {"value", "a"}},
                                      {{"name", "title"}, {"type", "string"}, {"value", "b"}}});
     },
     "properties[1]", "property 'title' is set twice"},
    {"unknownProp",
     [](Json& m) {
       // The Prop takes the Exit's place and id. A map may do without an Exit, as the rotated prop
       // test below shows, so the prop's kind is what gets refused.
       objectAt(m, 3) = {{"id", 4}, {"type", "Prop"}, {"x", 0}, {"y", 32}, {"width", 32}, {"height", 32},
                         {"properties", {{{"name", "prop"}, {"type", "string"}, {"value", "sofa"}}}}};
     },
     "layers[2].objects[3].properties[0]", "unknown prop 'sofa' (expected crate, table, pillar)"},
    {"flatProp", [](Json& m) { objectAt(m, 3) = {{"id", 4}, {"type", "Prop"}, {"x", 0}, {"y", 32}, {"width", 32}, {"height", 0}}; },
     "layers[2].objects[3]", "a Prop needs a width and a height"},
};

INSTANTIATE_TEST_SUITE_P(Tiled, MalformedMaps, ::testing::ValuesIn(mapFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TiledMap, ExternalTilesetThroughALinkOutOfTheAssetsIsRefused) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder / "assets/levels");
  test::writeFile(folder, "outside.tsj", R"({"type": "tileset", "tilecount": 1})");
  // The source "t.tsj" looks as if it stays inside the assets, and only following the link shows
  // that it does not. A check on the text of the path would let it through.
  std::filesystem::create_symlink(folder / "outside.tsj", folder / "assets/levels/t.tsj");
  try {
    // importChanged writes outside.tsj again under its own path; the link still points to it.
    importChanged([](Json& m) { m["tilesets"][0] = {{"firstgid", 1}, {"source", "t.tsj"}}; }, folder);
    FAIL() << "read a tileset outside the assets";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.where(), "tilesets[0].source");
    EXPECT_THAT(e.fault(), HasSubstr("leaves the assets folder"));
  }
}

// A map opened by its path from elsewhere (furtif sim --scene) reads tilesets beside it, and
// nothing above its own folder.
TEST(TiledMap, AMapOutsideTheAssetsReadsTilesetsOnlyFromItsOwnFolder) {
  test::TempFolder folder;
  std::filesystem::create_directories(folder / "elsewhere");
  std::filesystem::create_directories(folder / "assets");
  // Both files get the same valid tileset, so the two sources differ in nothing but where they
  // lead.
  const Json tileset = Json::parse(kBaseMap)["tilesets"][0];
  test::writeFile(folder, "elsewhere/t.tsj", tileset.dump());
  test::writeFile(folder, "t.tsj", tileset.dump());
  for (const char* source : {"t.tsj", "../t.tsj"}) {
    SCOPED_TRACE(source);
    Json map = Json::parse(kBaseMap);
    map["tilesets"][0] = {{"firstgid", 1}, {"source", source}};
    const auto file = test::writeFile(folder, "elsewhere/map.tmj", map.dump());
    if (std::string(source) == "t.tsj") {
      // The assets folder passed here is empty and does not contain the map, so the tileset can
      // have come from nowhere but the map's own folder.
      EXPECT_EQ(importTiledMap(file, folder / "assets", gameVocabulary()).scene["materials"].size(), 4u);
    } else {
      EXPECT_THROW(importTiledMap(file, folder / "assets", gameVocabulary()), SceneError);
    }
  }
}

TEST(TiledMap, FlipBitsBase64GroupsAndTheClassKeyAreRead) {
  test::TempFolder folder;
  const ImportedMap map = importChanged(
      [](Json& m) {
        // Floor row 0 flipped horizontally and vertically; row 1 a wall tile flipped diagonally.
        m["layers"][0]["encoding"] = "base64";
        m["layers"][0]["data"] = "AQAAwAEAAMABAADAAQAAwAEAAAABAAAAAQAAAAEAAAABAAAAAQAAAAEAAAABAAAA";
        // The high bit is Tiled's flag for a diagonal flip. It has to be masked off to get gid 2,
        // the wall; read as part of the number it would lie outside every tileset.
        m["layers"][1]["data"] = Json::array({0, 0, 0, 0, 2u | 0x20000000u, 0, 0, 0, 0, 0, 0, 0});
        // A copy is needed: the group assigned below replaces this very layer and contains it.
        Json objects = m["layers"][2];
        for (Json& object : objects["objects"]) {
          // Moves the class from the "type" key to the "class" key, the other spelling the
          // importer accepts.
          object["class"] = object["type"];
          object.erase("type");
        }
        // The object layer now sits one level deeper, inside a group, so places in it begin with
        // layers[2].layers[0].
        m["layers"][2] = {{"type", "group"}, {"name", "Groupe"}, {"offsetx", 0}, {"layers", {objects}}};
      },
      folder);
  // One box shows that flipped and plain tiles count as the same tile; otherwise the flipped cells
  // would have been split off.
  EXPECT_EQ(at(map, "Level/Floor").at("children").size(), 1u);
  const Json& walls = at(map, "Level/Walls").at("children");
  ASSERT_EQ(walls.size(), 1u);
  // The wall is entry 4 of the data, which is row 1, column 0 in a map 4 wide: x -1.5 and z -0.5.
  // Without a height property it is 2 high, so its centre is at 1.
  expectNear(walls[0]["position"], {-1.5f, 1, -0.5f});
  EXPECT_EQ(at(map, "Enemies/Guard3")["prefab"], "prefabs/GuardRifle.json");
  EXPECT_EQ(map.mapPlaceOf(placeOf(map, "Enemies") + ".children[0]"), "layers[2].layers[0].objects[2]");
}

TEST(TiledMap, RotatedPropTurnsAboutTheCornerTiledTurnsItAbout) {
  test::TempFolder folder;
  // 2 x 1 tiles at (64, 0), turned 90 degrees clockwise about its top-left corner: it now runs
  // down the screen from there, centred on pixel (48, 32).
  const ImportedMap map = importChanged(
      [](Json& m) {
        objectAt(m, 3) = {{"id", 4}, {"type", "Prop"}, {"x", 64}, {"y", 0}, {"width", 64}, {"height", 32}, {"rotation", 90},
                          {"properties", {{{"name", "prop"}, {"type", "string"}, {"value", "table"}}}}};
      },
      folder);
  const Json& table = at(map, "Level/Props/Prop4");
  // Pixel (48, 32) is x = -32 / 32 = -1 and z = -48 / 32 = -1.5.
  expectNear(table["position"], {-1, 1.25f, -1.5f});
  // A prop's yaw is the map rotation itself, without the quarter turn added for things that face a
  // direction. The sizes below stay those of the unturned prop, 1 deep and 2 wide, since the
  // object's rotation turns them.
  expectNear(table["rotation"], {0, 90, 0});
  expectNear(fieldsOf(table, "BoxCollider")["size"], {1, 2.5f, 2});
  expectNear(table["children"][0]["scale"], {1, 0.8f, 2});
  // The visible table is 0.8 high and stands on the floor, so its centre is at 0.4. Its parent
  // sits at 1.25, half the collider's height, and that has to be subtracted.
  expectNear(table["children"][0]["position"], {0, 0.4f - 1.25f, 0});
}

// Ties the importer's limit to that of the physics at compile time: if one changed alone, a map
// could be accepted here and then not fit in the physics.
static_assert(tiled_limits::maxBoxes == physics_limits::maxColliders);

// A checkerboard of walls cannot merge: one box per wall, past what the physics holds.
TEST(TiledMap, AMapOfMoreBoxesThanAScenesCollidersIsRefused) {
  test::TempFolder folder;
  const int side = 182;  // 182 x 182 / 2 = 16562 walls
  try {
    importChanged(
        [&](Json& m) {
          m["width"] = side;
          m["height"] = side;
          Json floor = Json::array(), walls = Json::array();
          for (int i = 0; i < side * side; ++i) {
            floor.push_back(1);
            // Cells whose row and column add up to an even number are walls, so neighbours along a
            // row or column always differ and no two walls can merge.
            walls.push_back(((i / side) + (i % side)) % 2 == 0 ? 2 : 0);
          }
          for (int layer : {0, 1}) {
            // Layers must be as large as the map, or the import would be refused for that before
            // any boxes were counted.
            m["layers"][layer]["width"] = side;
            m["layers"][layer]["height"] = side;
          }
          m["layers"][0]["data"] = floor;
          m["layers"][1]["data"] = walls;
        },
        folder);
    FAIL() << "imported";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.where(), "layers");
    // The floor is one tile throughout and merges into a single box: 16562 walls and 1 floor make
    // 16563, and the one box from the objects brings it to 16564.
    EXPECT_THAT(e.fault(), HasSubstr("the map makes 16564 boxes (floor and walls 16563, objects 1)"));
  }
}

TEST(TiledMap, ColoursComeFromTheMapThenTheTileThenTheTheme) {
  test::TempFolder folder;
  const ImportedMap map = importChanged(
      [](Json& m) {
        m["tilesets"][0]["tiles"][0]["properties"].push_back({{"name", "color"}, {"type", "color"}, {"value", "#102030"}});
        // The map sets a wall colour but none for the floor or the wall tops. That leaves the
        // floor to the tile's own colour and the tops to the theme.
        m["properties"] = Json::array({{{"name", "theme"}, {"type", "string"}, {"value", "offices"}},
                                       {{"name", "wallColor"}, {"type", "color"}, {"value", "#80ff0000"}}});
      },
      folder);
  const Json& materials = map.scene["materials"];
  expectNear(materials["LevelFloor1"]["color"], {0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1});
  // Tiled writes alpha first, the scene last: "#80ff0000" becomes red 1, green 0, blue 0 and alpha
  // 0x80 / 255. The floor's "#102030" has no alpha and counts as opaque.
  expectNear(materials["LevelWall1"]["color"], {1, 0, 0, 0x80 / 255.0f});
  expectNear(materials["LevelWallTop1"]["color"], {0.94f, 0.94f, 0.90f, 1});
}

// Every value of a whole map, one at a time, replaced by values of other kinds: a clean import or
// a SceneError, never another exception (or a crash, under the sanitizers).
void visitValues(Json& node, const std::function<void(Json&)>& visit) {
  // The value is visited before its children, and the children are taken from what the visit left
  // behind: once an object is replaced by a number, nothing below it is visited. Keys are not
  // visited.
  visit(node);
  if (node.is_object() || node.is_array()) {
    for (auto& child : node) visitValues(child, visit);
  }
}

TEST(TiledMap, ValuesOfTheWrongKindAreRefusedOrHarmless) {
  const auto source = test::fixture("levels/corners.tmj");
  const Json original = Json::parse(test::readText(source.string()));
  // Next to the wrong kinds there are numbers of the right kind at the edges: negative, zero, far
  // beyond an integer's range, and the largest 32-bit unsigned value.
  const Json replacements[] = {nullptr, "x", -1, 0, 1e30, 4294967295u, Json::array(), Json::object()};
  std::size_t count = 0;
  Json copy = original;
  // Counts the values, the whole map included, so that the loop below can aim at each by its
  // number in this order.
  visitValues(copy, [&](Json&) { ++count; });
  test::TempFolder folder;
  // With the tileset in place, a damaged map is refused for its damage and not for a missing file.
  std::filesystem::copy_file(source.parent_path() / "fixture.tsj", folder / "fixture.tsj");
  int refused = 0;
  for (std::size_t target = 0; target < count; ++target) {
    for (const Json& replacement : replacements) {
      // Starts from the undamaged map each time, so exactly one value differs.
      Json damaged = original;
      std::size_t index = 0;
      visitValues(damaged, [&](Json& value) {
        // Up to the target this walk meets the same values in the same order as the count did. The
        // replacement may shorten the rest of the walk, but by then the target has been hit.
        if (index++ == target) value = replacement;
      });
      const auto file = test::writeFile(folder, "damaged.tmj", damaged.dump());
      try {
        // An import that succeeds is accepted too, since some replacements are harmless. An
        // exception other than SceneError leaves the test and fails it.
        importTiledMap(file, folder.path(), gameVocabulary());
      } catch (const SceneError& e) {
        EXPECT_FALSE(e.fault().empty());
        ++refused;
      }
    }
  }
  // Guards against a loop that proves nothing, as it would if damaged values were never noticed.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace furtif
