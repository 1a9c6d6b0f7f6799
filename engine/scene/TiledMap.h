// A Tiled JSON map (`.tmj`) read and checked: its size, which cells hold floor and wall tiles
// (with their tileset styles), its objects with their class, shape and properties, and its own
// properties. Only what our levels use is taken: orthogonal, fixed-size maps, tile data as a JSON
// array or uncompressed base64. Anything else is refused with the file and the JSON path
// (docs/levels.md, "Levels as Tiled maps").
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/TiledJson.h"
#include "engine/scene/TiledProperties.h"
#include "engine/scene/TiledTileset.h"
#include "platform/Math.h"

namespace furtif {

namespace tiled_limits {
// Columns and rows of one map: more than any level needs, and the cell grids stay small.
inline constexpr int maxTiles = 1000;
// Pixels of one tile side.
inline constexpr int maxTilePixels = 4096;
// Boxes a map may make (floor, walls, props, exits): the colliders one scene's physics holds
// (physics_limits::maxColliders). Past it the map is refused before anything is built.
inline constexpr std::size_t maxBoxes = 16384;
}  // namespace tiled_limits

enum class MapShape { Point, Rectangle, Ellipse, Polyline, Polygon, Tile, Text };
// As messages say it: "a point", "a rectangle"...
const char* shapeName(MapShape shape);

// One object of an object layer, in map pixels (x right, y down), layer offsets applied.
struct MapObject {
  std::int64_t id = 0;
  std::string name;
  std::string className;  // from "type" (Tiled 1.8) or "class" (1.9 and later)
  std::string where;      // its JSON path: "layers[2].objects[0]"
  MapShape shape = MapShape::Rectangle;
  Vector2 position{0.0f};  // the anchor: a point, or a rectangle's top-left corner before rotation
  Vector2 size{0.0f};
  float rotation = 0.0f;        // degrees, clockwise on screen
  std::vector<Vector2> points;  // polylines and polygons: absolute and rotated
  TiledProperties properties;

  // A rectangle's centre, its rotation applied.
  Vector2 centre() const;
};

class TiledMap {
 public:
  // Reads `file`. External tilesets must lie inside `assetsRoot` or inside the map's own folder
  // (a designer's map elsewhere may use the shared tileset). Throws SceneError.
  static TiledMap read(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);
  // The same for a map already parsed; `file` names it and locates its tilesets.
  static TiledMap fromJson(const Json& root, const std::filesystem::path& file,
                           const std::filesystem::path& assetsRoot);

  const std::filesystem::path& file() const { return json_.file(); }
  int width() const { return width_; }
  int height() const { return height_; }
  Vector2 tileSize() const { return tileSize_; }

  // The distinct tile styles used, in the order they were first met.
  const std::vector<TileStyle>& styles() const { return styles_; }
  // Per cell (row-major from the top-left), an index into styles() or -1.
  const std::vector<int>& floorCells() const { return floor_; }
  const std::vector<int>& wallCells() const { return wall_; }

  const std::vector<MapObject>& objects() const { return objects_; }
  const TiledProperties& properties() const { return properties_; }

 private:
  explicit TiledMap(std::filesystem::path file) : json_(std::move(file)) {}

  void readHeader(const Json& root);
  void readTilesets(const Json& root, const std::filesystem::path& assetsRoot);
  void readLayers(const Json& layers, const std::string& where, Vector2 offset);
  void readLayer(const Json& layer, const std::string& where, Vector2 offset);
  void readTileLayer(const Json& layer, const std::string& where, Vector2 offset);
  std::vector<std::uint32_t> readTileData(const Json& layer, const std::string& where) const;
  void placeTile(std::uint32_t gid, std::size_t cell, const std::string& dataWhere, bool listed);
  TileStyle styleOf(std::uint32_t gid, std::size_t cell, const std::string& where) const;
  void readObjectLayer(const Json& layer, const std::string& where, Vector2 offset);
  MapObject readObject(const Json& object, const std::string& where, Vector2 offset) const;
  void readShape(const Json& object, MapObject& out) const;
  void checkInside(const MapObject& object) const;

  TiledJson json_;
  int width_ = 0;
  int height_ = 0;
  Vector2 tileSize_{1.0f};
  std::vector<TiledTileset> tilesets_;
  std::vector<TileStyle> styles_;
  std::map<std::uint32_t, int> styleOfGid_;  // gid (flags masked) -> index in styles_
  std::vector<int> floor_;
  std::vector<int> wall_;
  std::vector<MapObject> objects_;
  TiledProperties properties_;
};

}  // namespace furtif
