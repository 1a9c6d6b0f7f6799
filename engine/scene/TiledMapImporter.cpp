/*
 * Builds a scene as JSON from a checked map and a vocabulary that says what each object class
 * becomes. The run first pairs objects with their class rules and checks them, then gives them
 * scene paths, and only then fills templates, since a template may ask for another object's path.
 * The layout tree decides the order and nesting of the output. Along the way each recorded scene
 * place is tied to the map element it came from, so that a later message about the scene can be
 * traced back to the map.
 */
#include "engine/scene/TiledMapImporter.h"

#include <algorithm>

#include "engine/scene/MapObjectValues.h"
#include "engine/scene/TileBoxes.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// Joins the names for a message: three shapes read "a point, a rectangle or a polygon".
std::string shapesWord(const std::vector<MapShape>& shapes) {
  std::string out;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == shapes.size() ? " or " : ", ") + std::string(shapeName(shapes[i]));
  }
  return out;
}

std::string childPlace(const std::string& parent, std::size_t index) {
  return parent + ".children[" + std::to_string(index) + "]";
}

// Names become segments of object paths ("Enemies/Garde").
bool nameIsUsable(const std::string& name) {
  // The empty test comes first because back() needs at least one character. A ']' is refused only
  // at the end, so "a]b" passes.
  return !name.empty() && name.find('/') == std::string::npos && name.back() != ']';
}

// Looks through nested groups too; placeEntry uses it to trace a group back to the map's layers.
bool holdsTiles(const LayoutEntry& entry) {
  if (!entry.tiles.empty()) return true;
  return std::any_of(entry.children.begin(), entry.children.end(), holdsTiles);
}

std::optional<Color> colorOf(const Json& value) {
  // Takes exactly four numbers and does not check their range. A template that filled to null is
  // no array and so gives no colour.
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  for (const Json& channel : value) {
    if (!channel.is_number()) return std::nullopt;
  }
  return Color(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>());
}

}  // namespace

// Finds the longest recorded place that encloses `scenePlace`. With "objects[1]" and
// "objects[1].children[0]" recorded, "objects[1].children[0].name" gets the origin of the second.
// An empty result means that nothing matched, or that the place was recorded without an origin.
std::string ImportedMap::mapPlaceOf(const std::string& scenePlace) const {
  std::string best;
  bool found = false;
  for (const auto& [place, origin] : origins) {
    // The match must end at a path boundary, or "settings" would also claim "settingsExtra". The
    // character after the prefix is read only when the sizes differ, so the index stays in range.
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

TiledMapImporter::TiledMapImporter(const TiledMap& map, const MapVocabulary& vocabulary)
    : map_(map), vocabulary_(vocabulary), mapValues_(std::make_unique<MapWideValues>(*this)) {}

// Destroying a unique_ptr's object needs its complete type, which this file has for MapWideValues.
TiledMapImporter::~TiledMapImporter() = default;

// Converts map pixels to ground units of one tile, swapping the axes and negating both. With 16
// pixel tiles, (32, 48) becomes (-3, -2).
Vector2 TiledMapImporter::groundOf(Vector2 pixel) const {
  const Vector2 tile = map_.tileSize();
  return {-pixel.y / tile.y, -pixel.x / tile.x};
}

// Works once sortObjects has filled byId_; an unknown id gives null. The values stay owned by
// placed_.
const ObjectValues* TiledMapImporter::valuesOfId(std::int64_t id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second->values.get();
}

// Gives null for an unknown class, for one that allows many objects, and for one with no object in
// this map. Rules are compared by address, as placed_ holds the vocabulary's own rules.
const ObjectValues* TiledMapImporter::singleOf(std::string_view className) const {
  const ClassRule* rule = vocabulary_.classNamed(className);
  if (!rule || rule->count == ObjectCount::Many) return nullptr;
  for (const Placed& placed : placed_) {
    if (placed.rule == rule) return placed.values.get();
  }
  return nullptr;
}

// Meant to be called once per importer: the result is moved out at the end, and placed_ is filled
// on the way.
ImportedMap TiledMapImporter::run() {
  checkMapProperties();
  sortObjects();
  const TileRules& rules = vocabulary_.tiles();
  const TileColors colors = tileColors();
  // Counted before anything is built: a map of too many boxes makes none.
  const TileBoxes tiles(map_, rules, colors);
  std::size_t solid = 0;
  // Each object of a solid class counts as one box.
  for (const Placed& placed : placed_) solid += placed.rule->solid ? 1 : 0;
  checkBoxCount(tiles.count(), solid);
  // Points at a local, for placeEntry to use during the layout; it is cleared below before `tiles`
  // goes out of scope.
  tiles_ = &tiles;
  // Starts with the tiles' materials. objectOf adds more while the layout is built, so the list
  // goes into the scene only after that.
  materials_ = tiles.materials();
  out_.scene = Json::object();
  writeSettings();
  writeTemplates();
  Json objects = layoutObjects(vocabulary_.layout(), "objects", true);
  tiles_ = nullptr;
  out_.scene["materials"] = materials_;
  out_.scene["objects"] = std::move(objects);
  // Neither list stems from one map element, so a place inside them resolves to an empty origin.
  out_.origins["templates"] = "";
  out_.origins["materials"] = "";
  // A member is not moved implicitly on return, hence the explicit move.
  return std::move(out_);
}

// The tiles' colours as the vocabulary says where they come from: the map's own, or its theme's.
TileColors TiledMapImporter::tileColors() const {
  const TileRules& rules = vocabulary_.tiles();
  // A null pattern means the vocabulary sets no colour here. For an override that is a normal
  // result.
  auto colour = [&](const Json& pattern, const char* where) {
    return pattern.is_null() ? std::nullopt : colorOf(fill(pattern, *mapValues_, where));
  };
  // A fallback has to yield a colour, so a missing or malformed one is reported against the
  // vocabulary file, not the map.
  auto fallback = [&](const Json& pattern, const char* where) {
    const std::optional<Color> color = colour(pattern, where);
    if (!color) throw SceneError(vocabulary_.file(), where, "expected a colour [r, g, b, a] for the map");
    return *color;
  };
  return {colour(rules.floor.override, "tiles.floor.override"),
          colour(rules.walls.override, "tiles.walls.override"),
          colour(rules.wallTops.override, "tiles.walls.top.override"),
          fallback(rules.floor.fallback, "tiles.floor.fallback"),
          fallback(rules.walls.fallback, "tiles.walls.fallback"),
          fallback(rules.wallTops.fallback, "tiles.walls.top.fallback")};
}

// ---- Checks --------------------------------------------------------------------------------

void TiledMapImporter::checkMapProperties() {
  // No object is registered yet at this point, so the lookup answers null for any id.
  mapValues_->properties().check([](std::int64_t) { return nullptr; });
}

// Runs in passes over all objects, because properties can refer to objects that come later in the
// file. Ids are registered first, then shapes and counts are checked, then properties, and last
// paths and names.
void TiledMapImporter::sortObjects() {
  const TiledJson json(map_.file());
  placed_.reserve(map_.objects().size());
  std::string expected;
  for (const ClassRule& rule : vocabulary_.classes()) expected += (expected.empty() ? "" : ", ") + rule.name;
  for (const MapObject& object : map_.objects()) {
    const ClassRule* rule = vocabulary_.classNamed(object.className);
    if (!rule) {
      json.fail(object.where, (object.className.empty() ? std::string("an object without a class")
                                                        : "unknown object class " + quoteText(object.className)) +
                                  " (expected " + expected + ")");
    }
    placed_.push_back({&object, rule, std::make_unique<ObjectValues>(*this, object, *rule)});
  }
  // The addresses are taken once placed_ is complete, since growing the vector could move its
  // elements. Nothing may be added to placed_ after this.
  for (const Placed& placed : placed_) byId_[placed.object->id] = &placed;
  for (const Placed& placed : placed_) checkObject(*placed.object, *placed.rule);
  checkCounts();
  for (const Placed& placed : placed_) {
    placed.values->properties().check([&](std::int64_t id) -> const MapObject* {
      const auto it = byId_.find(id);
      return it == byId_.end() ? nullptr : it->second->object;
    });
  }
  assignPaths(vocabulary_.layout(), "");
  checkNames(vocabulary_.layout());
}

void TiledMapImporter::checkObject(const MapObject& object, const ClassRule& rule) {
  const TiledJson json(map_.file());
  if (std::find(rule.shapes.begin(), rule.shapes.end(), object.shape) == rule.shapes.end()) {
    json.fail(object.where, withArticle(rule.name) + " must be " + shapesWord(rule.shapes));
  }
  // Written as a negated "greater than zero", so a zero or negative side is refused on either
  // axis.
  if (object.shape == MapShape::Rectangle && !(object.size.x > 0.0f && object.size.y > 0.0f)) {
    json.fail(object.where, withArticle(rule.name) + " needs a width and a height");
  }
  // A minimum applies only to classes with a template per point.
  if (!rule.pointObject.is_null() && object.points.size() < rule.minPoints) {
    json.fail(object.where, withArticle(rule.name) + " needs at least " + std::to_string(rule.minPoints) + " points");
  }
}

void TiledMapImporter::checkCounts() const {
  const TiledJson json(map_.file());
  for (const ClassRule& rule : vocabulary_.classes()) {
    // What remains is either exactly one or at most one. A second object is an error for both, a
    // missing one only for ObjectCount::One.
    if (rule.count == ObjectCount::Many) continue;
    const std::vector<const Placed*> all = objectsOf(rule.name);
    if (all.size() > 1) json.fail(all[1]->object->where, "a second " + rule.name + " (the first is " + all[0]->object->where + ")");
    if (all.empty() && rule.count == ObjectCount::One) {
      json.fail("", "the map needs " + withArticle(rule.name) + " object" + (rule.about.empty() ? "" : " (" + rule.about + ")"));
    }
  }
}

// Each object's path in the scene, known before any template asks for another's.
void TiledMapImporter::assignPaths(const std::vector<LayoutEntry>& entries, const std::string& parent) {
  for (const LayoutEntry& entry : entries) {
    // An entry without a group adds no segment, so its objects sit directly under the parent.
    // Parent "Enemies", group "Patrol" and name "Garde" give "Enemies/Patrol/Garde".
    const std::string path = entry.group.empty() ? parent : (parent.empty() ? "" : parent + "/") + entry.group;
    for (const std::string& name : entry.classes) {
      for (const Placed* placed : objectsOf(name)) {
        const std::string own = placed->values->name();
        placed->values->setPath(path.empty() ? own : path + "/" + own);
      }
    }
    assignPaths(entry.children, path);
  }
}

// Names become parts of object paths: they must be usable and unique among their siblings.
void TiledMapImporter::checkNames(const std::vector<LayoutEntry>& entries) const {
  const TiledJson json(map_.file());
  for (const LayoutEntry& entry : entries) {
    // Shared by all classes of the entry, so two objects of different classes clash as well.
    std::map<std::string, const MapObject*> seen;
    for (const std::string& name : entry.classes) {
      if (!vocabulary_.classNamed(name)->named) continue;
      for (const Placed* placed : objectsOf(name)) {
        const MapObject& object = *placed->object;
        // An object without a name in the map passes this test; its name from the values still
        // takes part in the uniqueness check.
        if (!object.name.empty() && !nameIsUsable(object.name)) {
          json.fail(TiledJson::member(object.where, "name"),
                    "name " + quoteText(object.name) + " cannot be part of an object path (no '/', no trailing ']')");
        }
        // emplace keeps the first holder of a name, so the message can point to both objects.
        const auto [it, added] = seen.emplace(placed->values->name(), &object);
        if (!added) json.fail(TiledJson::member(object.where, "name"), "name " + quoteText(it->first) + " is also " + it->second->where + "'s");
      }
    }
    checkNames(entry.children);
  }
}

void TiledMapImporter::checkBoxCount(std::size_t tiles, std::size_t solid) const {
  const std::size_t total = tiles + solid;
  // The limit itself is allowed: 16384 boxes pass, 16385 do not.
  if (total <= tiled_limits::maxBoxes) return;
  TiledJson(map_.file()).fail("layers", "the map makes " + std::to_string(total) + " boxes (floor and walls " +
                                            std::to_string(tiles) + ", objects " + std::to_string(solid) + "), more than the " +
                                            std::to_string(tiled_limits::maxBoxes) +
                                            " colliders a scene may hold; make the map smaller or its walls longer runs");
}

// ---- The scene -----------------------------------------------------------------------------

void TiledMapImporter::writeSettings() {
  Json settings = Json::object();
  for (const PropertyRule& rule : vocabulary_.mapProperties()) {
    if (rule.setting.empty()) continue;
    const std::optional<Json> value = mapValues_->properties().raw(rule);
    if (!value) continue;
    // A setting is written as section and key around its first dot: "camera.zoom" fills
    // settings["camera"]["zoom"]. The split counts on that dot being there.
    const std::size_t dot = rule.setting.find('.');
    settings[rule.setting.substr(0, dot)][rule.setting.substr(dot + 1)] = *value;
  }
  // Without any value the scene gets neither a "settings" key nor an origin for it.
  if (settings.empty()) return;
  out_.scene["settings"] = std::move(settings);
  out_.origins["settings"] = "properties";
}

// The vocabulary's own templates, then one per choice in use of each class's `templates.by`, in
// the enum's order.
void TiledMapImporter::writeTemplates() {
  Json templates = vocabulary_.sceneTemplates();
  for (const ClassRule& rule : vocabulary_.classes()) {
    if (rule.templatesBy.empty()) continue;
    const MapEnum& choices = *rule.property(rule.templatesBy)->choices;
    // One slot per enum choice, holding the first object in map order that uses it. If three
    // objects use choices 2, 0 and 2, slots 0 and 2 are filled and two templates follow, for 0 and
    // then 2. The third object's own values do not reach a template.
    std::vector<const Placed*> firstOf(choices.values.size(), nullptr);
    for (const Placed* placed : objectsOf(rule.name)) {
      const std::optional<Json> value = placed->values->value(rule.templatesBy + ".index");
      // An object without a value for the property counts as using the first choice.
      const std::size_t index = value ? value->get<std::size_t>() : 0;
      if (!firstOf[index]) firstOf[index] = placed;
    }
    for (const Placed* placed : firstOf) {
      if (placed) templates.push_back(fill(rule.templatePattern, *placed->values, rule.where + ".templates.template"));
    }
  }
  out_.scene["templates"] = std::move(templates);
}

Json TiledMapImporter::layoutObjects(const std::vector<LayoutEntry>& entries, const std::string& place, bool top) {
  Json list = Json::array();
  // Entries append to one shared list, so an entry's index depends on how many objects came before
  // it.
  for (const LayoutEntry& entry : entries) placeEntry(entry, list, place, top);
  return list;
}

// One entry's objects, appended to `into` (the scene's list at `place`, or a group's children).
void TiledMapImporter::placeEntry(const LayoutEntry& entry, Json& into, const std::string& place, bool top) {
  // Names the place the next push_back will fill, such as "objects[3]" or
  // "objects[3].children[0]". It must therefore be called before the push.
  auto slot = [&]() {
    return top ? TiledJson::item(place, into.size()) : childPlace(place, into.size());
  };
  if (!entry.group.empty()) {
    const std::string at = slot();
    Json children = Json::array();
    // Tiles take precedence over nested entries, and those over classes. Any tiles value other
    // than "floor" means the walls.
    if (!entry.tiles.empty()) children = entry.tiles == "floor" ? tiles_->floorBoxes() : tiles_->wallBoxes();
    else if (!entry.children.empty()) children = layoutObjects(entry.children, at, false);
    else {
      for (const std::string& name : entry.classes) {
        for (const Placed* placed : objectsOf(name)) {
          // Recorded before the push, while the list's size is still this object's index.
          record(childPlace(at, children.size()), placed->object->where);
          children.push_back(objectOf(*placed, *placed->rule, *placed->values));
        }
      }
      // Leaves before anything is recorded or appended, so the next entry takes this slot.
      if (children.empty() && entry.omitWhenEmpty) return;
    }
    Json group = {{"name", entry.group}};
    if (!entry.active) group["active"] = false;
    group["children"] = std::move(children);
    // A nested group records nothing itself; mapPlaceOf then falls back to the nearest enclosing
    // place.
    if (top) record(at, holdsTiles(entry) ? "layers" : "");
    into.push_back(std::move(group));
    return;
  }
  // Without a group, the objects go straight into the parent's list.
  if (!entry.classes.empty()) {
    bool any = false;
    for (const std::string& name : entry.classes) {
      for (const Placed* placed : objectsOf(name)) {
        record(slot(), placed->object->where);
        into.push_back(objectOf(*placed, *placed->rule, *placed->values));
        any = true;
      }
    }
    if (!any && !entry.otherwise.empty()) {
      // The single object of another class stands in, made as this entry's class would be.
      const ClassRule& rule = *vocabulary_.classNamed(entry.classes.front());
      // If the other class has no object either, the entry adds nothing.
      if (const ObjectValues* standIn = singleOf(entry.otherwise)) {
        // Combines the other object's data with this entry's rule. These values are temporary and
        // live only until the template is filled.
        const ObjectValues values(*this, standIn->object(), rule);
        record(slot(), standIn->object().where);
        into.push_back(fill(rule.object, values, rule.where + ".object"));
      }
    }
    return;
  }
  if (!entry.property.empty()) {
    const PropertyRule* rule = mapValues_->properties().ruleOf(entry.property);
    if (!rule) throw SceneError(vocabulary_.file(), entry.where + ".property", "names no map property " + quoteText(entry.property));
    const std::optional<Json> value = mapValues_->properties().raw(*rule);
    // An unset or empty property means that the entry's object is left out.
    if (!value || (value->is_string() && value->get_ref<const std::string&>().empty())) return;
    record(slot(), map_.properties().placeOf(entry.property, ""));
  } else {
    // An entry with neither group, classes nor property is a fixed object that is always placed.
    record(slot(), "");
  }
  into.push_back(fill(entry.object, *mapValues_, entry.where + ".object"));
}

Json TiledMapImporter::objectOf(const Placed& placed, const ClassRule& rule, const ObjectValues& values) {
  if (!rule.materials.is_null()) {
    const Json materials = fill(rule.materials, values, rule.where + ".materials");
    // Materials are merged by name, so a later object replaces an earlier entry of the same name.
    for (const auto& [name, material] : materials.items()) materials_[name] = material;
  }
  Json object = fill(rule.object, values, rule.where + ".object");
  if (!rule.pointObject.is_null()) {
    // operator[] creates a null member if the template has no children. Turning it into an array
    // keeps it a list even with no points, and point nodes follow the template's own children.
    Json& children = object["children"];
    if (children.is_null()) children = Json::array();
    for (Json& node : pointChain(placed, values)) children.push_back(std::move(node));
  }
  return object;
}

// Makes one node per point, in drawing order. No origins are recorded for them, so a place inside
// a node traces back to the whole object.
Json TiledMapImporter::pointChain(const Placed& placed, const ObjectValues& values) const {
  const ClassRule& rule = *placed.rule;
  Json nodes = Json::array();
  for (std::size_t i = 0; i < placed.object->points.size(); ++i) {
    nodes.push_back(fill(rule.pointObject, PointValues(*this, values, i), rule.where + ".points.object"));
  }
  return nodes;
}

// A template filled; a template that does not fit is the vocabulary's fault, named there.
Json TiledMapImporter::fill(const Json& pattern, const MapValues& values, const std::string& vocabularyPlace) const {
  try {
    std::optional<Json> out = fillMapTemplate(pattern, values);
    // A template that produces nothing becomes a JSON null, which callers such as colorOf can test
    // for.
    return out ? std::move(*out) : Json(nullptr);
  } catch (const MapTemplateError& error) {
    throw SceneError(vocabulary_.file(), vocabularyPlace, error.what());
  }
}

// Keeps map order, which decides the order of siblings and which object counts as first. The
// pointers lead into placed_.
std::vector<const TiledMapImporter::Placed*> TiledMapImporter::objectsOf(const std::string& className) const {
  std::vector<const Placed*> out;
  for (const Placed& placed : placed_) {
    if (placed.rule->name == className) out.push_back(&placed);
  }
  return out;
}

void TiledMapImporter::record(const std::string& place, const std::string& origin) { out_.origins[place] = origin; }

ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot) {
  return importTiledMap(file, assetsRoot, MapVocabulary::read(assetsRoot));
}

ImportedMap importTiledMap(const std::filesystem::path& file, const std::filesystem::path& assetsRoot,
                           const MapVocabulary& vocabulary) {
  // The map is a local that outlives the importer, whose placed objects point to map data.
  const TiledMap map = TiledMap::read(file, assetsRoot);
  return TiledMapImporter(map, vocabulary).run();
}

// The comparison is exact, so "level.TMJ" does not count as a map.
bool isTiledMapFile(const std::filesystem::path& file) { return file.extension() == ".tmj"; }

}  // namespace furtif
