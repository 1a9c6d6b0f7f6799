/*
 * Builds the contents of a World from scene JSON and reads the list of scenes. Scenes and imported
 * maps both end in loadSceneDocument, which expands prefab instances and hands the result to one
 * SceneReader. The reader creates the whole object tree first and queues component fields, then
 * sets the queued fields, checks the components and configures services. Paths are tracked in the
 * expanded document and translated through the source map only when an error or a component's
 * place is reported.
 */
#include "engine/scene/SceneLoader.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/scene/ReferenceResolver.h"
#include "engine/scene/TiledMapImporter.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

// Passes itself to readField and to each field's read, so that a reference inside a value comes
// back to the resolve methods here. One reader serves one load, because its lists are never
// cleared. It keeps references to the world and the source map and pointers into the document, so
// all three must outlive the load.
class SceneReader final : public FieldReader {
 public:
  SceneReader(World& world, const SourceMap& origins) : world_(world), origins_(origins), references_(world) {}

  // Gives a full result only after load() has run. A component brought in by a prefab gets the
  // prefab file and the path there, not the path of the instance.
  ScenePlaces places() const {
    ScenePlaces places;
    for (const Loaded& loaded : loaded_) places.emplace(loaded.component, origins_.locate(loaded.path));
    return places;
  }

  void load(const Json& root) {
    expect(root.is_object(), "", std::string("expected an object at the top, found ") + jsonKindOf(root));
    for (const auto& [key, value] : root.items()) {
      if (key != "settings" && key != "materials" && key != "objects" && key != "templates") {
        fail(key, "unknown key " + quoteText(key) + " (expected settings, materials, objects, templates)");
      }
    }
    // Materials and objects must both exist before the pending fields are set, because fields name
    // them. Unknown top-level keys have been refused by now, before anything was added to the
    // world.
    if (auto it = root.find("materials"); it != root.end()) readMaterials(*it);
    if (auto it = root.find("templates"); it != root.end()) createList(*it, "templates", true);
    if (auto it = root.find("objects"); it != root.end()) createList(*it, "objects", false);
    for (const Pending& pending : pendingFields_) setFields(pending);
    // Runs after all fields of all components are set, so a check sees final values. Components
    // written without "fields" are in loaded_ too and are checked with their defaults.
    for (const Loaded& loaded : loaded_) checkComponent(loaded);
    if (auto it = root.find("settings"); it != root.end()) readSettings(*it);
  }

  // The resolvers report faults as FieldError without a place; readValue around the field read
  // adds it.
  GameObject* resolveObject(const Json& value) override { return references_.object(value, scope()); }

  Component* resolveComponent(const Json& value, const ComponentMatcher& matcher) override {
    return references_.component(value, matcher, scope());
  }

  // Each lookup of a name returns the same Material object, so users of one material share it.
  // Null is accepted and means no material.
  std::shared_ptr<Material> resolveMaterial(const Json& value) override {
    if (value.is_null()) return nullptr;
    if (!value.is_string()) throw FieldError(std::string("expected a material name, found ") + jsonKindOf(value));
    auto it = materials_.find(value.get<std::string>());
    if (it == materials_.end()) {
      throw FieldError("dangling reference: no material " + quoteText(value.get<std::string>()) + " in \"materials\"");
    }
    return it->second;
  }

 private:
  struct Loaded {
    const Component* component;
    std::string path;
  };
  // Work left over from object creation. `fields` points into the document given to load() and is
  // not a copy.
  struct Pending {
    Component* component;
    const Json* fields;
    std::string path;
    bool inTemplate;
  };

  ReferenceResolver::Scope scope() const {
    return inTemplate_ ? ReferenceResolver::Scope::Template : ReferenceResolver::Scope::Scene;
  }

  // `where` is a path in the expanded document; the message names where it was written.
  [[noreturn]] void fail(const std::string& where, const std::string& fault) const {
    const ScenePlace place = origins_.locate(where);
    throw SceneError(place.file, place.where, fault);
  }
  // Callers build the fault text whether or not the condition holds, so its expression must be
  // valid in both cases. Where the text depends on a lookup having succeeded or failed, use an if
  // with fail() instead.
  void expect(bool condition, const std::string& where, const std::string& fault) const {
    if (!condition) fail(where, fault);
  }

  void readMaterials(const Json& materials) {
    expect(materials.is_object(), "materials", "expected an object of materials by name");
    for (const auto& [name, def] : materials.items()) {
      const std::string where = "materials." + name;
      expect(def.is_object(), where, std::string("expected an object, found ") + jsonKindOf(def));
      Color color(1.0f);
      // Stays empty unless the key is written, so that "_TopColor" is set only on materials that
      // ask for it.
      std::optional<Color> topColor;
      for (const auto& [key, value] : def.items()) {
        if (key != "color" && key != "topColor") {
          fail(where + "." + key, "unknown key " + quoteText(key) + " (expected color, topColor)");
        }
        // Read into a temporary first. The conditional below evaluates only the branch it picks,
        // so topColor is emplaced for "topColor" alone and a lone "color" leaves it empty.
        Color read(1.0f);
        readValue(where + "." + key, [&, &value = value] { readField(value, read, *this); });
        (key == "color" ? color : topColor.emplace()) = read;
      }
      auto material = std::make_shared<Material>(name, color);
      if (topColor) material->setColor("_TopColor", *topColor);
      materials_[name] = std::move(material);
    }
  }

  void readSettings(const Json& settings) {
    expect(settings.is_object(), "settings", "expected an object of sections by service");
    for (const auto& [key, section] : settings.items()) {
      // Services with an empty settings key are passed over. The search does not stop at a match,
      // so if two services had the same key, the later one would get the section.
      WorldService* owner = nullptr;
      for (const auto& service : world_.services()) {
        if (!service->settingsKey().empty() && service->settingsKey() == key) owner = service.get();
      }
      if (!owner) fail("settings." + key, "unknown settings section " + quoteText(key));
      readValue("settings." + key, [&, &section = section] { owner->configure(section); });
    }
  }

  template <class F>
  void readValue(const std::string& where, F&& read) {
    // Gives faults raised while reading a value their place in the file. Other exceptions,
    // including a SceneError that already has a place, pass through unchanged.
    try {
      read();
    } catch (const FieldError& e) {
      fail(where, e.what());
    } catch (const Json::exception&) {
      // A reader that took a value without checking its kind first; the library's text says
      // nothing a level designer can use.
      fail(where, "a value of the wrong kind");
    }
  }

  void createList(const Json& list, const std::string& where, bool templates) {
    expect(list.is_array(), where, std::string("expected an array of objects, found ") + jsonKindOf(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The index becomes part of the path, as in "objects[3]", which is the form the source map
      // looks up. A null parent makes the object a root.
      createObject(list[i], where + "[" + std::to_string(i) + "]", nullptr, templates);
    }
  }

  // Works depth first: an object gets its header and components before its children are created,
  // and each child receives its parent's transform. Called again for each child with a longer
  // path, such as "objects[0].children[1]".
  void createObject(const Json& def, const std::string& where, Transform* parent, bool asTemplate) {
    expect(def.is_object(), where, std::string("expected an object, found ") + jsonKindOf(def));
    static const char* known[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children"};
    for (const auto& [key, value] : def.items()) {
      if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
        fail(where + "." + key, "unknown key " + quoteText(key));
      }
    }
    auto name = def.find("name");
    expect(name != def.end() && name->is_string(), where, "every object needs a \"name\" string");
    // Only the root of a template goes through createTemplate; its descendants are ordinary
    // children attached to it. For templates[0] with one child, the root is a template and the
    // child comes from createObject, while asTemplate still travels down so that the child's
    // fields resolve in template scope.
    GameObject& object = asTemplate && !parent ? world_.createTemplate(name->get<std::string>())
                                               : world_.createObject(name->get<std::string>(), parent);
    readObjectHeader(def, where, object);
    if (auto it = def.find("components"); it != def.end()) {
      expect(it->is_array(), where + ".components", "expected an array of components");
      for (std::size_t i = 0; i < it->size(); ++i) {
        addComponent(object, (*it)[i], where + ".components[" + std::to_string(i) + "]", asTemplate);
      }
    }
    if (auto it = def.find("children"); it != def.end()) {
      expect(it->is_array(), where + ".children", "expected an array of objects");
      for (std::size_t i = 0; i < it->size(); ++i) {
        createObject((*it)[i], where + ".children[" + std::to_string(i) + "]", &object.transform(), asTemplate);
      }
    }
  }

  // Header values are plain and name no other object, so they are applied at once instead of being
  // queued. A key that is absent leaves the object's own default in place.
  void readObjectHeader(const Json& def, const std::string& where, GameObject& object) {
    if (auto it = def.find("tag"); it != def.end()) {
      std::string tag;
      readValue(where + ".tag", [&] { readField(*it, tag, *this); });
      object.setTag(tag);
    }
    if (auto it = def.find("layer"); it != def.end()) {
      int layer = 0;
      // The range check sits inside the lambda so that its FieldError gets the ".layer" path: 31
      // is accepted, 32 is refused.
      readValue(where + ".layer", [&] {
        readField(*it, layer, *this);
        if (layer < 0 || layer > 31) throw FieldError("layer must be in 0..31");
      });
      object.setLayer(layer);
    }
    // Shared by the three vectors below. A failed read leaves by exception before its setter runs,
    // so a value from one key is not applied to another.
    Vector3 v{0.0f};
    if (auto it = def.find("position"); it != def.end()) {
      readValue(where + ".position", [&] { readField(*it, v, *this); });
      object.transform().setLocalPosition(v);
    }
    if (auto it = def.find("rotation"); it != def.end()) {
      readValue(where + ".rotation", [&] { readField(*it, v, *this); });
      object.transform().setLocalEulerAngles(v);
    }
    if (auto it = def.find("scale"); it != def.end()) {
      readValue(where + ".scale", [&] { readField(*it, v, *this); });
      object.transform().setLocalScale(v);
    }
    if (auto it = def.find("active"); it != def.end()) {
      bool active = true;
      readValue(where + ".active", [&] { readField(*it, active, *this); });
      object.setActive(active);
    }
  }

  void addComponent(GameObject& object, const Json& def, const std::string& where, bool inTemplate) {
    expect(def.is_object(), where, std::string("expected an object, found ") + jsonKindOf(def));
    for (const auto& [key, value] : def.items()) {
      if (key != "type" && key != "enabled" && key != "fields") {
        fail(where + "." + key, "unknown key " + quoteText(key) + " (expected type, enabled, fields)");
      }
    }
    auto typeName = def.find("type");
    expect(typeName != def.end() && typeName->is_string(), where, "every component needs a \"type\" string");
    // The "type" text must match a registered type.
    const TypeInfo* type = TypeRegistry::instance().find(typeName->get<std::string>());
    if (!type) fail(where + ".type", "unknown component " + quoteText(typeName->get<std::string>()));
    // The component is created now, although its fields wait, so that references from other
    // objects can find it by type. Its address is kept in loaded_, possibly in pendingFields_, and
    // later as a key of the returned places, so it must not be removed during the load.
    Component& component = object.addComponent(*type);
    loaded_.push_back({&component, where});
    if (auto it = def.find("enabled"); it != def.end()) {
      bool enabled = true;
      readValue(where + ".enabled", [&] { readField(*it, enabled, *this); });
      component.setEnabled(enabled);
    }
    if (auto it = def.find("fields"); it != def.end()) {
      expect(it->is_object(), where + ".fields", "expected an object of field values");
      pendingFields_.push_back({&component, &*it, where + ".fields", inTemplate});
    }
  }

  // After every object exists, so references may point forwards.
  void setFields(const Pending& pending) {
    const TypeInfo& type = pending.component->type();
    // Must be set before any field is read, because scope() consults it when a reference calls
    // back into this reader.
    inTemplate_ = pending.inTemplate;
    for (const auto& [name, value] : pending.fields->items()) {
      const std::string where = pending.path + "." + name;
      const FieldInfo* field = type.findField(name);
      if (!field) fail(where, "unknown field " + quoteText(name) + " on " + type.name());
      // Refused before the read, so a file cannot overwrite a component's working state.
      if (field->readOnly) fail(where, "field '" + name + "' on " + type.name() + " is working state, not settable");
      readValue(where, [&, &value = value] { field->read(*pending.component, value, *this); });
    }
  }

  void checkComponent(const Loaded& loaded) const {
    // An empty text means no fault. The fault is named at the component, not at one field, since
    // it may concern several together.
    const std::string fault = loaded.component->type().faultOf(*loaded.component);
    if (!fault.empty()) fail(loaded.path, fault);
  }

  World& world_;
  const SourceMap& origins_;
  ReferenceResolver references_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  std::vector<Pending> pendingFields_;
  std::vector<Loaded> loaded_;
  // Whether the fields being set belong to a template; meaningful only while setFields runs.
  bool inTemplate_ = false;
};

// A map becomes a scene document first; what the loader then refuses in the map's own document
// is named at the map's place it was made from.
ScenePlaces loadMapInto(World& world, const std::filesystem::path& file) {
  const ImportedMap imported = importTiledMap(file, world.assetsFolderFor(file));
  ScenePlaces places;
  try {
    places = loadSceneDocument(world, imported.scene, file);
  } catch (const SceneError& e) {
    // A fault in another file, such as a prefab, already has the right place. Only paths in the
    // document made from the map need translating.
    if (e.file() != file) throw;
    // Uses fault() and not what(), because the constructor adds the file and place again and
    // what() already contains them.
    throw SceneError(file, imported.mapPlaceOf(e.where()), e.fault());
  }
  for (auto& [component, place] : places) {
    // Places in prefab files stay as they are, for the same reason as above.
    if (place.file == file) place.where = imported.mapPlaceOf(place.where);
  }
  return places;
}

}  // namespace

ScenePlaces loadSceneInto(World& world, const std::filesystem::path& file) {
  if (isTiledMapFile(file)) return loadMapInto(world, file);
  return loadSceneDocument(world, readJsonFile(file), file);
}

ScenePlaces loadSceneDocument(World& world, Json document, const std::filesystem::path& file) {
  // Must stay alive until places() returns, since the reader refers to both its document and its
  // origins. The places returned are copies and do not depend on it.
  const ExpandedScene scene = expandPrefabs(std::move(document), file, world.assetsFolderFor(file));
  SceneReader reader(world, scene.origins);
  reader.load(scene.document);
  return reader.places();
}

// Keeps the order of the file, and an empty "scenes" array gives an empty list. The scene files
// themselves are not opened here.
std::vector<SceneEntry> loadBuildList(const std::filesystem::path& file) {
  const Json root = readJsonFile(file);
  auto fail = [&](const std::string& where, const std::string& fault) { throw SceneError(file, where, fault); };
  // contains() comes before the subscript because reading a missing key of a const JSON object is
  // not allowed.
  if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array()) {
    fail("", R"(expected {"scenes": [{"name": ..., "file": ...}, ...]})");
  }
  std::vector<SceneEntry> entries;
  const Json& scenes = root["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string where = "scenes[" + std::to_string(i) + "]";
    const Json& entry = scenes[i];
    if (!entry.is_object()) fail(where, "expected an object");
    for (const auto& [key, value] : entry.items()) {
      if (key != "name" && key != "file") fail(where + "." + key, "unknown key " + quoteText(key));
    }
    if (!entry.contains("name") || !entry["name"].is_string()) fail(where, "needs a \"name\" string");
    if (!entry.contains("file") || !entry["file"].is_string()) fail(where, "needs a \"file\" string");
    // An entry "scenes/Menu.json" in "builds/list.json" becomes "builds/scenes/Menu.json". An
    // absolute path replaces the folder, as std::filesystem joins paths.
    entries.push_back({entry["name"].get<std::string>(), file.parent_path() / entry["file"].get<std::string>()});
  }
  return entries;
}

}  // namespace furtif
