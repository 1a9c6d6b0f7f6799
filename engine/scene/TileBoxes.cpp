/*
 * Turns a map's floor and wall cells into scene-format JSON boxes. The constructor does all the
 * merging and names every material, floor before walls; each rectangle's value is then an index
 * into the floor names or the wall looks. The box builders only read that state, so they can be
 * called repeatedly and in either order, and their boxes need the entries of materials() in the
 * same scene.
 */
#include "engine/scene/TileBoxes.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/scene/TiledJson.h"

namespace furtif {

namespace {

Json vec3(float x, float y, float z) { return Json::array({x, y, z}); }

std::string colorKey(Color c) {
  char key[64];
  std::snprintf(key, sizeof key, "%.6f %.6f %.6f %.6f", c.r, c.g, c.b, c.a);
  return key;
}

// The scene loader looks these field names up on the component type and refuses unknown ones, so
// they must follow any rename there.
Json meshRenderer(const std::string& material, bool castShadows) {
  return {{"type", "MeshRenderer"}, {"fields", {{"shape", 1}, {"material", material}, {"castShadows", castShadows}}}};
}

}  // namespace

// The map and the rules are kept by reference and must outlive this object; the colours are
// copied.
TileBoxes::TileBoxes(const TiledMap& map, const TileRules& rules, const TileColors& colors)
    : map_(map), rules_(rules), colors_(colors) {
  mergeFloor();
  mergeWalls();
}

// A layer's cells as rectangles of equal values; each style's value is worked out where the style
// is first met, so values are numbered in that order.
std::vector<GridRectangle> TileBoxes::runsOf(const std::vector<int>& styleCells,
                                             const std::function<int(const TileStyle&)>& valueOf) const {
  std::vector<int> cells(styleCells.size(), -1);
  // One remembered value per style, -1 until worked out. With style cells 4, -1, 4, 2 and two
  // different looks, valueOf runs twice and the cells become 0, -1, 0, 1. If styles 4 and 2 gave
  // the same value, their cells could merge.
  std::vector<int> ofStyle(map_.styles().size(), -1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int style = styleCells[i];
    if (style < 0) continue;
    // A reference, so the assignment below also stores the value for later cells. valueOf must not
    // return a negative number, which would read as not yet known.
    int& value = ofStyle[static_cast<std::size_t>(style)];
    if (value < 0) value = valueOf(map_.styles()[static_cast<std::size_t>(style)]);
    cells[i] = value;
  }
  return mergeIntoRectangles(cells, map_.width(), map_.height());
}

void TileBoxes::mergeFloor() {
  floorRuns_ = runsOf(map_.floorCells(), [&](const TileStyle& tile) {
    const Color color = colors_.floorOverride.value_or(tile.color.value_or(colors_.floor));
    return materialIndex(rules_.floor.material, color, floorNames_);
  });
  if (floorRuns_.empty()) TiledJson(map_.file()).fail("layers", "the map has no floor tiles (tiles of kind floor)");
}

void TileBoxes::mergeWalls() {
  wallRuns_ = runsOf(map_.wallCells(), [&](const TileStyle& tile) { return lookOf(tile); });
}

// Walls of the same colours and height share a look, and may share a box.
int TileBoxes::lookOf(const TileStyle& tile) {
  const Color side = colors_.wallOverride.value_or(tile.color.value_or(colors_.wall));
  const Color top = colors_.wallTopOverride.value_or(tile.topColor.value_or(colors_.wallTop));
  const WallLook look{materialNamed(rules_.walls.material, side), materialNamed(rules_.wallTops.material, top), tile.height};
  // Heights are compared exactly. Walls that differ only in height get separate looks but the same
  // two material names.
  auto it = std::find(looks_.begin(), looks_.end(), look);
  if (it == looks_.end()) it = looks_.insert(looks_.end(), look);
  return static_cast<int>(it - looks_.begin());
}

// Rows run towards negative x and columns towards negative z, one unit per cell, and the position
// is the rectangle's centre. Row 2, column 3, 1 high and 4 wide gives x = -2.5 and z = -5.
Json TileBoxes::boxAt(const GridRectangle& cells, float y, Json scale) const {
  const float x = -(static_cast<float>(cells.row) + static_cast<float>(cells.height) * 0.5f);
  const float z = -(static_cast<float>(cells.column) + static_cast<float>(cells.width) * 0.5f);
  return {{"position", vec3(x, y, z)}, {"scale", std::move(scale)}};
}

Json TileBoxes::floorBoxes() const {
  const float thickness = rules_.floor.thickness;
  Json boxes = Json::array();
  for (const GridRectangle& r : floorRuns_) {
    // Half a thickness below zero puts the floor's upper face at y = 0, where the walls start. The
    // rectangle's height counts rows and so becomes the x size.
    Json box = boxAt(r, -thickness / 2, vec3(static_cast<float>(r.height), thickness, static_cast<float>(r.width)));
    box["name"] = "Floor" + std::to_string(boxes.size() + 1);
    box["components"] =
        Json::array({meshRenderer(floorNames_[static_cast<std::size_t>(r.value)], false), Json{{"type", "BoxCollider"}}});
    boxes.push_back(std::move(box));
  }
  return boxes;
}

Json TileBoxes::wallBoxes() const {
  Json boxes = Json::array();
  for (const GridRectangle& r : wallRuns_) boxes.push_back(wallBox(r, looks_[static_cast<std::size_t>(r.value)], boxes.size() + 1));
  return boxes;
}

// A wall: the collider (tagged as the rules say: shots stop on it), its sides and its top.
Json TileBoxes::wallBox(const GridRectangle& r, const WallLook& look, std::size_t number) const {
  const float sx = static_cast<float>(r.height);
  const float sz = static_cast<float>(r.width);
  const float h = look.height;
  const float top = rules_.wallTops.thickness;
  // The wall itself has no scale, because it would multiply into the children's scales and the
  // top's offset. The collider takes its size as a field instead, and the null passed here is
  // erased at once.
  Json wall = boxAt(r, h / 2, nullptr);
  wall.erase("scale");
  wall["name"] = "Wall" + std::to_string(number);
  if (!rules_.wallTag.empty()) wall["tag"] = rules_.wallTag;
  wall["components"] = Json::array({{{"type", "BoxCollider"}, {"fields", {{"size", vec3(sx, h, sz)}}}}});
  // Child positions are relative to the wall's centre. With height 3 and top thickness 0.1 the
  // centre is at 1.5 and the top at 1.55 above it, so it spans 3.0 to 3.1, just over the sides and
  // the collider.
  wall["children"] = Json::array({
      {{"name", "Sides"}, {"scale", vec3(sx, h, sz)}, {"components", Json::array({meshRenderer(look.side, true)})}},
      {{"name", "Top"}, {"position", vec3(0, h / 2 + top / 2, 0)}, {"scale", vec3(sx, top, sz)},
       {"components", Json::array({meshRenderer(look.top, false)})}},
  });
  return wall;
}

// Appends a new name at the end and never reorders, so indices already stored in cells stay valid.
int TileBoxes::materialIndex(const std::string& base, Color color, std::vector<std::string>& names) {
  const std::string name = materialNamed(base, color);
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) it = names.insert(names.end(), name);
  return static_cast<int>(it - names.begin());
}

// One material per distinct colour of a kind: "LevelFloor1", "LevelFloor2", ... in the order
// the colours are first met.
std::string TileBoxes::materialNamed(const std::string& base, Color color) {
  // The base is part of the key, so one colour under two bases makes two materials, while equal
  // bases share one.
  const std::string key = base + " " + colorKey(color);
  auto it = materialOfColor_.find(key);
  if (it != materialOfColor_.end()) return it->second;
  const std::string name = base + std::to_string(++materialCount_[base]);
  // The same shape as an entry of a scene's "materials" section.
  materials_[name] = {{"color", colorJson(color)}};
  materialOfColor_.emplace(key, name);
  return name;
}

}  // namespace furtif
