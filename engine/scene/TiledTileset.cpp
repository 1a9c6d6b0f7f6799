/*
 * Reads one tileset entry of a map, embedded or external, into a table from tile id to style. The
 * firstgid comes from the map's entry in both cases. The object holding the tiles then goes to
 * readTiles together with the reader of the file it came from, so a refusal names that file. For
 * each listed tile, readTileStyle turns the properties into a style or nothing. The path checks on
 * an external source run before the file is opened.
 */
#include "engine/scene/TiledTileset.h"

#include "engine/scene/TiledProperties.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// Tile ids keep the low 28 bits of a gid; the high four are Tiled's flip and rotation flags.
constexpr std::int64_t kMaxGid = (std::int64_t{1} << 28) - 1;
// Taller walls are a mistake in a top-down level (and the navigation bake's height budget).
constexpr double kMaxWallHeight = 50.0;

// The external tileset `source` names, checked to stay inside the assets folder or the map's own
// folder (a designer's map elsewhere may use the game's shared tileset or one of its own).
std::filesystem::path externalFile(const std::string& source, const std::string& where, const TiledJson& map,
                                   const std::filesystem::path& assetsRoot) {
  const std::filesystem::path relative(source);
  // Joining an absolute path would discard the map's folder. The root name test also catches
  // Windows paths such as "C:tiles.tsj", which are not absolute yet name a drive.
  if (source.empty() || relative.is_absolute() || relative.has_root_name()) {
    map.fail(where, "tileset source " + quoteText(source) + " must be a path relative to the map");
  }
  const auto file = map.file().parent_path() / relative;
  if (!isInsideFolder(file, assetsRoot) && !isInsideFolder(file, map.file().parent_path())) {
    map.fail(where, "tileset source " + quoteText(source) + " leaves the assets folder and the map's folder");
  }
  return file;
}

}  // namespace

bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code error;
  // The weak form resolves links in the part of the path that exists and accepts a missing tail,
  // so a file that does not exist can still be judged. An error counts as outside.
  const auto canonicalFile = std::filesystem::weakly_canonical(file, error);
  if (error) return false;
  const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const auto relative = canonicalFile.lexically_relative(canonicalFolder);
  // Compares a whole path component: from /a/b, the file /a/c/t.tsj becomes ../c/t.tsj and is
  // outside. An empty result means the paths have no common root, as with two drives.
  return !relative.empty() && *relative.begin() != "..";
}

std::optional<TileStyle> readTileStyle(const Json& tile, const std::string& where, const TiledJson& json) {
  const TiledProperties properties = TiledProperties::read(tile, where, json);
  if (properties.all().empty()) return std::nullopt;
  properties.allowOnly({"kind", "color", "topColor", "height"}, "a tile");
  // Checked by hand because choice would quietly take its absent value, 0, and make the tile a
  // floor.
  if (!properties.find("kind")) {
    json.fail(TiledJson::member(where, "properties"), "a tile with properties needs a \"kind\" (floor or wall)");
  }
  TileStyle style;
  style.kind = properties.choice("kind", {"floor", "wall"}, 0) == 0 ? TileKind::Floor : TileKind::Wall;
  // The first allowOnly admits the names of both kinds. This narrower one refuses topColor and
  // height on a floor, where they would have no effect.
  if (style.kind == TileKind::Floor) properties.allowOnly({"kind", "color"}, "a floor tile");
  style.color = properties.color("color");
  style.topColor = properties.color("topColor");
  if (const auto height = properties.number("height")) {
    // Written as a negated range so that a NaN would be refused too. 50 itself passes, 0 does not.
    if (!(*height > 0.0 && *height <= kMaxWallHeight)) {
      json.fail(properties.placeOf("height", where), "a wall's height must be above 0 and at most 50");
    }
    style.height = static_cast<float>(*height);
  }
  return style;
}

TiledTileset TiledTileset::read(const Json& entry, const std::string& where, const TiledJson& map,
                                const std::filesystem::path& assetsRoot) {
  map.requireObject(entry, where);
  TiledTileset tileset;
  tileset.firstGid_ = static_cast<std::uint32_t>(map.integer(entry, "firstgid", where, 1, kMaxGid));
  if (const auto source = map.optionalText(entry, "source", where)) {
    const auto file = externalFile(*source, TiledJson::member(where, "source"), map, assetsRoot);
    Json external;
    try {
      external = readJsonFile(file);
    } catch (const SceneError& e) {
      // A failure to read the file is reported at the map's source entry. Faults in the tileset's
      // content arise outside this try and keep the tileset's own file and path.
      map.fail(TiledJson::member(where, "source"), "cannot read tileset " + quoteText(*source) + ": " + e.fault());
    }
    const TiledJson json(file);
    tileset.readTiles(json.requireObject(external, ""), json, "");
  } else {
    tileset.readTiles(entry, map, where);
  }
  return tileset;
}

void TiledTileset::readTiles(const Json& tileset, const TiledJson& json, const std::string& where) {
  name_ = json.optionalText(tileset, "name", where).value_or("");
  tileCount_ = static_cast<std::uint32_t>(json.integer(tileset, "tilecount", where, 0, kMaxGid));
  if (!json.find(tileset, "tiles")) return;
  const Json& tiles = json.array(tileset, "tiles", where);
  const std::string tilesWhere = TiledJson::member(where, "tiles");
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const std::string at = TiledJson::item(tilesWhere, i);
    const Json& tile = json.requireObject(tiles[i], at);
    const auto id = static_cast<std::uint32_t>(json.integer(tile, "id", at, 0, kMaxGid));
    if (styles_.count(id)) json.fail(at, "tile " + std::to_string(id) + " is listed twice");
    // Tiles without properties are stored too, with an empty style. That lets holds accept a
    // listed id at or above tileCount_, and lets the duplicate test above see it.
    styles_.emplace(id, readTileStyle(tile, at, json));
  }
}

const TileStyle* TiledTileset::style(std::uint32_t id) const {
  auto it = styles_.find(id);
  // Null covers both an unlisted tile and a listed one without a style; holds tells them apart.
  // The pointer refers into styles_.
  return it == styles_.end() || !it->second ? nullptr : &*it->second;
}

}  // namespace furtif
