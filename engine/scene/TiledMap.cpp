/*
 * Turns a parsed Tiled JSON map into two grids of style indices and a list of checked objects.
 * Control runs from fromJson through the header and tilesets down a recursion over layers, which
 * hands tile layers to the grids and object layers to the object list. Order matters: the header
 * gives the cell count and pixel extent that later checks use, and the tilesets must be sorted
 * before the first tile is looked up. Layer offsets and JSON paths are passed down the recursion,
 * so a refusal can name the exact element.
 */
#include "engine/scene/TiledMap.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "platform/Quote.h"

namespace furtif {

namespace {

// Tiled keeps flips and rotations in a gid's top four bits.
constexpr std::uint32_t kFlagBits = 0xF0000000u;

// Gives the six-bit value of one character of the standard alphabet. '=' has no value here, so the
// decoder has to deal with it before calling.
std::optional<int> base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return std::nullopt;
}

// Standard base64 with optional padding; whitespace (Tiled writes none, editors may) is skipped.
std::optional<std::string> decodeBase64(std::string_view text) {
  std::string out;
  // Works as a shift register: the low `count` bits are still to be written, and older bits simply
  // shift out at the top. Fewer than 8 bits wait between characters, so at most 12 are pending at
  // once.
  std::uint32_t bits = 0;
  int count = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const auto digit = base64Digit(c);
    // Once a '=' has been seen, a further digit is an error, so "AQ==AQ" is refused as a whole.
    if (!digit || padding) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(*digit);
    count += 6;
    // A byte is ready as soon as 8 bits are pending. "AQAAAA==" brings 6 x 6 = 36 bits, which
    // gives the bytes 1, 0, 0, 0 and leaves 4 bits over.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFFu));
    }
  }
  // Leftover bits are dropped here; whether the length fits the map is for readTileData to check.
  return out;
}

// Turns v about the origin, so callers pass a vector relative to the pivot. At 90 degrees (1, 0),
// pointing right, becomes (0, 1), pointing down.
Vector2 rotated(Vector2 v, float degrees) {
  const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // y points down, so this turns clockwise on screen, as Tiled does.
  return {static_cast<float>(c * v.x - s * v.y), static_cast<float>(s * v.x + c * v.y)};
}


}  // namespace

// Rotation pivots on `position`, not on the middle, so the half size is turned before it is added.
// Position (10, 10), size (4, 2) and 90 degrees give (10, 10) + (-1, 2) = (9, 12).
Vector2 MapObject::centre() const { return position + rotated(size * 0.5f, rotation); }

const char* shapeName(MapShape shape) {
  switch (shape) {
    case MapShape::Point: return "a point";
    case MapShape::Rectangle: return "a rectangle";
    case MapShape::Ellipse: return "an ellipse";
    case MapShape::Polyline: return "a polyline";
    case MapShape::Polygon: return "a polygon";
    case MapShape::Tile: return "a tile object";
    case MapShape::Text: return "a text object";
  }
  // Reached for a value that is none of the enumerators.
  return "an object";
}

TiledMap TiledMap::read(const std::filesystem::path& file, const std::filesystem::path& assetsRoot) {
  return fromJson(readJsonFile(file), file, assetsRoot);
}

TiledMap TiledMap::fromJson(const Json& root, const std::filesystem::path& file,
                            const std::filesystem::path& assetsRoot) {
  // The steps below depend on each other: the cell count needs the header, and readLayers needs
  // the header, the sorted tilesets and both grids at full size.
  TiledMap map(file);
  map.json_.requireObject(root, "");
  map.readHeader(root);
  // A map never reaches out of the folder it was found in.
  map.readTilesets(root, assetsRoot);
  map.properties_ = TiledProperties::read(root, "", map.json_);
  // Both factors are widened before they are multiplied. -1 marks a cell without a tile, since 0
  // is a valid index into styles_.
  const std::size_t cells = static_cast<std::size_t>(map.width_) * static_cast<std::size_t>(map.height_);
  map.floor_.assign(cells, -1);
  map.wall_.assign(cells, -1);
  map.readLayers(root, "", Vector2(0.0f));
  return map;
}

void TiledMap::readHeader(const Json& root) {
  // A map without a "type" passes; a different type, such as a tileset file's, is refused.
  if (const auto type = json_.optionalText(root, "type", ""); type && *type != "map") {
    json_.fail("type", "expected a Tiled map (\"type\": \"map\"), found " + quoteText(*type));
  }
  const std::string orientation = json_.text(root, "orientation", "");
  if (orientation != "orthogonal") {
    json_.fail("orientation", "only orthogonal maps are supported, not " + quoteText(orientation));
  }
  if (json_.flag(root, "infinite", "", false)) {
    json_.fail("infinite", "infinite maps are not supported: give the map a fixed size (Map > Map Properties)");
  }
  // The lower bound of 1 matters beyond this function: styleOf divides by width_, and the importer
  // divides pixel positions by tileSize_.
  width_ = static_cast<int>(json_.integer(root, "width", "", 1, tiled_limits::maxTiles));
  height_ = static_cast<int>(json_.integer(root, "height", "", 1, tiled_limits::maxTiles));
  tileSize_ = {static_cast<float>(json_.integer(root, "tilewidth", "", 1, tiled_limits::maxTilePixels)),
               static_cast<float>(json_.integer(root, "tileheight", "", 1, tiled_limits::maxTilePixels))};
}

void TiledMap::readTilesets(const Json& root, const std::filesystem::path& assetsRoot) {
  // A map without tilesets is accepted here; its first non-empty cell would then fail in styleOf.
  if (!json_.find(root, "tilesets")) return;
  const Json& list = json_.array(root, "tilesets", "");
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The path is built from the position in the file, before sorting changes the order.
    tilesets_.push_back(TiledTileset::read(list[i], TiledJson::item("tilesets", i), json_, assetsRoot));
  }
  // Looked up by the largest first gid at or below a tile's gid.
  std::stable_sort(tilesets_.begin(), tilesets_.end(),
                   [](const TiledTileset& a, const TiledTileset& b) { return a.firstGid() < b.firstGid(); });
}

// Called for the map itself, with an empty path, and again for each group layer, whose own
// "layers" list has the same form.
void TiledMap::readLayers(const Json& owner, const std::string& where, Vector2 offset) {
  const Json& layers = json_.array(owner, "layers", where);
  const std::string listWhere = TiledJson::member(where, "layers");
  for (std::size_t i = 0; i < layers.size(); ++i) {
    readLayer(layers[i], TiledJson::item(listWhere, i), offset);
  }
}

void TiledMap::readLayer(const Json& layer, const std::string& where, Vector2 offset) {
  json_.requireObject(layer, where);
  const std::string type = json_.text(layer, "type", where);
  // `offset` is this call's own copy, so the sum reaches this layer and those nested in it, but
  // not its siblings. A group at (16, 0) holding an object layer at (0, 8) places its objects at
  // (16, 8).
  offset += Vector2(static_cast<float>(json_.number(layer, "offsetx", where, 0.0)),
                    static_cast<float>(json_.number(layer, "offsety", where, 0.0)));
  if (type == "tilelayer") {
    readTileLayer(layer, where, offset);
  } else if (type == "objectgroup") {
    readObjectLayer(layer, where, offset);
  } else if (type == "group") {
    readLayers(layer, where, offset);
  } else if (type != "imagelayer") {
    // Image layers fall through all branches and are skipped without a message; other types stop
    // the import.
    json_.fail(TiledJson::member(where, "type"), "unknown layer type " + quoteText(type));
  }
}

void TiledMap::readTileLayer(const Json& layer, const std::string& where, Vector2 offset) {
  // The sum over all enclosing groups is what counts, so a layer whose own offset cancels its
  // group's is accepted.
  if (offset != Vector2(0.0f)) {
    json_.fail(where, "a tile layer must not be offset: its tiles would leave the grid");
  }
  if (json_.find(layer, "chunks")) json_.fail(TiledJson::member(where, "chunks"), "chunks belong to infinite maps");
  // With equal sizes, an index into the layer's data is also an index into floor_ and wall_.
  if (json_.integer(layer, "width", where, 0, tiled_limits::maxTiles) != width_ ||
      json_.integer(layer, "height", where, 0, tiled_limits::maxTiles) != height_) {
    json_.fail(where, "a tile layer must be as large as the map (" + std::to_string(width_) + " x " +
                          std::to_string(height_) + ")");
  }
  const std::vector<std::uint32_t> gids = readTileData(layer, where);
  const std::string dataWhere = TiledJson::member(where, "data");
  // With an array a message can point at the single element, such as data[5]; base64 text has no
  // path below "data".
  const bool listed = json_.require(layer, "data", where).is_array();
  for (std::size_t cell = 0; cell < gids.size(); ++cell) {
    // Gid 0 is Tiled's empty cell. Skipping it leaves in place what an earlier layer put there.
    if (gids[cell] != 0) placeTile(gids[cell], cell, dataWhere, listed);
  }
}

// Returns exactly width x height raw gids, flip bits still set, or fails. Callers rely on that
// length when they index the grids.
std::vector<std::uint32_t> TiledMap::readTileData(const Json& layer, const std::string& where) const {
  const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  const std::string dataWhere = TiledJson::member(where, "data");
  const Json& data = json_.require(layer, "data", where);
  std::vector<std::uint32_t> gids;
  if (data.is_array()) {
    if (data.size() != cells) {
      json_.fail(dataWhere, "holds " + std::to_string(data.size()) + " tiles, not width x height = " + std::to_string(cells));
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
      // Negative and fractional numbers fail the first test. The comparison is made in 64 bits,
      // before the narrowing below could wrap a value that is too large.
      if (!data[i].is_number_unsigned() || data[i].get<std::uint64_t>() > 0xFFFFFFFFu) {
        json_.fail(TiledJson::item(dataWhere, i), "expected a tile gid (0 to 4294967295), found " + quoteJson(data[i]));
      }
      gids.push_back(static_cast<std::uint32_t>(data[i].get<std::uint64_t>()));
    }
    return gids;
  }
  // A missing encoding counts as CSV, so text data without "encoding" is refused by the next
  // check.
  const std::string encoding = json_.optionalText(layer, "encoding", where).value_or("csv");
  const std::string compression = json_.optionalText(layer, "compression", where).value_or("");
  if (encoding != "base64" || !data.is_string()) {
    json_.fail(dataWhere, "expected an array of tile gids (CSV layer format) or base64 text");
  }
  if (!compression.empty()) {
    json_.fail(TiledJson::member(where, "compression"),
               "compressed tile data (" + quoteText(compression) + ") is not supported: use the CSV layer format");
  }
  const auto bytes = decodeBase64(data.get_ref<const std::string&>());
  if (!bytes) json_.fail(dataWhere, "malformed base64 tile data");
  // Each gid takes four bytes.
  if (bytes->size() != cells * 4) {
    json_.fail(dataWhere, "holds " + std::to_string(bytes->size() / 4) + " tiles, not width x height = " +
                              std::to_string(cells));
  }
  for (std::size_t i = 0; i < cells; ++i) {
    std::uint32_t gid = 0;
    // Gids are stored lowest byte first, so the loop starts at byte 3 and shifts down to byte 0:
    // 1, 1, 0, 0 gives 257. The cast to unsigned char keeps bytes of 128 and above from being
    // sign-extended over the higher bits.
    for (int b = 3; b >= 0; --b) gid = (gid << 8) | static_cast<unsigned char>((*bytes)[i * 4 + static_cast<std::size_t>(b)]);
    gids.push_back(gid);
  }
  return gids;
}

// Puts one non-empty cell into the grid its style belongs to, resolving each gid once. Floor and
// wall are separate grids, so a cell can hold both, while a later layer's tile of the same kind
// replaces the earlier one.
void TiledMap::placeTile(std::uint32_t rawGid, std::size_t cell, const std::string& dataWhere, bool listed) {
  // A flipped tile shares the style of the plain one: 0x80000005 is looked up as 5.
  const std::uint32_t gid = rawGid & ~kFlagBits;
  auto found = styleOfGid_.find(gid);
  if (found == styleOfGid_.end()) {
    // Runs for the first cell with this gid, so a bad gid is reported where it first occurs.
    styles_.push_back(styleOf(gid, cell, listed ? TiledJson::item(dataWhere, cell) : dataWhere));
    found = styleOfGid_.emplace(gid, static_cast<int>(styles_.size() - 1)).first;
  }
  const int index = found->second;
  (styles_[static_cast<std::size_t>(index)].kind == TileKind::Wall ? wall_ : floor_)[cell] = index;
}

TileStyle TiledMap::styleOf(std::uint32_t gid, std::size_t cell, const std::string& where) const {
  // Cells are row-major: in a map 10 wide, cell 25 is column 5, row 2.
  const std::string at = "tile at column " + std::to_string(cell % static_cast<std::size_t>(width_)) + ", row " +
                         std::to_string(cell / static_cast<std::size_t>(width_));
  const TiledTileset* owner = nullptr;
  // The last match wins, which is right because tilesets_ is sorted by first gid. With first gids
  // 1 and 65, gid 70 belongs to the second tileset as its tile 5, and gid 64 to the first as its
  // tile 63.
  for (const TiledTileset& tileset : tilesets_) {
    if (tileset.firstGid() <= gid) owner = &tileset;
  }
  // The search sets no upper end, so holds() has to catch a gid past the owner's last tile or in a
  // gap between two tilesets.
  if (!owner || !owner->holds(gid - owner->firstGid())) {
    json_.fail(where, at + ": gid " + std::to_string(gid) + " is outside every tileset of the map");
  }
  const TileStyle* style = owner->style(gid - owner->firstGid());
  if (!style) {
    json_.fail(where, at + ": tile " + std::to_string(gid - owner->firstGid()) + " of tileset " +
                          quoteText(owner->name()) + " has no \"kind\" property (floor or wall)");
  }
  return *style;
}

void TiledMap::readObjectLayer(const Json& layer, const std::string& where, Vector2 offset) {
  const Json& list = json_.array(layer, "objects", where);
  const std::string listWhere = TiledJson::member(where, "objects");
  for (std::size_t i = 0; i < list.size(); ++i) {
    MapObject object = readObject(list[i], TiledJson::item(listWhere, i), offset);
    // objects_ gathers the objects of all layers, so ids are unique across the whole map. The
    // importer depends on this, as it finds objects by id.
    for (const MapObject& other : objects_) {
      if (other.id == object.id) {
        json_.fail(TiledJson::member(object.where, "id"), "object id " + std::to_string(object.id) + " is also " + other.where + "'s");
      }
    }
    objects_.push_back(std::move(object));
  }
}

// Fills the object in a fixed order: readShape needs `where`, position and rotation, and
// checkInside needs size, shape and points as well.
MapObject TiledMap::readObject(const Json& def, const std::string& where, Vector2 offset) const {
  json_.requireObject(def, where);
  if (json_.find(def, "template")) {
    json_.fail(TiledJson::member(where, "template"), "object templates are not supported: detach the template in Tiled");
  }
  MapObject object;
  object.where = where;
  object.id = json_.integer(def, "id", where, 1, 0x7FFFFFFF);
  object.name = json_.optionalText(def, "name", where).value_or("");
  const std::string type = json_.optionalText(def, "type", where).value_or("");
  const std::string cls = json_.optionalText(def, "class", where).value_or("");
  // Either key may carry the class. Both may be present if they agree; otherwise there is no
  // telling which one is meant.
  if (!type.empty() && !cls.empty() && type != cls) {
    json_.fail(where, "its \"type\" " + quoteText(type) + " and \"class\" " + quoteText(cls) + " differ");
  }
  object.className = type.empty() ? cls : type;
  object.position = offset + Vector2(static_cast<float>(json_.number(def, "x", where, 0.0)),
                                     static_cast<float>(json_.number(def, "y", where, 0.0)));
  object.size = {static_cast<float>(json_.number(def, "width", where, 0.0)),
                 static_cast<float>(json_.number(def, "height", where, 0.0))};
  // fmod keeps the sign: 450 becomes 90, and -90 stays -90.
  object.rotation = static_cast<float>(std::fmod(json_.number(def, "rotation", where, 0.0), 360.0));
  readShape(def, object);
  object.properties = TiledProperties::read(def, where, json_);
  checkInside(object);
  return object;
}

void TiledMap::readShape(const Json& def, MapObject& object) const {
  const std::string& where = object.where;
  // The tests run in order and the first match wins; a polygon wins over a polyline if both are
  // present. Tiled writes no marker for a rectangle, so that is what remains.
  const bool polygon = json_.find(def, "polygon") != nullptr;
  if (json_.flag(def, "point", where, false)) object.shape = MapShape::Point;
  else if (json_.flag(def, "ellipse", where, false)) object.shape = MapShape::Ellipse;
  else if (json_.find(def, "gid")) object.shape = MapShape::Tile;
  else if (json_.find(def, "text")) object.shape = MapShape::Text;
  else if (polygon || json_.find(def, "polyline")) object.shape = polygon ? MapShape::Polygon : MapShape::Polyline;
  else object.shape = MapShape::Rectangle;
  // Other shapes leave `points` empty.
  if (object.shape != MapShape::Polygon && object.shape != MapShape::Polyline) return;
  const char* key = polygon ? "polygon" : "polyline";
  const Json& points = json_.array(def, key, where);
  const std::string pointsWhere = TiledJson::member(where, key);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string at = TiledJson::item(pointsWhere, i);
    const Json& point = json_.requireObject(points[i], at);
    const Vector2 local(static_cast<float>(json_.number(point, "x", at, 0.0)),
                        static_cast<float>(json_.number(point, "y", at, 0.0)));
    // Points are stored relative to the object and turn about its position. With position (100,
    // 50) and 90 degrees, local (10, 0) becomes (100, 60).
    object.points.push_back(object.position + rotated(local, object.rotation));
  }
}

// Edges count as inside: a map of 40 x 30 tiles of 16 pixels accepts 0..640 by 0..480. A rectangle
// is judged by its rotated centre, so it may overhang the border, while other shapes are judged by
// their position and all their points.
void TiledMap::checkInside(const MapObject& object) const {
  const Vector2 extent = Vector2(static_cast<float>(width_), static_cast<float>(height_)) * tileSize_;
  auto inside = [&](Vector2 p) { return p.x >= 0.0f && p.y >= 0.0f && p.x <= extent.x && p.y <= extent.y; };
  const Vector2 anchor = object.shape == MapShape::Rectangle ? object.centre() : object.position;
  bool ok = inside(anchor);
  for (Vector2 p : object.points) ok = ok && inside(p);
  if (!ok) {
    json_.fail(object.where, std::string(shapeName(object.shape)) + " outside the map (0.." +
                                 std::to_string(static_cast<int>(extent.x)) + " x 0.." +
                                 std::to_string(static_cast<int>(extent.y)) + " pixels)");
  }
}

}  // namespace furtif
