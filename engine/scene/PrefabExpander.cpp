/*
 * Replaces each prefab instance in a scene document with a copy of the prefab's object, in place,
 * and records where copied values came from, so that a later error can name the file that was
 * written by hand. The scene's templates are expanded first, then its objects; templates that
 * prefabs bring along wait in a queue until both are done, and prefab materials are written last.
 * Each instance is checked, loaded, charged to a budget, rebased, overridden and only then
 * searched for further instances. The chain of enclosing prefabs follows that recursion to catch
 * cycles and limit nesting.
 */
#include "engine/scene/PrefabExpander.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/scene/SceneError.h"
#include "platform/Component.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

// ---- SourceMap -----------------------------------------------------------------------------

namespace {

// A shared prefix is not enough: "objects[1].name" is below "objects[1]", but "objects[1].names"
// is not below "objects[1].name". The prefix must be followed by the end of the path or the start
// of a new segment.
bool isBelow(const std::string& path, const std::string& prefix) {
  if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '.' || path[prefix.size()] == '[';
}

}  // namespace

// The last entry for a path wins. An extra child that is itself an instance is first recorded at
// its place in the outer instance, then, once expanded, at its prefab's object.
void SourceMap::add(const std::string& expanded, ScenePlace origin) { origins_[expanded] = std::move(origin); }

// The keys are ordered, so the paths that share the prefix follow each other from lower_bound on.
// Those that share only its characters are stepped over, not taken as the end.
void SourceMap::removeBelow(const std::string& expanded) {
  auto it = origins_.lower_bound(expanded);
  while (it != origins_.end() && it->first.compare(0, expanded.size(), expanded) == 0) {
    it = isBelow(it->first, expanded) ? origins_.erase(it) : std::next(it);
  }
}

// Finds the longest recorded ancestor and appends the rest of the path to its origin. If
// "objects[2]" is recorded as "object" in a prefab file, "objects[2].components[0]" becomes
// "object.components[0]" there. A path without a recorded ancestor is the scene's own and comes
// back unchanged.
ScenePlace SourceMap::locate(const std::string& expanded) const {
  for (std::size_t end = expanded.size(); end > 0; --end) {
    // Cuts only where a segment ends, so an entry for "tag" does not answer for "tags".
    if (end < expanded.size() && expanded[end] != '.' && expanded[end] != '[') continue;
    auto it = origins_.find(expanded.substr(0, end));
    if (it == origins_.end()) continue;
    std::string rest = expanded.substr(end);
    // With an empty place in the origin, the rest would otherwise start with a dot.
    if (it->second.where.empty() && !rest.empty() && rest[0] == '.') rest.erase(0, 1);
    return {it->second.file, it->second.where + rest};
  }
  return {sceneFile_, expanded};
}

// ---- Expansion -----------------------------------------------------------------------------

namespace {

using Chain = std::vector<std::string>;  // the prefab files an entry sits inside, outermost first

const char* const instanceKeys[] = {"prefab", "name", "tag",    "layer",   "active",
                                    "position", "rotation", "scale", "fields", "children"};
// These replace the root's values whole; "fields" and "children" have to be merged and are handled
// separately.
const char* const overridingKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale"};

bool isInstance(const Json& entry) { return entry.is_object() && entry.contains("prefab"); }

std::string indexed(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }

std::string joinPath(const std::string& parent, const std::string& segment) {
  return parent.empty() ? segment : parent + "/" + segment;
}

// A missing or non-string name reads as empty, not as a fault.
std::string nameOf(const Json& object) {
  if (!object.is_object()) return {};
  auto it = object.find("name");
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A container counts itself as well as its elements: {"a": [1, 2]} is 4.
std::size_t countValues(const Json& value) {
  std::size_t count = 1;
  if (value.is_structured()) {
    for (const Json& element : value) count += countValues(element);
  }
  return count;
}

// Records which values of a field are references, by reading the field the way a scene load
// does, into a scratch component.
class ReferenceFinder final : public FieldReader {
 public:
  GameObject* resolveObject(const Json& value) override {
    // The address identifies the value, so the JSON must stay where it is between the read and the
    // call to isReference.
    found_.push_back(&value);
    return nullptr;
  }
  Component* resolveComponent(const Json& value, const ComponentMatcher&) override {
    found_.push_back(&value);
    return nullptr;
  }
  // Not recorded, because a material reference is not a path in the object tree and must not be
  // rebased.
  std::shared_ptr<Material> resolveMaterial(const Json&) override { return nullptr; }

  // Compares addresses, not contents, so an equal string that is plain text is not taken for a
  // reference.
  bool isReference(const Json& value) const { return std::find(found_.begin(), found_.end(), &value) != found_.end(); }

 private:
  std::vector<const Json*> found_;
};

// Moves paths written from a prefab root's name ("Guard/Model") to the instance's real path.
class Rebaser {
 public:
  Rebaser(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}

  // An object of the prefab's tree, or an instance inside it (its field overrides and extra
  // children were written in the same prefab file).
  void rebaseObject(Json& object) {
    if (!object.is_object() || from_ == to_) return;
    // A nested instance has no components yet. References inside its own prefab are rebased when
    // it is expanded in turn, from that prefab's root name.
    if (isInstance(object)) {
      if (auto fields = object.find("fields"); fields != object.end() && fields->is_object()) {
        for (auto& [type, values] : fields->items()) rebaseFields(type, values);
      }
    } else if (auto components = object.find("components"); components != object.end() && components->is_array()) {
      for (Json& component : *components) rebaseComponent(component);
    }
    if (auto children = object.find("children"); children != object.end() && children->is_array()) {
      for (Json& child : *children) rebaseObject(child);
    }
  }

 private:
  void rebaseComponent(Json& component) {
    if (!component.is_object()) return;
    auto type = component.find("type");
    auto fields = component.find("fields");
    if (type != component.end() && type->is_string() && fields != component.end()) {
      rebaseFields(type->get<std::string>(), *fields);
    }
  }

  // Only a field's own reader knows which strings are object paths. It is run on a scratch
  // component with a finder that notes them, and just those strings are rewritten: a text field
  // that happens to say "Guard" stays as it is.
  void rebaseFields(const std::string& typeName, Json& fields) {
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    if (!type || !fields.is_object()) return;  // the load names the fault
    Component& scratch = scratchOf(*type);
    for (auto& [name, value] : fields.items()) {
      const FieldInfo* field = type->findField(name);
      if (!field || field->readOnly || !field->read) continue;
      ReferenceFinder finder;
      try {
        field->read(scratch, value, finder);
      } catch (const std::exception&) {
        // A value the load refuses; what was found before the fault is still rebased.
      }
      rebaseStrings(value, finder);
    }
  }

  // From "Guard" to "Camp/Guard[1]", the reference "Guard" becomes "Camp/Guard[1]" and
  // "Guard/Model" becomes "Camp/Guard[1]/Model". "Guardian" is left alone, because no slash
  // follows the prefix.
  void rebaseStrings(Json& value, const ReferenceFinder& finder) {
    if (value.is_structured()) {
      for (Json& element : value) rebaseStrings(element, finder);
    } else if (value.is_string() && finder.isReference(value)) {
      const auto& path = value.get_ref<const std::string&>();
      if (path == from_) {
        value = to_;
      } else if (path.size() > from_.size() && path.compare(0, from_.size(), from_) == 0 && path[from_.size()] == '/') {
        // `path` refers into `value`; the new string is complete before the assignment replaces
        // the old one.
        value = to_ + path.substr(from_.size());
      }
    }
  }

  // One component per type is created on first use and reused, since what the readers write into
  // it is never looked at.
  Component& scratchOf(const TypeInfo& type) {
    auto& slot = scratch_[&type];
    if (!slot) slot = type.create();
    return *slot;
  }

  std::string from_;
  std::string to_;
  std::map<const TypeInfo*, std::unique_ptr<Component>> scratch_;
};

struct Prefab {
  std::string name;            // as instances write it: "prefabs/Guard.json"
  std::filesystem::path file;  // under the assets folder
  Json content;
  // Counted once on reading, charged again for each instance.
  std::size_t objectValues = 0;
};

// Names given to the entries of one list so far, for paths to later ones ("Guard[1]").
class SiblingNames {
 public:
  // Three entries called "Guard" give "Guard", "Guard[1]" and "Guard[2]". Each call counts, so it
  // must be made once per entry and in list order.
  std::string segmentFor(const std::string& name) {
    const std::size_t earlier = seen_[name]++;
    return earlier == 0 ? name : name + "[" + std::to_string(earlier) + "]";
  }

 private:
  std::map<std::string, std::size_t> seen_;
};

// One expansion of one document. The document and the source map are held by reference and must
// outlive it; the prefab cache, the known names and the copy budget are shared by all instances of
// the run. A fault is thrown part way and leaves the document half expanded.
class Expander {
 public:
  Expander(Json& document, SourceMap& origins, std::filesystem::path sceneFile, std::filesystem::path assets)
      : document_(document), origins_(origins), sceneFile_(std::move(sceneFile)), assets_(std::move(assets)) {}

  void run() {
    if (!document_.is_object()) return;  // the load refuses it
    // Before any expansion, so that prefab materials are compared with the scene's own.
    seedMaterials();
    if (auto it = document_.find("templates"); it != document_.end()) expandList(*it, "templates", "", {});
    // After the templates are expanded: an instance without a name of its own has its prefab's
    // name only then, and duplicates are compared in expanded form.
    seedTemplates();
    if (auto it = document_.find("objects"); it != document_.end()) expandList(*it, "objects", "", {});
    mergePendingTemplates();
    writeMaterials();
  }

 private:
  struct MaterialEntry {
    Json definition;
    ScenePlace origin;
    bool fromPrefab;
  };
  struct PendingTemplate {
    Json definition;
    ScenePlace origin;  // in its prefab file
    ScenePlace by;      // the instance that brought the prefab in
    // Includes the prefab that holds the template, so a template that uses that same prefab is
    // reported as a cycle.
    Chain chain;
  };

  // Being noreturn is what lets rootComponent end without a return value.
  [[noreturn]] static void fail(const ScenePlace& place, const std::string& fault) {
    throw SceneError(place.file, place.where, fault);
  }

  // `ownCount` entries from the start sit in `chain`; any after them (an instance's extra
  // children) in `outerChain`.
  void expandList(Json& list, const std::string& where, const std::string& parentPath, const Chain& chain,
                  std::size_t ownCount = SIZE_MAX, const Chain* outerChain = nullptr) {
    if (!list.is_array()) return;
    SiblingNames names;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Extra children were written outside the prefab, so an instance of a prefab may be given
      // another instance of the same prefab as a child without that counting as a cycle.
      const Chain& entryChain = i < ownCount || !outerChain ? chain : *outerChain;
      expandEntry(list[i], indexed(where, i), parentPath, names, entryChain);
    }
  }

  void expandEntry(Json& entry, const std::string& where, const std::string& parentPath, SiblingNames& names,
                   const Chain& chain) {
    if (!isInstance(entry)) {
      // Plain objects are counted along with instances, so that siblings of either kind with equal
      // names get distinct paths.
      const std::string path = joinPath(parentPath, names.segmentFor(nameOf(entry)));
      if (entry.is_object()) {
        if (auto it = entry.find("children"); it != entry.end()) expandList(*it, where + ".children", path, chain);
      }
      return;
    }
    // Looked up first, because the entry for this path is replaced further down.
    const ScenePlace by = origins_.locate(where);
    Json instance = std::move(entry);
    checkInstanceKeys(instance, by);
    const Prefab& prefab = prefabFor(instance, by, chain);
    // Charged before the copy is made, so going over the limit stops the work early.
    charge(prefab.objectValues, by);
    // A copy, since the cached prefab serves later instances and must stay as it was read.
    Json root = prefab.content.at("object");
    const std::string rootName = nameOf(root);
    const std::string instanceName = instance.contains("name") ? nameOf(instance) : rootName;
    const std::string path = joinPath(parentPath, names.segmentFor(instanceName));
    // Runs before the overrides are merged in, so that only paths written in the prefab file
    // change; those in the instance belong to the file around it. An unnamed root cannot begin a
    // path.
    if (!rootName.empty()) Rebaser(rootName, path).rebaseObject(root);
    // One entry covers the whole copy. Overrides add longer paths, which a lookup finds first.
    origins_.add(where, {prefab.file, "object"});
    // Taken before the extra children are appended: this is the boundary that tells expandList
    // which chain a child belongs to.
    const std::size_t ownChildren = root.contains("children") && root["children"].is_array() ? root["children"].size() : 0;
    applyOverrides(root, instance, where, by, prefab);
    // Copied, so that siblings of this entry do not see its prefab in their chain.
    Chain inner = chain;
    inner.push_back(prefab.name);
    mergeMaterials(prefab, by);
    queueTemplates(prefab, by, inner);
    entry = std::move(root);
    if (auto it = entry.find("children"); it != entry.end()) {
      expandList(*it, where + ".children", path, inner, ownChildren, &chain);
    }
  }

  void checkInstanceKeys(const Json& instance, const ScenePlace& by) const {
    for (const auto& [key, value] : instance.items()) {
      if (std::find(std::begin(instanceKeys), std::end(instanceKeys), key) == std::end(instanceKeys)) {
        fail({by.file, by.where + "." + key},
             "unknown key " + quoteText(key) +
                 " in a prefab instance (expected prefab, name, tag, layer, active, position, rotation, scale, "
                 "fields, children)");
      }
    }
    // nameOf would turn a wrong type into an empty name and so into a wrong path, hence the
    // refusal here.
    if (auto it = instance.find("name"); it != instance.end() && !it->is_string()) {
      fail({by.file, by.where + ".name"}, "expected a name string");
    }
  }

  // The reference stays valid while nested expansions load more prefabs, because std::map does not
  // move its elements.
  const Prefab& prefabFor(const Json& instance, const ScenePlace& by, const Chain& chain) {
    const Json& written = instance["prefab"];
    const ScenePlace at{by.file, by.where + ".prefab"};
    if (!written.is_string()) fail(at, "expected the path of a prefab file, relative to the assets folder");
    const std::filesystem::path relative(written.get<std::string>());
    // Tested on the path as written and by whole parts: "prefabs/x/../Guard.json" is refused
    // although it would normalize to a path inside the folder, while "a..b.json" passes.
    if (relative.empty() || relative.has_root_path() ||
        std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; })) {
      fail(at, "prefab path " + quoteText(written.get<std::string>()) +
                   " must be relative to the assets folder and stay inside it (no absolute path, no '..')");
    }
    // Normalized so that "prefabs/./Guard.json" and "prefabs/Guard.json" share one cache entry and
    // are the same link in a cycle.
    const std::string name = relative.lexically_normal().generic_string();
    if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
      std::string cycle;
      for (const std::string& link : chain) cycle += link + " -> ";
      fail(by, "prefab " + quoteText(name) + " uses itself: " + cycle + name);
    }
    if (chain.size() >= prefab_limits::maxNesting) {
      fail(by, "prefab " + quoteText(name) + " is nested deeper than " + std::to_string(prefab_limits::maxNesting) +
                   " prefabs");
    }
    auto cached = prefabs_.find(name);
    if (cached == prefabs_.end()) cached = prefabs_.emplace(name, readPrefab(name, by)).first;
    return cached->second;
  }

  Prefab readPrefab(const std::string& name, const ScenePlace& by) const {
    Prefab prefab{name, assets_ / name, {}, 0};
    try {
      prefab.content = readJsonFile(prefab.file);
    } catch (const SceneError& e) {
      // Reported at the instance, with the place inside the prefab file in the text, so the
      // message leads to both.
      fail(by, "prefab " + quoteText(name) + " cannot be read: " + (e.where().empty() ? "" : e.where() + ": ") +
                   e.fault() + " (" + quoteText(prefab.file.string()) + ")");
    }
    checkPrefabShape(prefab);
    prefab.objectValues = countValues(prefab.content["object"]);
    return prefab;
  }

  // Later steps build on these checks: expandEntry takes "object" for granted, and mergeMaterials
  // and queueTemplates iterate without testing the type again.
  static void checkPrefabShape(const Prefab& prefab) {
    const Json& content = prefab.content;
    if (!content.is_object()) fail({prefab.file, ""}, R"(expected a prefab {"materials", "templates", "object"})");
    for (const auto& [key, value] : content.items()) {
      if (key != "materials" && key != "templates" && key != "object") {
        fail({prefab.file, key}, "unknown key " + quoteText(key) + " (expected materials, templates, object)");
      }
    }
    if (!content.contains("object")) fail({prefab.file, ""}, "a prefab needs its \"object\"");
    if (!content["object"].is_object()) fail({prefab.file, "object"}, "expected an object");
    // expandEntry goes on to the children of the root it has placed, not to the root itself, so an
    // instance there would stay unexpanded.
    if (content.contains("object") && isInstance(content["object"])) {
      fail({prefab.file, "object"}, "a prefab's own object cannot be an instance; put the instance in its children");
    }
    if (content.contains("materials") && !content["materials"].is_object()) {
      fail({prefab.file, "materials"}, "expected an object of materials by name");
    }
    if (content.contains("templates") && !content["templates"].is_array()) {
      fail({prefab.file, "templates"}, "expected an array of objects");
    }
  }

  // The total runs over the whole scene. Ten instances in each of three nested levels already make
  // 1000 copies of the innermost prefab, growth that the nesting limit alone does not hold back.
  void charge(std::size_t values, const ScenePlace& by) {
    copiedValues_ += values;
    if (copiedValues_ > prefab_limits::maxCopiedValues) {
      fail(by, "prefab instances copy more than " + std::to_string(prefab_limits::maxCopiedValues) +
                   " JSON values into the scene");
    }
  }

  void applyOverrides(Json& root, const Json& instance, const std::string& where, const ScenePlace& by,
                      const Prefab& prefab) {
    for (const char* key : overridingKeys) {
      if (auto it = instance.find(key); it != instance.end()) {
        root[key] = *it;
        // Lets a fault in an overriding value be reported in the instance's file, not the
        // prefab's.
        origins_.add(where + "." + key, {by.file, by.where + "." + key});
      }
    }
    if (auto it = instance.find("fields"); it != instance.end()) overrideFields(root, *it, where, by, prefab);
    if (auto it = instance.find("children"); it != instance.end()) appendChildren(root, *it, where, by);
  }

  void overrideFields(Json& root, const Json& fields, const std::string& where, const ScenePlace& by,
                      const Prefab& prefab) {
    const ScenePlace at{by.file, by.where + ".fields"};
    if (!fields.is_object()) fail(at, R"(expected {"ComponentType": {"field": value, ...}, ...})");
    for (const auto& [type, values] : fields.items()) {
      const ScenePlace typeAt{at.file, at.where + "." + type};
      if (!values.is_object()) fail(typeAt, "expected an object of field values");
      const std::size_t index = rootComponent(root, type, typeAt, prefab);
      Json& component = root["components"][index];
      if (!component.contains("fields")) component["fields"] = Json::object();
      if (!component["fields"].is_object()) continue;  // the load refuses the prefab's own value
      for (const auto& [field, value] : values.items()) {
        component["fields"][field] = value;
        // For "speed" in the second component of "objects[0]", the key is
        // "objects[0].components[1].fields.speed".
        origins_.add(indexed(where + ".components", index) + ".fields." + field, {typeAt.file, typeAt.where + "." + field});
      }
    }
  }

  // If the root has two components of one type, the first takes the overrides.
  static std::size_t rootComponent(const Json& root, const std::string& type, const ScenePlace& at,
                                   const Prefab& prefab) {
    if (auto components = root.find("components"); components != root.end() && components->is_array()) {
      for (std::size_t i = 0; i < components->size(); ++i) {
        const Json& component = (*components)[i];
        if (component.is_object() && component.contains("type") && component["type"] == type) return i;
      }
    }
    fail(at, "the root object of prefab " + quoteText(prefab.name) + " has no component " + quoteText(type));
  }

  void appendChildren(Json& root, const Json& children, const std::string& where, const ScenePlace& by) {
    const ScenePlace at{by.file, by.where + ".children"};
    if (!children.is_array()) fail(at, "expected an array of objects");
    if (!root.contains("children")) root["children"] = Json::array();
    if (!root["children"].is_array()) return;  // the load refuses the prefab's own value
    Json& list = root["children"];
    for (std::size_t i = 0; i < children.size(); ++i) {
      // The current size is the index the child is about to get, so this must come before the
      // push. With two prefab children, the instance's "children[0]" lands at "children[2]" and is
      // traced back to "children[0]".
      origins_.add(indexed(where + ".children", list.size()), {at.file, indexed(at.where, i)});
      list.push_back(children[i]);
    }
  }

  // ---- Materials and templates --------------------------------------------------------------

  void seedMaterials() {
    auto it = document_.find("materials");
    if (it == document_.end() || !it->is_object()) return;
    for (const auto& [name, definition] : it->items()) {
      materials_[name] = {definition, {sceneFile_, "materials." + name}, false};
    }
  }

  // Prefabs may repeat a material under the same name as long as the definitions are equal.
  // Different ones are refused, since a name can stand for only one.
  void mergeMaterials(const Prefab& prefab, const ScenePlace& by) {
    auto it = prefab.content.find("materials");
    if (it == prefab.content.end()) return;
    for (const auto& [name, definition] : it->items()) {
      const ScenePlace origin{prefab.file, "materials." + name};
      auto known = materials_.find(name);
      if (known == materials_.end()) {
        materials_[name] = {definition, origin, true};
        origins_.add("materials." + name, origin);
      } else if (known->second.definition != definition) {
        fail(by, "material " + quoteText(name) + " of " + describe(origin) + " differs from the one of " +
                     describe(known->second.origin));
      }
    }
  }

  void writeMaterials() {
    for (const auto& [name, material] : materials_) {
      // The scene's own materials are in the document already.
      if (!material.fromPrefab) continue;
      if (!document_.contains("materials")) document_["materials"] = Json::object();
      if (!document_["materials"].is_object()) return;  // the load refuses the scene's own value
      document_["materials"][name] = material.definition;
    }
  }

  void seedTemplates() {
    auto it = document_.find("templates");
    if (it == document_.end() || !it->is_array()) return;
    for (std::size_t i = 0; i < it->size(); ++i) {
      const std::string name = nameOf((*it)[i]);
      // Called only for its count, so that a later template of the same name gets the next number.
      templateNames_.segmentFor(name);
      // With repeated names, emplace keeps the index of the first.
      templatesByName_.emplace(name, i);
    }
  }

  // Each instance queues its prefab's templates again and pays for the copies; repeats are sorted
  // out on merging.
  void queueTemplates(const Prefab& prefab, const ScenePlace& by, const Chain& chain) {
    auto it = prefab.content.find("templates");
    if (it == prefab.content.end()) return;
    for (std::size_t i = 0; i < it->size(); ++i) {
      charge(countValues((*it)[i]), by);
      pending_.push_back({(*it)[i], {prefab.file, indexed("templates", i)}, by, chain});
    }
  }

  // After the scene's own lists, so no entry of theirs moves while it is being expanded.
  void mergePendingTemplates() {
    // Expanding a template can queue further ones. The loop ends because each of those carries a
    // longer chain, and the nesting limit caps its length.
    while (!pending_.empty()) {
      PendingTemplate next = std::move(pending_.front());
      pending_.pop_front();
      auto list = document_.find("templates");
      if (list == document_.end()) list = document_.emplace("templates", Json::array()).first;
      if (!list->is_array()) return;  // the load refuses the scene's own value
      const std::string where = indexed("templates", list->size());
      origins_.add(where, next.origin);
      // Counted on a copy, so a template dropped as a duplicate does not use up a number.
      SiblingNames names = templateNames_;
      expandEntry(next.definition, where, "", names, next.chain);
      const std::string name = nameOf(next.definition);
      // Unnamed templates have nothing to be matched by and are added each time.
      if (auto known = templatesByName_.find(name); known != templatesByName_.end() && !name.empty()) {
        checkSameTemplate(document_["templates"][known->second], next, origins_.locate(indexed("templates", known->second)));
        // The next template will take this same index, so the origins of the dropped one must not
        // linger.
        origins_.removeBelow(where);
        continue;
      }
      templateNames_ = std::move(names);
      // The size before the push is the template's own index.
      templatesByName_.emplace(name, document_["templates"].size());
      document_["templates"].push_back(std::move(next.definition));
    }
  }

  // The fault is placed at the instance that brought the template in; the two definitions are
  // named in the text.
  static void checkSameTemplate(const Json& known, const PendingTemplate& next, const ScenePlace& knownOrigin) {
    if (known == next.definition) return;
    fail(next.by, "template " + quoteText(nameOf(next.definition)) + " of " + describe(next.origin) +
                      " differs from the one of " + describe(knownOrigin));
  }

  static std::string describe(const ScenePlace& place) {
    return quoteText(place.file.string()) + " (" + place.where + ")";
  }

  Json& document_;
  SourceMap& origins_;
  std::filesystem::path sceneFile_;
  std::filesystem::path assets_;
  std::map<std::string, Prefab> prefabs_;
  std::map<std::string, MaterialEntry> materials_;
  std::map<std::string, std::size_t> templatesByName_;
  SiblingNames templateNames_;
  std::deque<PendingTemplate> pending_;
  std::size_t copiedValues_ = 0;
};

}  // namespace

// Expands directly inside the result, so an exception discards the half-expanded document along
// with it.
ExpandedScene expandPrefabs(Json scene, const std::filesystem::path& sceneFile, const std::filesystem::path& assets) {
  ExpandedScene expanded{std::move(scene), SourceMap(sceneFile)};
  Expander(expanded.document, expanded.origins, sceneFile, assets).run();
  return expanded;
}

}  // namespace furtif
