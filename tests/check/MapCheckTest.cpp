// `furtif check` on small maps written as Tiled 1.8 saves them, beside the shared tileset in a
// temporary folder, loaded by the game with the real prefabs, physics and navigation mesh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "check/MapChecker.h"
#include "engine/scene/SceneLoader.h"
#include "tests/support/TestWorld.h"
#include "tests/support/TiledMapWriter.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// Draws small maps as text grids and JSON objects, runs the map checker on them and compares the
// text of its report. baseSketch gives a map expected to pass; each faulty case changes a fresh
// copy of it and looks for one line. checkSketch writes the sketch to a temporary folder and
// checks that file, and linesOf turns the report into text.
const std::filesystem::path assets = FURTIF_ASSETS_DIR;

// A level drawn from scratch: a hall with the player low on the left and a post facing up, a
// wall with a door to a side room where a guard walks a polyline round, and the exit.
struct Sketch {
  // Indexed grid[row][column] from the top left: '#' is wall, '.' is floor, and a space leaves no
  // floor under the tile.
  std::vector<std::string> grid = {
      "####################",
      "#............#.....#",
      "#............#.....#",
      "#............#.....#",
      "#............#.....#",
      "#............#.....#",
      "#............#.....#",
      "#............#.....#",
      "####################",
  };
  Json objects = Json::array();
};

Sketch baseSketch() {
  Sketch s;
  // The door: the wall between the rooms is open on rows 1 and 2.
  s.grid[1][13] = s.grid[2][13] = '.';
  // Order matters: reports and object() count from 0, while the patrol property holds a Tiled id,
  // so id 5 is objects[4]. Ronde starts at pixel (496, 208), the centre of GardeB's tile, column
  // 15 (15 * 32 + 16) and row 6; its second point is 128 pixels, four tiles, higher on row 2.
  s.objects = Json::array({
      test::tiledPoint(1, "Joueur", "Player", 8, 7),
      test::tiledPoint(2, "Retour", "Respawn", 8, 7),
      test::tiledPoint(3, "GardeA", "Guard", 10, 2, 0,
                       Json::array({test::tiledProperty("weapon", "string", "knife"),
                                    test::tiledProperty("idle", "string", "static")})),
      test::tiledPoint(4, "GardeB", "Guard", 15, 6, 90,
                       Json::array({test::tiledProperty("weapon", "string", "knife"),
                                    test::tiledProperty("idle", "string", "patrol"),
                                    test::tiledProperty("patrol", "object", 5)})),
      {{"id", 5}, {"name", "Ronde"}, {"type", "Patrol"}, {"rotation", 0}, {"visible", true}, {"x", 496.0}, {"y", 208.0},
       {"width", 0}, {"height", 0}, {"polyline", Json::array({{{"x", 0}, {"y", 0}}, {{"x", 0}, {"y", -128}}})}},
      {{"id", 6}, {"name", "Sortie"}, {"type", "Exit"}, {"rotation", 0}, {"visible", true}, {"x", 544}, {"y", 32},
       {"width", 64}, {"height", 64},
       {"properties", Json::array({test::tiledProperty("sceneName", "string", "Niveau2")})}},
  });
  return s;
}

check::MapReport checkSketch(const Sketch& s, const test::TempFolder& folder) {
  // copy_file throws when the target exists, so each call needs a folder of its own.
  std::filesystem::copy_file(assets / "levels/furtif.tsj", folder / "furtif.tsj");
  const Json title = Json::array({test::tiledProperty("title", "string", "Essai")});
  const auto file = test::writeFile(folder, "essai.tmj", test::tiledMap(s.grid, s.objects, title).dump(4));
  return check::checkMap({file, -1}, loadBuildList(assets / "scenes.json"), assets);
}

std::string linesOf(const check::MapReport& report) {
  std::string lines;
  for (const check::Fault& fault : report.faults) lines += check::faultLine("essai.tmj", fault) + '\n';
  return lines;
}

TEST(MapCheck, AMapDrawnFromScratchPasses) {
  test::TempFolder folder;
  const check::MapReport report = checkSketch(baseSketch(), folder);
  EXPECT_FALSE(report.refused);
  // Comparing the text rather than a count makes a failure print the faults themselves.
  EXPECT_EQ(linesOf(report), "");
}

struct FaultCase {
  const char* name;
  std::function<void(Sketch&)> change;
  const char* line;  // a line of the report, whole but for its end
  bool refused = false;
  // GoogleTest calls this to print a case by name instead of as raw bytes.
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class FaultyMaps : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyMaps, AreCaughtAndNamed) {
  const FaultCase& c = GetParam();
  Sketch s = baseSketch();
  c.change(s);
  test::TempFolder folder;
  const check::MapReport report = checkSketch(s, folder);
  EXPECT_EQ(report.refused, c.refused);
  // Other faults in the same report do not fail the case.
  EXPECT_THAT(linesOf(report), HasSubstr(c.line));
}

Json& object(Sketch& s, int i) { return s.objects[i]; }
// Takes tile indices and sets the tile's centre in pixels: column 10 gives x = 336. For a patrol
// this shifts the whole round, as polyline points are offsets from x and y.
void moveTo(Json& object, float column, float row) {
  object["x"] = column * 32.0f + 16.0f;
  object["y"] = row * 32.0f + 16.0f;
}

// Rotation 0 faces up and 180 down, so postAgainstAWall, on row 1 facing down, has the border wall
// of row 0 at its back. In patrolNodeInAWall node 1 lands at x = 496 + 128 = 624, in column 19,
// the right border. unknownProperty expects properties[2] because weapon and idle fill 0 and 1.
const FaultCase faultCases[] = {
    {"startSeen", [](Sketch& s) { object(s, 2)["rotation"] = 180; },
     "essai.tmj: layers[2].objects[2] (GardeA): sees the player's start (layers[2].objects[0] Joueur) at time 0"},
    {"exitUnreachable", [](Sketch& s) { s.grid[1][13] = s.grid[2][13] = '#'; },
     "essai.tmj: layers[2].objects[5] (Sortie): cannot be reached from the start (layers[2].objects[0] Joueur)"},
    {"postWatchedFromItsBack",
     [](Sketch& s) {
       // GardeC looks right along row 3, the row just behind GardeA, which faces up from row 2.
       s.objects.push_back(test::tiledPoint(7, "GardeC", "Guard", 1, 3, 90,
                                            Json::array({test::tiledProperty("weapon", "string", "rifle"),
                                                         test::tiledProperty("idle", "string", "static")})));
     },
     "essai.tmj: layers[2].objects[2] (GardeA): this post cannot be reached from behind without being seen"},
    {"postAgainstAWall", [](Sketch& s) { moveTo(object(s, 2), 10, 1); object(s, 2)["rotation"] = 180; },
     "essai.tmj: layers[2].objects[2] (GardeA): nobody can stand behind this post"},
    {"guardInAWall", [](Sketch& s) { moveTo(object(s, 2), 13, 4); },
     "essai.tmj: layers[2].objects[2] (GardeA): stands inside a wall or prop"},
    {"guardOffTheFloor", [](Sketch& s) { s.grid[2][10] = ' '; }, "essai.tmj: layers[2].objects[2] (GardeA): stands off the floor"},
    {"patrolNodeInAWall", [](Sketch& s) { object(s, 4)["polyline"][1] = {{"x", 128}, {"y", -128}}; },
     "essai.tmj: layers[2].objects[4] (Ronde): node 1 (N1) is off the navigation mesh"},
    {"roundThatDoesNotClose",
     [](Sketch& s) {
       // A closed room of three by three cells in the side room's corner.
       for (int row = 4; row <= 7; ++row) s.grid[row][15] = '#';
       // With column 15 and the outer walls, this closes off columns 16 to 18 of rows 5 to 7.
       s.grid[4][16] = s.grid[4][17] = s.grid[4][18] = '#';
       moveTo(object(s, 3), 14, 2);
       moveTo(object(s, 4), 14, 2);
       // Three columns and four rows from (14, 2) is column 17, row 6: the middle of the closed
       // room, on floor but walled off from node 0.
       object(s, 4)["polyline"][1] = {{"x", 96}, {"y", 128}};
     },
     "essai.tmj: layers[2].objects[4] (Ronde): the round does not close: no walk on the navigation mesh leads from its "
     "last node node 1 (N1) back to node 0 (N0)"},
    {"exitToASceneOutsideTheBuildList", [](Sketch& s) { object(s, 5)["properties"][0]["value"] = "Niveau99"; },
     "essai.tmj: layers[2].objects[5] (Sortie): the exit leads to scene 'Niveau99', which is not in the build list"},
    {"unknownClass", [](Sketch& s) { object(s, 2)["type"] = "Gardien"; },
     "essai.tmj: layers[2].objects[2] (GardeA): unknown object class 'Gardien'", true},
    {"unknownProperty", [](Sketch& s) { object(s, 2)["properties"].push_back(test::tiledProperty("vitesse", "float", 3)); },
     "essai.tmj: layers[2].objects[2].properties[2] (GardeA): unknown property 'vitesse' on a Guard", true},
};

// GoogleTest needs these names unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Check, FaultyMaps, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MapCheck, APatrolTwoGuardsShareIsToldOnce) {
  Sketch s = baseSketch();
  object(s, 4)["polyline"][1] = {{"x", 128}, {"y", -128}};
  // GardeD walks the same patrol, id 5, as GardeB, so a check made per guard would report the bad
  // node twice.
  s.objects.push_back(test::tiledPoint(7, "GardeD", "Guard", 17, 6, 90,
                                       Json::array({test::tiledProperty("weapon", "string", "knife"),
                                                    test::tiledProperty("idle", "string", "patrol"),
                                                    test::tiledProperty("patrol", "object", 5)})));
  test::TempFolder folder;
  const std::string lines = linesOf(checkSketch(s, folder));
  const std::string offMesh = "essai.tmj: layers[2].objects[4] (Ronde): node 1 (N1) is off the navigation mesh";
  const std::size_t first = lines.find(offMesh);
  // Has to end the test on failure: npos + 1 wraps to 0, and the search below would start again
  // from the beginning.
  ASSERT_NE(first, std::string::npos) << lines;
  EXPECT_EQ(lines.find(offMesh, first + 1), std::string::npos) << lines;
}

}  // namespace
}  // namespace furtif
