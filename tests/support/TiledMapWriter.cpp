/*
 * Turns a grid of text rows into the JSON of a Tiled map, with a floor layer, a wall layer and an
 * object layer. Callers build the objects first with tiledPoint, attaching values made by
 * tiledProperty, then pass them with the grid to tiledMap, which nests them unchanged.
 */
#include "tests/support/TiledMapWriter.h"

#include <algorithm>

namespace furtif::test {

namespace {

// In pixels; must agree with the tilewidth and tileheight written in tiledMap, or points land off
// their cells.
constexpr float tileSize = 32.0f;

Json tileLayer(int id, const char* name, Json data, int width, int height) {
  return Json{{"data", std::move(data)}, {"height", height}, {"id", id}, {"name", name}, {"opacity", 1},
              {"type", "tilelayer"}, {"visible", true}, {"width", width}, {"x", 0}, {"y", 0}};
}

// One past the highest integer id, and at least 1: ids 3 and 7 give 8. Objects without an integer
// id are skipped.
int nextObjectId(const Json& objects) {
  int next = 1;
  for (const Json& object : objects) {
    if (object.contains("id") && object["id"].is_number_integer()) next = std::max(next, object["id"].get<int>() + 1);
  }
  return next;
}

}  // namespace

Json tiledPoint(int id, const std::string& name, const std::string& type, float column, float row, int rotation,
                Json properties) {
  // Half a tile is added to reach the cell's centre: column 2 gives x = 2 * 32 + 16 = 80.
  Json object = {{"id", id}, {"name", name}, {"type", type}, {"rotation", rotation}, {"visible", true},
                 {"x", column * tileSize + tileSize / 2}, {"y", row * tileSize + tileSize / 2}, {"width", 0},
                 {"height", 0}, {"point", true}};
  if (!properties.is_null()) object["properties"] = std::move(properties);
  return object;
}

Json tiledProperty(const std::string& name, const std::string& type, Json value) {
  return {{"name", name}, {"type", type}, {"value", std::move(value)}};
}

Json tiledMap(const std::vector<std::string>& grid, Json objects, Json properties) {
  const int height = static_cast<int>(grid.size());
  // The first row sets the width, so every row must be as long, or the layer data won't match
  // width times height.
  const int width = grid.empty() ? 0 : static_cast<int>(grid[0].size());
  Json floor = Json::array(), walls = Json::array();
  for (const std::string& row : grid) {
    for (char c : row) {
      // 0 is an empty cell. A '#' gets floor as well as wall.
      floor.push_back(c == ' ' ? 0 : 1);
      walls.push_back(c == '#' ? 2 : 0);
    }
  }
  // Must be read before objects is moved into the map below.
  const int nextObject = nextObjectId(objects);
  Json map = {{"compressionlevel", -1}, {"height", height}, {"infinite", false},
              {"layers", Json::array({tileLayer(1, "Sol", std::move(floor), width, height),
                                      tileLayer(2, "Murs", std::move(walls), width, height),
                                      {{"draworder", "topdown"}, {"id", 3}, {"name", "Objets"},
                                       {"objects", std::move(objects)}, {"opacity", 1}, {"type", "objectgroup"},
                                       {"visible", true}, {"x", 0}, {"y", 0}}})},
              {"nextlayerid", 4}, {"nextobjectid", nextObject}, {"orientation", "orthogonal"},
              {"renderorder", "right-down"}, {"tiledversion", "1.8.2"}, {"tileheight", 32},
              {"tilesets", Json::array({{{"firstgid", 1}, {"source", "furtif.tsj"}}})}, {"tilewidth", 32},
              {"type", "map"}, {"version", "1.8"}, {"width", width}};
  if (!properties.is_null()) map["properties"] = std::move(properties);
  return map;
}

}  // namespace furtif::test
