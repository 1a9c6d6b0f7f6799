/*
 * Loads the vocabulary JSON into typed rules and refuses a document whose parts do not fit
 * together. MapVocabulary::read drives it: palette texts are replaced in the raw document first,
 * then enums, map properties, classes, tiles and the scene layout are read from the result. The
 * order matters, because properties keep pointers to enums and the layout is checked against the
 * classes. Faults go through fail, which throws a SceneError with the vocabulary file and the JSON
 * path, so a vocabulary is returned whole or not at all.
 */
#include "engine/scene/MapVocabulary.h"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/scene/TiledJson.h"
#include "platform/Quote.h"

namespace furtif {

namespace {

// readProperty looks here before it looks at the enums, so an enum that shares one of these names
// can't be reached as a property type.
const char* const kBuiltInTypes[] = {"string", "int", "float", "bool", "color", "object", "scene"};

struct ShapeName {
  const char* name;
  MapShape shape;
};
const ShapeName kShapes[] = {{"point", MapShape::Point},       {"rectangle", MapShape::Rectangle},
                             {"ellipse", MapShape::Ellipse},   {"polyline", MapShape::Polyline},
                             {"polygon", MapShape::Polygon},   {"tile", MapShape::Tile},
                             {"text", MapShape::Text}};

// Palette colours are single precision, as the materials that take them.
Json singlePrecision(const Json& value) {
  // Going through float and back gives the double nearest to what a float field will hold.
  // Integers fall through to the last return and stay integers.
  if (value.is_number_float()) return static_cast<double>(value.get<float>());
  if (value.is_array() || value.is_object()) {
    Json out = value;
    // Iterating a JSON object this way visits its values, so the same loop serves arrays and
    // objects and keys are left as they are.
    for (auto& item : out) item = singlePrecision(item);
    return out;
  }
  return value;
}

}  // namespace

// A misspelt key would be silently ignored: refuse any key the format does not have.
void MapVocabulary::onlyKeys(const Json& object, const std::string& where, std::initializer_list<const char*> keys) const {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) != keys.end()) continue;
    std::string expected;
    // The separator is added only when something is already in the list, so the message reads
    // "floor, walls" with no leading comma.
    for (const char* k : keys) expected += (expected.empty() ? "" : ", ") + std::string(k);
    fail(TiledJson::member(where, key), "unknown key " + quoteText(key) + " (expected " + expected + ")");
  }
}

// Compares in order and returns the first match, so if two choices share a value the later one's
// index is never returned. Reading "value" without a check relies on readEnums, which puts it into
// choices made from an object and checks it in choices from a list.
int MapEnum::indexOf(std::string_view value) const {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i]["value"] == value) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> MapEnum::names() const {
  std::vector<std::string> out;
  for (const Json& value : values) out.push_back(value["value"].get<std::string>());
  return out;
}

// Returns a pointer into properties, valid as long as that vector is not changed. readClass also
// calls it on a rule still being built, after the properties have been filled in.
const PropertyRule* ClassRule::property(std::string_view name) const {
  for (const PropertyRule& rule : properties) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// resolvePalette climbs two levels from this path to get back to the assets root, so moving the
// vocabulary deeper or higher changes where the palette is looked for.
std::filesystem::path MapVocabulary::fileIn(const std::filesystem::path& assetsRoot) {
  return assetsRoot / "levels" / "vocabulary.json";
}

// The steps depend on each other: resolvePalette edits root before anything is copied out of it,
// readEnums must finish before the first readProperties, and readClasses must come before
// checkLayoutClasses.
MapVocabulary MapVocabulary::read(const std::filesystem::path& assetsRoot) {
  MapVocabulary vocabulary(fileIn(assetsRoot));
  Json root = readJsonFile(vocabulary.file_);
  // Checked before onlyKeys, which goes through the root as an object with named members.
  if (!root.is_object()) vocabulary.fail("", "expected an object, found " + std::string(jsonKindOf(root)));
  vocabulary.onlyKeys(root, "", {"about", "palette", "enums", "map", "tiles", "classes", "scene"});
  vocabulary.resolvePalette(root);
  vocabulary.readEnums(root);
  const TiledJson json(vocabulary.file_);
  // The map section is optional and leaves mapProperties_ empty when absent, but once it is there
  // it must hold "properties".
  if (const Json* map = json.find(root, "map")) {
    vocabulary.onlyKeys(json.requireObject(*map, "map"), "map", {"properties"});
    const Json& properties = json.require(*map, "properties", "map");
    vocabulary.mapProperties_ = vocabulary.readProperties(properties, "map.properties");
  }
  vocabulary.readClasses(root);
  vocabulary.readTiles(root);
  const Json& scene = json.requireObject(json.require(root, "scene", ""), "scene");
  vocabulary.onlyKeys(scene, "scene", {"about", "templates", "objects"});
  if (const Json* templates = json.find(scene, "templates")) {
    if (!templates->is_array()) vocabulary.fail("scene.templates", "expected an array");
    vocabulary.sceneTemplates_ = *templates;
  }
  vocabulary.layout_ = vocabulary.readLayout(json.array(scene, "objects", "scene"), "scene.objects");
  vocabulary.checkLayoutClasses(vocabulary.layout_);
  return vocabulary;
}

// Declared noreturn, and callers count on it: after a failed check they go straight on to
// dereference the iterator or pointer they have just tested.
void MapVocabulary::fail(const std::string& where, const std::string& fault) const {
  throw SceneError(file_, where, fault);
}

// "palette:themes.yard" anywhere in the file stands for that entry of the palette file.
void MapVocabulary::resolvePalette(Json& root) {
  const TiledJson json(file_);
  const Json* name = json.find(root, "palette");
  // Without a palette name nothing is replaced, and texts that begin with "palette:" stay ordinary
  // strings.
  if (!name) return;
  if (!name->is_string()) fail("palette", "expected the palette file's name");
  // The name is relative to the assets root: from assets/levels/vocabulary.json the two parent
  // steps give assets, and the name is joined to that.
  const std::filesystem::path paletteFile = file_.parent_path().parent_path() / name->get<std::string>();
  const Json palette = singlePrecision(readJsonFile(paletteFile));
  const std::function<void(Json&, const std::string&)> resolve = [&](Json& value, const std::string& where) {
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      if (text.rfind("palette:", 0) != 0) return;
      const Json* found = &palette;
      std::string path = text.substr(8);
      // Walks one key per dot. For "themes.yard" the first turn takes "themes" (start 0, dot 6)
      // and the second "yard" (start 7, dot 11), then start is 12 and the loop ends. The test is
      // <= so that an empty path or a trailing dot still looks up an empty key, instead of quietly
      // giving the level above.
      for (std::size_t start = 0; start <= path.size();) {
        const std::size_t dot = std::min(path.find('.', start), path.size());
        const std::string key = path.substr(start, dot - start);
        if (!found->is_object() || !found->contains(key)) {
          fail(where, quoteText(text) + ": the palette " + quoteText(paletteFile.string()) + " has no " + quoteText(key));
        }
        found = &(*found)[key];
        start = dot + 1;
      }
      // Overwrites the string that text refers to, so text must not be used after this. The copied
      // entry is not walked again, so a "palette:" text inside the palette file itself is not
      // followed.
      value = *found;
    } else if (value.is_array()) {
      for (std::size_t i = 0; i < value.size(); ++i) resolve(value[i], TiledJson::item(where, i));
    } else if (value.is_object()) {
      for (auto& [key, item] : value.items()) resolve(item, TiledJson::member(where, key));
    }
  };
  resolve(root, "");
}

// An enum is a list of choices ({"value": ..., attributes...}), or an object of them by value.
void MapVocabulary::readEnums(const Json& root) {
  const TiledJson json(file_);
  const Json* enums = json.find(root, "enums");
  if (!enums) return;
  json.requireObject(*enums, "enums");
  for (const auto& [name, list] : enums->items()) {
    const std::string where = TiledJson::member("enums", name);
    MapEnum out{name, {}};
    if (list.is_object()) {
      for (const auto& [value, attributes] : list.items()) {
        // Attributes that are not an object add nothing, and the choice then holds just its value.
        Json choice = attributes.is_object() ? attributes : Json::object();
        // Set after the attributes are copied, so the key wins over an attribute that is itself
        // called "value".
        choice["value"] = value;
        out.values.push_back(std::move(choice));
      }
    } else if (list.is_array()) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& choice = json.requireObject(list[i], TiledJson::item(where, i));
        // The returned text is not needed. The call is there to check "value", which indexOf and
        // names later read without checking.
        json.text(choice, "value", TiledJson::item(where, i));
        out.values.push_back(choice);
      }
    } else {
      fail(where, "expected a list of choices or an object of them");
    }
    if (out.values.empty()) fail(where, "an enum needs at least one choice");
    enums_.push_back(std::move(out));
  }
}

std::vector<PropertyRule> MapVocabulary::readProperties(const Json& list, const std::string& where) const {
  if (!list.is_object()) fail(where, "expected an object of properties by name");
  std::vector<PropertyRule> out;
  for (const auto& [name, rule] : list.items()) out.push_back(readProperty(name, rule, TiledJson::member(where, name)));
  // A second pass, because requiredWhen may name a property that comes later in the list.
  for (const PropertyRule& rule : out) {
    for (const auto& condition : rule.requiredWhen) {
      const std::string& other = condition.first;
      const auto it = std::find_if(out.begin(), out.end(), [&](const PropertyRule& r) { return r.name == other; });
      if (it == out.end()) fail(TiledJson::member(where, rule.name), "requiredWhen names no property " + quoteText(other));
    }
  }
  return out;
}

PropertyRule MapVocabulary::readProperty(const std::string& name, const Json& rule, const std::string& where) const {
  const TiledJson json(file_);
  json.requireObject(rule, where);
  onlyKeys(rule, where, {"type", "default", "required", "requiredWhen", "above", "atMost", "class", "setting", "about"});
  PropertyRule out;
  out.name = name;
  out.type = json.text(rule, "type", where);
  const bool builtIn = std::find(std::begin(kBuiltInTypes), std::end(kBuiltInTypes), out.type) != std::end(kBuiltInTypes);
  if (!builtIn) {
    const auto it = std::find_if(enums_.begin(), enums_.end(), [&](const MapEnum& e) { return e.name == out.type; });
    if (it == enums_.end()) fail(TiledJson::member(where, "type"), "unknown type " + quoteText(out.type));
    // Points into enums_, so no enum may be added once properties are being read, as growing the
    // vector would move its elements. Moving the whole vocabulary is fine, since a moved vector
    // keeps its elements where they are.
    out.choices = &*it;
  }
  if (const Json* fallback = json.find(rule, "default")) out.fallback = *fallback;
  out.required = json.flag(rule, "required", where, false);
  if (const Json* when = json.find(rule, "requiredWhen")) {
    for (const auto& [other, value] : json.requireObject(*when, TiledJson::member(where, "requiredWhen")).items()) {
      if (!value.is_string()) fail(TiledJson::member(where, "requiredWhen"), "expected the value that makes it required");
      out.requiredWhen.emplace_back(other, value.get<std::string>());
    }
  }
  // The optional is filled only when the key is present, so a limit of 0 differs from no limit.
  // The 0 passed as the default is not what marks a missing limit.
  if (json.find(rule, "above")) out.above = json.number(rule, "above", where, 0);
  if (json.find(rule, "atMost")) out.atMost = json.number(rule, "atMost", where, 0);
  if (out.type == "object") out.objectClass = json.optionalText(rule, "class", where).value_or("");
  out.setting = json.optionalText(rule, "setting", where).value_or("");
  out.about = json.optionalText(rule, "about", where).value_or("");
  return out;
}

void MapVocabulary::readClasses(const Json& root) {
  const TiledJson json(file_);
  const Json& classes = json.requireObject(json.require(root, "classes", ""), "classes");
  for (const auto& [name, rule] : classes.items()) classes_.push_back(readClass(name, rule, TiledJson::member("classes", name)));
  // Runs after all classes are in, so an object property may name a class that is listed later, or
  // its own class. An empty objectClass means no class was asked for and is skipped.
  for (const ClassRule& rule : classes_) {
    for (const PropertyRule& property : rule.properties) {
      if (!property.objectClass.empty() && !classNamed(property.objectClass)) {
        fail(TiledJson::member(TiledJson::member(rule.where, "properties"), property.name),
             "names no class " + quoteText(property.objectClass));
      }
    }
  }
}

ClassRule MapVocabulary::readClass(const std::string& name, const Json& rule, const std::string& where) const {
  const TiledJson json(file_);
  json.requireObject(rule, where);
  onlyKeys(rule, where, {"about", "editorColor", "shape", "count", "named", "solid", "properties", "values", "materials",
                         "object", "templates", "points"});
  ClassRule out;
  out.name = name;
  out.where = where;
  out.about = json.optionalText(rule, "about", where).value_or("");
  const Json& shapes = json.array(rule, "shape", where);
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    // Compares the JSON value itself with the name, so an entry that is not a string matches no
    // shape and gets the same fault as an unknown one.
    const auto it = std::find_if(std::begin(kShapes), std::end(kShapes), [&](const ShapeName& s) { return shapes[i] == s.name; });
    if (it == std::end(kShapes)) fail(TiledJson::item(TiledJson::member(where, "shape"), i), "unknown shape " + quoteJson(shapes[i]));
    out.shapes.push_back(it->shape);
  }
  const std::string count = json.optionalText(rule, "count", where).value_or("many");
  if (count == "one") out.count = ObjectCount::One;
  else if (count == "at most one") out.count = ObjectCount::AtMostOne;
  else if (count != "many") fail(TiledJson::member(where, "count"), "expected \"one\", \"at most one\" or \"many\"");
  out.named = json.flag(rule, "named", where, false);
  out.solid = json.flag(rule, "solid", where, false);
  if (const Json* properties = json.find(rule, "properties")) {
    out.properties = readProperties(*properties, TiledJson::member(where, "properties"));
  }
  if (const Json* values = json.find(rule, "values")) out.values = json.requireObject(*values, TiledJson::member(where, "values"));
  if (const Json* materials = json.find(rule, "materials")) out.materials = *materials;
  out.object = json.requireObject(json.require(rule, "object", where), TiledJson::member(where, "object"));
  if (const Json* templates = json.find(rule, "templates")) {
    const std::string at = TiledJson::member(where, "templates");
    onlyKeys(json.requireObject(*templates, at), at, {"by", "template"});
    out.templatesBy = json.text(*templates, "by", at);
    // Looks in the rule being built, so the properties must already be read at this point. Only
    // enum properties have choices, which is how a plain string or number property is refused
    // here.
    const PropertyRule* by = out.property(out.templatesBy);
    if (!by || !by->choices) fail(TiledJson::member(at, "by"), "expected one of the class's enum properties");
    out.templatePattern = json.require(*templates, "template", at);
  }
  // Without "points" the minimum stays 0 and pointObject stays null.
  if (const Json* points = json.find(rule, "points")) {
    const std::string at = TiledJson::member(where, "points");
    onlyKeys(json.requireObject(*points, at), at, {"min", "object"});
    out.minPoints = static_cast<std::size_t>(json.integer(*points, "min", at, 0, 1'000'000));
    out.pointObject = json.requireObject(json.require(*points, "object", at), TiledJson::member(at, "object"));
  }
  return out;
}

// Returns a pointer into classes_, so it is to be kept only once readClasses has added the last
// class. Within this file it is called after that.
const ClassRule* MapVocabulary::classNamed(std::string_view name) const {
  for (const ClassRule& rule : classes_) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

TileDressing MapVocabulary::readDressing(const Json& rule, const std::string& where) const {
  const TiledJson json(file_);
  json.requireObject(rule, where);
  // The path decides which keys are allowed, as walls alone also hold "tag" and "top". The text
  // must match the one readTiles passes, or those two keys would be refused as unknown.
  if (where == "tiles.walls") onlyKeys(rule, where, {"material", "thickness", "override", "fallback", "tag", "top"});
  else onlyKeys(rule, where, {"material", "thickness", "override", "fallback"});
  TileDressing out;
  out.material = json.text(rule, "material", where);
  out.thickness = static_cast<float>(json.number(rule, "thickness", where, 0.0));
  if (const Json* override = json.find(rule, "override")) out.override = *override;
  // Required, unlike "override", which stays null when it is not given.
  out.fallback = json.require(rule, "fallback", where);
  return out;
}

void MapVocabulary::readTiles(const Json& root) {
  const TiledJson json(file_);
  const Json& tiles = json.requireObject(json.require(root, "tiles", ""), "tiles");
  onlyKeys(tiles, "tiles", {"about", "floor", "walls"});
  tiles_.floor = readDressing(json.require(tiles, "floor", "tiles"), "tiles.floor");
  const Json& walls = json.requireObject(json.require(tiles, "walls", "tiles"), "tiles.walls");
  tiles_.walls = readDressing(walls, "tiles.walls");
  // The tops are nested inside walls but are a full dressing of their own, with material,
  // thickness and fallback read separately from those of the walls.
  tiles_.wallTops = readDressing(json.require(walls, "top", "tiles.walls"), "tiles.walls.top");
  tiles_.wallTag = json.optionalText(walls, "tag", "tiles.walls").value_or("");
}

// Calls readEntry for each item, which calls back here for "children", so groups nest to any depth
// and the path grows with them.
std::vector<LayoutEntry> MapVocabulary::readLayout(const Json& list, const std::string& where) const {
  if (!list.is_array()) fail(where, "expected an array of scene entries");
  std::vector<LayoutEntry> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(readEntry(list[i], TiledJson::item(where, i)));
  return out;
}

LayoutEntry MapVocabulary::readEntry(const Json& entry, const std::string& where) const {
  const TiledJson json(file_);
  json.requireObject(entry, where);
  onlyKeys(entry, where, {"about", "group", "active", "object", "property", "classes", "otherwise", "omitWhenEmpty", "tiles",
                          "children"});
  LayoutEntry out;
  out.where = where;
  out.group = json.optionalText(entry, "group", where).value_or("");
  out.active = json.flag(entry, "active", where, true);
  if (const Json* object = json.find(entry, "object")) out.object = json.requireObject(*object, TiledJson::member(where, "object"));
  out.property = json.optionalText(entry, "property", where).value_or("");
  if (json.find(entry, "classes")) {
    const Json& list = json.array(entry, "classes", where);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_string()) fail(TiledJson::item(TiledJson::member(where, "classes"), i), "expected a class name");
      out.classes.push_back(list[i].get<std::string>());
    }
  }
  out.otherwise = json.optionalText(entry, "otherwise", where).value_or("");
  out.omitWhenEmpty = json.flag(entry, "omitWhenEmpty", where, false);
  out.tiles = json.optionalText(entry, "tiles", where).value_or("");
  if (!out.tiles.empty() && out.tiles != "floor" && out.tiles != "walls") {
    fail(TiledJson::member(where, "tiles"), "expected \"floor\" or \"walls\"");
  }
  if (const Json* children = json.find(entry, "children")) out.children = readLayout(*children, TiledJson::member(where, "children"));
  // Adds up how many kinds are present. An entry with both "object" and "children" gives 2 and is
  // refused, and so is one whose only content is an empty "children" array, which gives 0.
  const int kinds = !out.object.is_null() + !out.classes.empty() + !out.tiles.empty() + !out.children.empty();
  if (kinds != 1) fail(where, "an entry holds one of \"object\", \"classes\", \"tiles\" or \"children\"");
  // Fixed objects and classes may stand without a group.
  if (out.group.empty() && (!out.tiles.empty() || !out.children.empty())) fail(where, "tiles and children need a \"group\"");
  if (!out.property.empty() && out.object.is_null()) fail(where, "a \"property\" entry needs the \"object\" it brings");
  return out;
}

// Every class is placed exactly once, so no map object is lost or made twice.
void MapVocabulary::checkLayoutClasses(const std::vector<LayoutEntry>& entries) const {
  // One set serves the whole tree, so a class listed at the top and again inside a nested group
  // counts as placed twice.
  std::set<std::string> placed;
  const std::function<void(const std::vector<LayoutEntry>&)> visit = [&](const std::vector<LayoutEntry>& list) {
    for (const LayoutEntry& entry : list) {
      for (const std::string& name : entry.classes) {
        if (!classNamed(name)) fail(TiledJson::member(entry.where, "classes"), "names no class " + quoteText(name));
        if (!placed.insert(name).second) fail(TiledJson::member(entry.where, "classes"), "class " + quoteText(name) + " is placed twice");
      }
      // Only checked for existence and not added to placed, so a class named here must still be
      // listed under "classes" in some entry.
      if (!entry.otherwise.empty() && !classNamed(entry.otherwise)) {
        fail(TiledJson::member(entry.where, "otherwise"), "names no class " + quoteText(entry.otherwise));
      }
      visit(entry.children);
    }
  };
  visit(entries);
  // The opposite check, made after the full walk. A class left out has no entry to blame, so the
  // fault points at the class's own place in the file.
  for (const ClassRule& rule : classes_) {
    if (!placed.count(rule.name)) fail(rule.where, "class " + quoteText(rule.name) + " is placed nowhere in scene.objects");
  }
}

}  // namespace furtif
