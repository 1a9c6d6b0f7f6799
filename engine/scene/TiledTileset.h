// One tileset of a Tiled map: embedded in the map, or an external `.tsj` file named relative to
// the map, which must stay inside the assets folder. Only the tiles' properties matter here:
// `kind` (floor | wall), `color`, `topColor` and `height` (walls).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/scene/TiledJson.h"
#include "platform/Math.h"

namespace furtif {

enum class TileKind { Floor, Wall };

struct TileStyle {
  TileKind kind = TileKind::Floor;
  std::optional<Color> color;     // the floor's, or a wall's sides
  std::optional<Color> topColor;  // walls only
  float height = 2.0f;            // walls only
};

class TiledTileset {
 public:
  // The map's `tilesets[i]` entry at `where`; an external tileset must lie inside `assetsRoot` or
  // the map's own folder.
  static TiledTileset read(const Json& entry, const std::string& where, const TiledJson& map,
                           const std::filesystem::path& assetsRoot);

  std::uint32_t firstGid() const { return firstGid_; }
  std::uint32_t tileCount() const { return tileCount_; }
  const std::string& name() const { return name_; }
  // True when local tile `id` exists in the tileset.
  bool holds(std::uint32_t id) const { return id < tileCount_ || styles_.count(id) > 0; }
  // The style of local tile `id`; null when the tile has no `kind`.
  const TileStyle* style(std::uint32_t id) const;

 private:
  void readTiles(const Json& tileset, const TiledJson& json, const std::string& where);

  std::uint32_t firstGid_ = 1;
  std::uint32_t tileCount_ = 0;
  std::string name_;
  // Every listed tile; those without properties have no style.
  std::map<std::uint32_t, std::optional<TileStyle>> styles_;
};

// True when `file` (links resolved) lies inside `folder`.
bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

// A tile's style from its properties at `where`; nothing when it has none.
std::optional<TileStyle> readTileStyle(const Json& tile, const std::string& where, const TiledJson& json);

}  // namespace furtif
