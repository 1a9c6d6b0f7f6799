#include "engine/scene/TiledMapImporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/GridRectangles.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// A guard's origin is the centre of its 2-high capsule; the player's stands a little higher.
constexpr float kGuardHeight = 1.0f;
constexpr float kPlayerHeight = 1.02f;
// Every prop's collider reaches above the guards' eyes (2 up), so each blocks sight as its
// cone shadow shows, whatever its drawn height.
constexpr float kPropColliderHeight = 2.5f;
constexpr float kFloorThickness = 0.2f;
constexpr float kWallTopThickness = 0.02f;
// Tiled's rotation 0 faces screen up, which is world +x: yaw 90.
constexpr float kYawOfScreenUp = 90.0f;

struct ThemePalette {
  const char* theme;
  Color floor;
  Color wall;
  Color wallTop;
};

const ThemePalette kDefaultPalette{"", {0.55f, 0.57f, 0.52f, 1}, {0.35f, 0.37f, 0.42f, 1}, {0.50f, 0.52f, 0.58f, 1}};
const ThemePalette kThemes[] = {
    {"warehouse", {0.56f, 0.50f, 0.42f, 1}, {0.46f, 0.33f, 0.24f, 1}, {0.70f, 0.56f, 0.40f, 1}},
    {"offices", {0.64f, 0.66f, 0.70f, 1}, {0.78f, 0.78f, 0.74f, 1}, {0.94f, 0.94f, 0.90f, 1}},
    {"yard", {0.44f, 0.52f, 0.34f, 1}, {0.50f, 0.47f, 0.44f, 1}, {0.66f, 0.63f, 0.58f, 1}},
    {"docks", {0.40f, 0.46f, 0.52f, 1}, {0.30f, 0.36f, 0.42f, 1}, {0.52f, 0.60f, 0.66f, 1}},
    {"bunker", {0.36f, 0.37f, 0.34f, 1}, {0.26f, 0.28f, 0.25f, 1}, {0.44f, 0.46f, 0.40f, 1}},
    {"lab", {0.80f, 0.82f, 0.84f, 1}, {0.42f, 0.50f, 0.58f, 1}, {0.62f, 0.72f, 0.80f, 1}},
    {"arena", {0.66f, 0.58f, 0.44f, 1}, {0.48f, 0.40f, 0.32f, 1}, {0.64f, 0.55f, 0.44f, 1}},
};

struct PropKind {
  const char* name;
  const char* material;
  Color color;
  float height;  // drawn height when the map gives none
  int shape;     // MeshRenderer shape: 1 box, 4 cylinder
};
const PropKind kProps[] = {
    {"crate", "LevelCrate", {0.62f, 0.45f, 0.25f, 1}, 1.0f, 1},
    {"table", "LevelTable", {0.45f, 0.32f, 0.22f, 1}, 0.8f, 1},
    {"pillar", "LevelPillar", {0.58f, 0.58f, 0.60f, 1}, 3.0f, 4},
};

const char* const kGuardPrefabs[] = {"prefabs/GuardKnife.json", "prefabs/GuardRifle.json", "prefabs/GuardShotgun.json"};
const char* const kArenaTemplates[] = {"ArenaGuardKnife", "ArenaGuardRifle", "ArenaGuardShotgun"};
// The HUD canvas, the joystick's canvas, the pause and shop canvas, and the menu's logic.
const char* const kHudPrefabs[] = {"prefabs/Hud.json", "prefabs/HudControls.json", "prefabs/HudMenu.json",
                                   "prefabs/HudNewMenu.json"};
// The crosshair starts this far ahead of the player.
constexpr float kCrosshairLead = 2.0f;
const Color kExitColor{0.3f, 0.9f, 0.4f, 0.6f};

// The navigation settings a map may set, as `navigation.KEY` float properties.
const char* const kNavigationKeys[] = {"agentRadius", "agentHeight", "agentClimb", "agentSlope", "cellSize", "cellHeight"};

Json vec3(float x, float y, float z) { return Json::array({x, y, z}); }
Json colorJson(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

std::string colorKey(Color c) {
  char key[64];
  std::snprintf(key, sizeof key, "%.6f %.6f %.6f %.6f", c.r, c.g, c.b, c.a);
  return key;
}

Json meshRenderer(int shape, const std::string& material, bool castShadows) {
  return {{"type", "MeshRenderer"}, {"fields", {{"shape", shape}, {"material", material}, {"castShadows", castShadows}}}};
}

Json boxCollider(Json size, bool trigger = false) {
  Json fields = {{"size", std::move(size)}};
  if (trigger) fields["isTrigger"] = true;
  return {{"type", "BoxCollider"}, {"fields", std::move(fields)}};
}

Json group(const std::string& name, Json children) {
  return {{"name", name}, {"children", std::move(children)}};
}

std::string childPlace(const std::string& parent, std::size_t index) {
  return (parent.empty() ? "" : parent + ".") + "children[" + std::to_string(index) + "]";
}

std::string withArticle(const std::string& word) {
  const bool vowel = !word.empty() && std::string("AEIOUaeiou").find(word[0]) != std::string::npos;
  return (vowel ? "an " : "a ") + word;
}

// Names become segments of object paths ("Enemies/Garde").
bool nameIsUsable(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.back() != ']';
}

}  // namespace

std::string ImportedMap::mapPlaceOf(const std::string& scenePlace) const {
  std::string best;
  bool found = false;
  for (const auto& [place, origin] : origins) {
    const bool prefix = scenePlace.compare(0, place.size(), place) == 0 &&
                        (scenePlace.size() == place.size() || scenePlace[place.size()] == '.' ||
                         scenePlace[place.size()] == '[');
    if (prefix && (!found || place.size() > best.size())) {
      best = place;
      found = true;
    }
  }
  return found ? origins.at(best) : "";
}

Vector2 TiledMapImporter::groundOf(Vector2 pixel) const {
  const Vector2 tile = map_.tileSize();
  return {-pixel.y / tile.y, -pixel.x / tile.x};
}

float TiledMapImporter::yawOf(float rotation) {
  float yaw = std::fmod(kYawOfScreenUp + rotation, 360.0f);
  if (yaw < 0.0f) yaw += 360.0f;
  return yaw == 360.0f ? 0.0f : yaw;
}

ImportedMap TiledMapImporter::run() {
  readMapProperties();
  sortObjects();
  out_.scene = Json::object();
  if (!settings_.empty()) {
    out_.scene["settings"] = {{"navigation", settings_}};
    out_.origins["settings"] = "properties";
  }
  out_.scene["templates"] = Json::array({{{"prefab", "prefabs/Player.json"}}});
  arenaTemplates();
  placeLevel();
  placeCharacters();
  out_.scene["materials"] = materials_;
  out_.scene["objects"] = std::move(objects_);
  out_.origins["templates"] = "";
  out_.origins["materials"] = "";
  return std::move(out_);
}

// The manager, the camera, the light and the scenery.
void TiledMapImporter::placeLevel() {
  addObject({{"prefab", "prefabs/GameManager.json"},
             {"fields", {{"GameManager", {{"endSection", "Level/EndSection"}, {"NPCs", "Enemies"}}}}}},
            "");
  addObject({{"prefab", "prefabs/CameraRig.json"}, {"position", groundPosition(player_->position, 0.0f)}}, "");
  addObject({{"name", "Sun"},
             {"rotation", vec3(50, 30, 0)},
             {"components", Json::array({{{"type", "Light"}, {"fields", {{"intensity", 1.1}}}}})}},
            "");
  // Counted before any box is built: a map of too many makes none.
  const auto floorRectangles = floorRuns();
  const auto wallRectangles = wallRuns();
  checkBoxCount(floorRectangles.size(), wallRectangles.size(), props_.size() + exits_.size());
  Json floor = floorBoxes(floorRectangles);
  Json walls = wallBoxes(wallRectangles);
  Json placed = props();
  Json end = endSection();
  addObject(group("Level", Json::array({group("Floor", std::move(floor)), group("Walls", std::move(walls)),
                                        group("Props", std::move(placed)), std::move(end)})),
            "layers");
}

// Guards, spawners, shots and the player, then the HUD's canvases.
void TiledMapImporter::placeCharacters() {
  addObject(crosshair(), "");
  addObject(respawn(), respawn_ ? respawn_->where : player_->where);
  addObject(enemies(), "");
  if (!spawns_.empty()) addObject(arena(), "");
  addObject({{"prefab", "prefabs/Projectiles.json"}}, "");
  if (title_) addObject(title(), map_.properties().placeOf("title", ""));
  if (ambient_ && !ambient_->empty()) addObject(ambientSound(), map_.properties().placeOf("ambient", ""));
  // After every placed collider: a guard's cone takes the colour written for the last collider
  // near it, in creation order, so the player's must come last to turn it red.
  addObject(playerInstance(), player_->where);
  for (const char* hud : kHudPrefabs) addObject({{"prefab", hud}}, "");
}

// ---- Map properties ------------------------------------------------------------------------

void TiledMapImporter::readMapProperties() {
  const TiledProperties& properties = map_.properties();
  const TiledJson json(map_.file());
  std::vector<std::string> known = {"title", "theme", "floorColor", "wallColor", "wallTopColor", "ambient"};
  for (const char* key : kNavigationKeys) known.push_back(std::string("navigation.") + key);
  for (const TiledProperty& property : properties.all()) {
    if (std::find(known.begin(), known.end(), property.name) == known.end()) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
      json.fail(property.where, "unknown map property " + quoteText(property.name) + " (expected " + list + ")");
    }
  }
  title_ = properties.text("title");
  ambient_ = properties.text("ambient");
  readTheme(properties.text("theme"));
  floorOverride_ = properties.color("floorColor");
  wallOverride_ = properties.color("wallColor");
  wallTopOverride_ = properties.color("wallTopColor");
  for (const char* key : kNavigationKeys) {
    if (const auto value = properties.number(std::string("navigation.") + key)) settings_[key] = *value;
  }
}

void TiledMapImporter::readTheme(const std::optional<std::string>& theme) {
  palette_ = {kDefaultPalette.floor, kDefaultPalette.wall, kDefaultPalette.wallTop};
  if (!theme) return;
  std::string names;
  for (const ThemePalette& known : kThemes) {
    if (*theme == known.theme) {
      palette_ = {known.floor, known.wall, known.wallTop};
      return;
    }
    names += (names.empty() ? "" : ", ") + std::string(known.theme);
  }
  TiledJson(map_.file()).fail(map_.properties().placeOf("theme", ""),
                              "unknown theme " + quoteText(*theme) + " (expected " + names + ")");
}

// ---- Objects by class ----------------------------------------------------------------------

void TiledMapImporter::sortObjects() {
  for (const MapObject& object : map_.objects()) checkObject(object);
  if (!player_) TiledJson(map_.file()).fail("", "the map needs a Player object (the player's start)");
  for (const MapObject* guard : guards_) patrolOf(*guard);
  checkNames();
}

void TiledMapImporter::checkObject(const MapObject& object) {
  const TiledJson json(map_.file());
  auto expectShape = [&](std::initializer_list<MapShape> shapes, const char* what) {
    if (std::find(shapes.begin(), shapes.end(), object.shape) == shapes.end()) {
      json.fail(object.where, withArticle(object.className) + " must be " + what);
    }
  };
  auto single = [&](const MapObject*& slot) {
    if (slot) json.fail(object.where, "a second " + object.className + " (the first is " + slot->where + ")");
    slot = &object;
  };
  const std::string& c = object.className;
  if (c == "Player" || c == "Respawn") {
    expectShape({MapShape::Point}, "a point");
    object.properties.allowOnly({}, withArticle(c));
    single(c == "Player" ? player_ : respawn_);
  } else if (c == "Guard") {
    expectShape({MapShape::Point}, "a point");
    object.properties.allowOnly({"weapon", "idle", "patrol"}, "a Guard");
    object.properties.choice("weapon", {"knife", "rifle", "shotgun"}, 0);
    guards_.push_back(&object);
  } else if (c == "Patrol") {
    expectShape({MapShape::Polyline, MapShape::Polygon}, "a polyline or a polygon");
    object.properties.allowOnly({}, "a Patrol");
    if (object.points.size() < 2) json.fail(object.where, "a Patrol needs at least two points");
    patrols_.push_back(&object);
  } else if (c == "Prop" || c == "Exit") {
    expectShape({MapShape::Rectangle}, "a rectangle");
    if (!(object.size.x > 0.0f && object.size.y > 0.0f)) json.fail(object.where, withArticle(c) + " needs a width and a height");
    if (c == "Prop") checkProp(object);
    else checkExit(object);
  } else if (c == "Spawn") {
    expectShape({MapShape::Point}, "a point");
    object.properties.allowOnly({"weapon"}, "a Spawn");
    object.properties.choice("weapon", {"knife", "rifle", "shotgun"}, 1);
    spawns_.push_back(&object);
  } else {
    json.fail(object.where, (c.empty() ? std::string("an object without a class") : "unknown object class " + quoteText(c)) +
                                " (expected Player, Respawn, Guard, Patrol, Prop, Exit, Spawn)");
  }
}

void TiledMapImporter::checkProp(const MapObject& object) {
  object.properties.allowOnly({"prop", "height"}, "a Prop");
  object.properties.choice("prop", {"crate", "table", "pillar"}, 0);
  if (const auto height = object.properties.number("height"); height && !(*height > 0.0 && *height <= 50.0)) {
    TiledJson(map_.file()).fail(object.properties.placeOf("height", object.where), "a prop's height must be above 0 and at most 50");
  }
  props_.push_back(&object);
}

void TiledMapImporter::checkExit(const MapObject& object) {
  object.properties.allowOnly({"sceneName"}, "an Exit");
  const auto scene = object.properties.text("sceneName");
  if (!scene || scene->empty()) {
    TiledJson(map_.file()).fail(object.properties.placeOf("sceneName", object.where),
                                "an Exit needs a \"sceneName\": the scene it loads");
  }
  exits_.push_back(&object);
}

const MapObject* TiledMapImporter::patrolOf(const MapObject& guard) const {
  const TiledJson json(map_.file());
  const bool patrols = guard.properties.choice("idle", {"static", "roamer", "patrol"}, 0) == 2;
  const auto id = guard.properties.object("patrol");
  if (!id) {
    if (patrols) json.fail(guard.properties.placeOf("idle", guard.where), "a patrolling Guard needs a \"patrol\" property");
    return nullptr;
  }
  const std::string where = guard.properties.placeOf("patrol", guard.where);
  for (const MapObject& object : map_.objects()) {
    if (object.id != *id) continue;
    if (object.className != "Patrol") {
      json.fail(where, "patrol refers to object " + std::to_string(*id) + " (" + object.where + "), of class " +
                           quoteText(object.className) + ", not a Patrol");
    }
    return &object;
  }
  json.fail(where, "patrol refers to object " + std::to_string(*id) + ", which is not in the map");
}

// Names become parts of object paths: they must be usable and unique among their siblings.
void TiledMapImporter::checkNames() const {
  const TiledJson json(map_.file());
  auto unique = [&](const std::vector<const MapObject*>& siblings) {
    std::map<std::string, const MapObject*> seen;
    for (const MapObject* object : siblings) {
      if (!object->name.empty() && !nameIsUsable(object->name)) {
        json.fail(TiledJson::member(object->where, "name"),
                  "name " + quoteText(object->name) + " cannot be part of an object path (no '/', no trailing ']')");
      }
      const auto [it, added] = seen.emplace(nameOf(*object), object);
      if (!added) json.fail(TiledJson::member(object->where, "name"), "name " + quoteText(it->first) + " is also " + it->second->where + "'s");
    }
  };
  std::vector<const MapObject*> enemies = guards_;
  enemies.insert(enemies.end(), patrols_.begin(), patrols_.end());
  unique(enemies);
  unique(props_);
  unique(exits_);
  unique(spawns_);
}

std::string TiledMapImporter::nameOf(const MapObject& object) const {
  return object.name.empty() ? object.className + std::to_string(object.id) : object.name;
}

// ---- Floor and walls -----------------------------------------------------------------------

Json TiledMapImporter::boxAt(const GridRectangle& cells, float y, Json scale) const {
  const float x = -(static_cast<float>(cells.row) + static_cast<float>(cells.height) * 0.5f);
  const float z = -(static_cast<float>(cells.column) + static_cast<float>(cells.width) * 0.5f);
  return {{"position", vec3(x, y, z)}, {"scale", std::move(scale)}};
}

// The floor's runs, one material per colour; the rectangles' values index floorNames_.
std::vector<GridRectangle> TiledMapImporter::floorRuns() {
  std::vector<int> cells(map_.floorCells().size(), -1);
  // Each style's material, worked out where it is first met, so they are numbered in that order.
  std::vector<int> ofStyle(map_.styles().size(), -1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int style = map_.floorCells()[i];
    if (style < 0) continue;
    int& material = ofStyle[static_cast<std::size_t>(style)];
    if (material < 0) {
      const Color color = floorOverride_.value_or(map_.styles()[static_cast<std::size_t>(style)].color.value_or(palette_.floor));
      material = materialIndex("LevelFloor", color, floorNames_);
    }
    cells[i] = material;
  }
  auto rectangles = mergeIntoRectangles(cells, map_.width(), map_.height());
  if (rectangles.empty()) TiledJson(map_.file()).fail("layers", "the map has no floor tiles (tiles of kind floor)");
  return rectangles;
}

// The walls' runs, one per look; the rectangles' values index looks_.
std::vector<GridRectangle> TiledMapImporter::wallRuns() {
  std::vector<int> cells(map_.wallCells().size(), -1);
  std::vector<int> ofStyle(map_.styles().size(), -1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int style = map_.wallCells()[i];
    if (style < 0) continue;
    int& look = ofStyle[static_cast<std::size_t>(style)];
    if (look < 0) look = lookOf(map_.styles()[static_cast<std::size_t>(style)]);
    cells[i] = look;
  }
  return mergeIntoRectangles(cells, map_.width(), map_.height());
}

Json TiledMapImporter::floorBoxes(const std::vector<GridRectangle>& runs) const {
  Json boxes = Json::array();
  for (const GridRectangle& r : runs) {
    Json box = boxAt(r, -kFloorThickness / 2, vec3(static_cast<float>(r.height), kFloorThickness, static_cast<float>(r.width)));
    box["name"] = "Floor" + std::to_string(boxes.size() + 1);
    box["components"] = Json::array({meshRenderer(1, floorNames_[static_cast<std::size_t>(r.value)], false),
                                     Json{{"type", "BoxCollider"}}});
    boxes.push_back(std::move(box));
  }
  return boxes;
}

Json TiledMapImporter::wallBoxes(const std::vector<GridRectangle>& runs) const {
  Json boxes = Json::array();
  for (const GridRectangle& r : runs) boxes.push_back(wallBox(r, looks_[static_cast<std::size_t>(r.value)], boxes.size() + 1));
  return boxes;
}

// Walls of the same colours and height share a look, and may share a box.
int TiledMapImporter::lookOf(const TileStyle& tile) {
  const Color side = wallOverride_.value_or(tile.color.value_or(palette_.wall));
  const Color top = wallTopOverride_.value_or(tile.topColor.value_or(palette_.wallTop));
  const WallLook look{materialNamed("LevelWall", side), materialNamed("LevelWallTop", top), tile.height};
  auto it = std::find(looks_.begin(), looks_.end(), look);
  if (it == looks_.end()) it = looks_.insert(looks_.end(), look);
  return static_cast<int>(it - looks_.begin());
}

void TiledMapImporter::checkBoxCount(std::size_t floor, std::size_t walls, std::size_t placed) const {
  const std::size_t total = floor + walls + placed;
  if (total <= tiled_limits::maxBoxes) return;
  TiledJson(map_.file()).fail("layers", "the map makes " + std::to_string(total) + " boxes (floor " + std::to_string(floor) +
                                            ", walls " + std::to_string(walls) + ", props and exits " +
                                            std::to_string(placed) + "), more than the " +
                                            std::to_string(tiled_limits::maxBoxes) +
                                            " colliders a scene may hold; make the map smaller or its walls longer runs");
}

// A wall: the collider tagged "Finish" (shots stop on it), its sides and, just above, its top.
Json TiledMapImporter::wallBox(const GridRectangle& r, const WallLook& look, std::size_t number) const {
  const float sx = static_cast<float>(r.height);
  const float sz = static_cast<float>(r.width);
  const float h = look.height;
  const std::string& side = look.side;
  const std::string& top = look.top;
  Json wall = boxAt(r, h / 2, nullptr);
  wall.erase("scale");
  wall["name"] = "Wall" + std::to_string(number);
  wall["tag"] = "Finish";
  wall["components"] = Json::array({boxCollider(vec3(sx, h, sz))});
  wall["children"] = Json::array({
      {{"name", "Sides"}, {"scale", vec3(sx, h, sz)}, {"components", Json::array({meshRenderer(1, side, true)})}},
      {{"name", "Top"}, {"position", vec3(0, h / 2 + kWallTopThickness / 2, 0)}, {"scale", vec3(sx, kWallTopThickness, sz)},
       {"components", Json::array({meshRenderer(1, top, false)})}},
  });
  return wall;
}

int TiledMapImporter::materialIndex(const std::string& base, Color color, std::vector<std::string>& names) {
  const std::string name = materialNamed(base, color);
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) it = names.insert(names.end(), name);
  return static_cast<int>(it - names.begin());
}

// One material per distinct colour of a kind: "LevelFloor1", "LevelFloor2", ... in the order
// the colours are first met.
std::string TiledMapImporter::materialNamed(const std::string& base, Color color) {
  const std::string key = base + " " + colorKey(color);
  auto it = materialOfColor_.find(key);
  if (it != materialOfColor_.end()) return it->second;
  const std::string name = base + std::to_string(++materialCount_[base]);
  materials_[name] = {{"color", colorJson(color)}};
  materialOfColor_.emplace(key, name);
  return name;
}

// ---- Props and the exit --------------------------------------------------------------------

Json TiledMapImporter::props() {
  Json list = Json::array();
  for (const MapObject* object : props_) {
    const PropKind& kind = kProps[object->properties.choice("prop", {"crate", "table", "pillar"}, 0)];
    materials_[kind.material] = {{"color", colorJson(kind.color)}};
    const float height = static_cast<float>(object->properties.number("height").value_or(kind.height));
    const Vector2 size = object->size / map_.tileSize();  // tiles: x across the screen, y down it
    const float colliderHeight = std::max(height, kPropColliderHeight);
    pending_.push_back({childPlace("children[2]", list.size()), object->where});
    list.push_back({{"name", nameOf(*object)},
                    {"tag", "Finish"},
                    {"position", groundPosition(object->centre(), colliderHeight / 2)},
                    {"rotation", vec3(0, object->rotation, 0)},
                    {"components", Json::array({boxCollider(vec3(size.y, colliderHeight, size.x))})},
                    {"children", Json::array({{{"name", "Model"},
                                               {"position", vec3(0, height / 2 - colliderHeight / 2, 0)},
                                               {"scale", vec3(size.y, height, size.x)},
                                               {"components", Json::array({meshRenderer(kind.shape, kind.material, true)})}}})}});
  }
  return list;
}

// Hidden until the last guard falls (GameManager.endSection), then the exits appear.
Json TiledMapImporter::endSection() {
  Json exits = Json::array();
  for (const MapObject* object : exits_) {
    materials_["LevelExit"] = {{"color", colorJson(kExitColor)}};
    const Vector2 size = object->size / map_.tileSize();
    pending_.push_back({childPlace("children[3]", exits.size()), object->where});
    const Json pad = {{"name", "Pad"}, {"position", vec3(0, 0.05f, 0)}, {"scale", vec3(size.y, 0.1f, size.x)},
                      {"components", Json::array({meshRenderer(1, "LevelExit", false)})}};
    // On the layer ray casts skip, so sight lines and shots pass through the volume.
    const Json volume = {{"name", "Volume"}, {"layer", 2}, {"position", vec3(0, 1, 0)},
                         {"components", Json::array({boxCollider(vec3(size.y, 2, size.x), true),
                                                     {{"type", "Trigger_LoadScene"},
                                                      {"fields", {{"sceneName", *object->properties.text("sceneName")}}}}})}};
    exits.push_back({{"name", nameOf(*object)},
                     {"position", groundPosition(object->centre(), 0)},
                     {"rotation", vec3(0, object->rotation, 0)},
                     {"children", Json::array({pad, volume})}});
  }
  return {{"name", "EndSection"}, {"active", false}, {"children", std::move(exits)}};
}

// ---- Guards, patrols, spawners -------------------------------------------------------------

Json TiledMapImporter::enemies() {
  Json list = Json::array();
  for (const MapObject* object : guards_) {
    pending_.push_back({childPlace("", list.size()), object->where});
    list.push_back(guard(*object));
  }
  for (const MapObject* object : patrols_) {
    pending_.push_back({childPlace("", list.size()), object->where});
    list.push_back(patrolChain(*object));
  }
  return group("Enemies", std::move(list));
}

Json TiledMapImporter::guard(const MapObject& object) const {
  const int weapon = object.properties.choice("weapon", {"knife", "rifle", "shotgun"}, 0);
  Json fields = {{"idleState", object.properties.choice("idle", {"static", "roamer", "patrol"}, 0)}};
  if (const MapObject* patrol = patrolOf(object)) fields["patrolNode"] = "Enemies/" + nameOf(*patrol) + "/N0";
  return {{"prefab", kGuardPrefabs[weapon]},
          {"name", nameOf(object)},
          {"position", groundPosition(object.position, kGuardHeight)},
          {"rotation", vec3(0, yawOf(object.rotation), 0)},
          {"fields", {{"NPC_Enemy", std::move(fields)}}}};
}

// Nodes N0, N1, ... in the line's order. A polygon's last node leads back to the first; a
// polyline's has no next node, and the guard starts again from N0 (docs/guards.md).
Json TiledMapImporter::patrolChain(const MapObject& object) const {
  const std::string chain = "Enemies/" + nameOf(object) + "/N";
  const std::size_t count = object.points.size();
  Json nodes = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    Json next = nullptr;
    if (i + 1 < count) next = chain + std::to_string(i + 1);
    else if (object.shape == MapShape::Polygon) next = chain + "0";
    nodes.push_back({{"name", "N" + std::to_string(i)},
                     {"position", groundPosition(object.points[i], 0)},
                     {"components", Json::array({{{"type", "NPC_PatrolNode"}, {"fields", {{"nextNode", next}}}}})}});
  }
  return group(nameOf(object), std::move(nodes));
}

void TiledMapImporter::arenaTemplates() {
  bool used[3] = {false, false, false};
  for (const MapObject* spawn : spawns_) used[spawn->properties.choice("weapon", {"knife", "rifle", "shotgun"}, 1)] = true;
  for (int weapon = 0; weapon < 3; ++weapon) {
    if (used[weapon]) out_.scene["templates"].push_back({{"prefab", kGuardPrefabs[weapon]}, {"name", kArenaTemplates[weapon]}});
  }
}

// One spawner per spawn point, each sending a copy of its weapon's guard every 5 s.
Json TiledMapImporter::arena() {
  Json spawners = Json::array();
  for (const MapObject* object : spawns_) {
    const std::string name = nameOf(*object);
    const int weapon = object->properties.choice("weapon", {"knife", "rifle", "shotgun"}, 1);
    pending_.push_back({childPlace("", spawners.size()), object->where});
    spawners.push_back({{"name", name},
                        {"components", Json::array({{{"type", "GestionsArene"},
                                                     {"fields", {{"Spawn1", "Arena/" + name + "/Point"},
                                                                 {"Enemy", {{"template", kArenaTemplates[weapon]}}}}}}})},
                        {"children", Json::array({{{"name", "Point"},
                                                   {"position", groundPosition(object->position, kGuardHeight)},
                                                   {"rotation", vec3(0, yawOf(object->rotation), 0)}}})}});
  }
  return group("Arena", std::move(spawners));
}

// ---- The player and the title --------------------------------------------------------------

// The player faces its own +x, so the map's rotation is its yaw as it stands.
Json TiledMapImporter::playerInstance() const {
  return {{"prefab", "prefabs/Player.json"},
          {"position", groundPosition(player_->position, kPlayerHeight)},
          {"rotation", vec3(0, yawOf(player_->rotation - kYawOfScreenUp), 0)}};
}

Json TiledMapImporter::crosshair() const {
  const double radians = static_cast<double>(player_->rotation) * 3.14159265358979323846 / 180.0;
  // Rotation 0 faces screen up (world +x), 90 screen right (world -z).
  const Vector2 ahead(static_cast<float>(std::cos(radians)), static_cast<float>(-std::sin(radians)));
  const Vector2 ground = groundOf(player_->position) + ahead * kCrosshairLead;
  return {{"prefab", "prefabs/Crosshair.json"}, {"position", vec3(ground.x, kPlayerHeight, ground.y)}};
}

Json TiledMapImporter::respawn() const {
  const MapObject& at = respawn_ ? *respawn_ : *player_;
  return {{"name", "Respawn"}, {"tag", "Respawn"}, {"position", groundPosition(at.position, kPlayerHeight)}};
}

// The level's background loop, played while the level runs.
Json TiledMapImporter::ambientSound() const {
  return {{"name", "Ambient"}, {"components", Json::array({{{"type", "AmbientSound"}, {"fields", {{"clip", *ambient_}}}}})}};
}

// The level's title, top centre over the game view; its box (the longest title needs 287 units)
// leaves the score and the pause button room on the narrowest canvas, 720 units wide.
Json TiledMapImporter::title() const {
  const Json rect = {{"type", "RectTransform"},
                     {"fields", {{"anchorMin", {0.5, 1}}, {"anchorMax", {0.5, 1}}, {"anchoredPosition", {0, -36}},
                                 {"sizeDelta", {300, 48}}}}};
  const Json text = {{"type", "Text"}, {"fields", {{"text", *title_}, {"fontSize", 30}, {"color", {1, 1, 1, 0.85}}}}};
  return {{"name", "Title"},
          {"components", Json::array({{{"type", "Canvas"}, {"fields", {{"referenceHeight", 720}}}}})},
          {"children", Json::array({{{"name", "Text"}, {"components", Json::array({rect, text})}}})}};
}

// ---- Helpers -------------------------------------------------------------------------------

Json TiledMapImporter::groundPosition(Vector2 pixel, float height) const {
  const Vector2 ground = groundOf(pixel);
  return vec3(ground.x, height, ground.y);
}

void TiledMapImporter::addObject(Json object, const std::string& origin) {
  const std::string place = "objects[" + std::to_string(objects_.size()) + "]";
  out_.origins[place] = origin;
  for (const auto& [relative, from] : pending_) out_.origins[place + "." + relative] = from;
  pending_.clear();
  objects_.push_back(std::move(object));
}

ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot) {
  const TiledMap map = TiledMap::read(file, assetsRoot);
  return TiledMapImporter(map).run();
}

bool isTiledMapFile(const std::filesystem::path& file) { return file.extension() == ".tmj"; }

}  // namespace furtif
