/*
 * Loads scenes that place prefab files and checks the objects they turn into, or the error that
 * refuses them. Apart from the comparison of two level dumps, a test writes its prefabs and one
 * scene into the folder of its own world, loads the scene and looks objects up by path. Faulty
 * inputs stand in one table that drives a parameterised test, and two helpers generate prefab
 * files for the limits on nesting and copied size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/scene/SceneLoader.h"
#include "engine/sim/WorldDump.h"
#include "platform/MeshRenderer.h"
#include "platform/Preferences.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;
using Files = std::vector<std::pair<std::string, std::string>>;

// A world whose scene sits at scenes/scene.json, its prefabs at prefabs/ beside it.
struct PrefabWorld {
  // Scenes name these files as prefabs/NAME, which is resolved from the world's folder, not from
  // scenes/ where the scene file lies.
  explicit PrefabWorld(const Files& prefabs) {
    for (const auto& [name, text] : prefabs) test::writeFile(w.folder, "prefabs/" + name, text);
  }
  std::filesystem::path scene(const std::string& text) { return test::writeFile(w.folder, "scenes/scene.json", text); }
  // A wrong path throws and fails the test with that path in the message. The object found must
  // have a Spy, since its pointer is dereferenced directly.
  test::Spy& spyOf(const std::string& path) {
    GameObject* object = w->find(path);
    if (!object) throw std::runtime_error("no object " + path);
    return *object->getComponent<test::Spy>();
  }
  test::TestWorld w;
};

// Paths in a prefab start at its own root name, here Guard, whatever an instance is called. Level
// is not part of the prefab: a scene that uses it must have a root object of that name, or the
// reference in list dangles. The label Guard/Eyes is a plain string, there to show that the type
// of a field and not its content decides what is rewritten.
const char* const guardPrefab = R"({
  "materials": {"Red": {"color": [1, 0, 0, 1]}},
  "templates": [{"name": "Shot", "components": [{"type": "Spy", "fields": {"label": "shot"}}]}],
  "object": {"name": "Guard", "tag": "Enemy", "position": [0, 1, 0],
    "components": [{"type": "Spy", "fields": {"label": "guard", "other": "Guard/Eyes", "target": "Guard",
                    "peer": "Guard/Eyes", "list": ["Guard", "Level", "Guard/Eyes"]}}],
    "children": [{"name": "Eyes", "components": [{"type": "Spy", "fields": {"label": "Guard/Eyes", "other": "Guard"}},
                                                 {"type": "MeshRenderer", "fields": {"material": "Red"}}]}]}})";

TEST(Prefab, InstancesOverrideTheRootAndTheirPathsFollowTheInstance) {
  PrefabWorld p(Files{{"Guard.json", guardPrefab}});
  p.w->loadSceneFileNow(p.scene(R"({"objects": [{"name": "Level", "children": [
      {"prefab": "prefabs/Guard.json", "name": "G", "position": [3, 1, 4], "fields": {"Spy": {"label": "g1"}},
       "children": [{"name": "Hat"}]},
      {"prefab": "prefabs/Guard.json", "name": "G", "tag": "Boss"}]}]})"));
  // Both instances are named G under one parent, so the second is found as Level/G[1]. The first
  // overrides position and one Spy field and adds a child; the second overrides the tag alone.
  // What one sets must not show in the other.
  GameObject* first = p.w->find("Level/G");
  GameObject* second = p.w->find("Level/G[1]");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->transform().localPosition(), Vector3(3, 1, 4));
  EXPECT_EQ(first->tag(), "Enemy");
  EXPECT_EQ(second->transform().localPosition(), Vector3(0, 1, 0));
  EXPECT_EQ(second->tag(), "Boss");
  EXPECT_NE(p.w->find("Level/G/Hat"), nullptr);
  EXPECT_EQ(p.w->find("Level/G[1]/Hat"), nullptr);

  test::Spy& spy = p.spyOf("Level/G");
  EXPECT_EQ(spy.label, "g1");
  // Overriding label left the other fields of the Spy as the prefab has them: Guard/Eyes now means
  // Level/G/Eyes, and Guard means Level/G.
  EXPECT_EQ(spy.other.get(), p.w->find("Level/G/Eyes"));
  EXPECT_EQ(spy.target.get(), &first->transform());
  EXPECT_EQ(spy.peer.get(), &p.spyOf("Level/G/Eyes"));
  ASSERT_EQ(spy.list.size(), 3u);
  EXPECT_EQ(spy.list[0].get(), first);
  EXPECT_EQ(spy.list[1].get(), p.w->find("Level"));  // a scene path stays as it is
  EXPECT_EQ(spy.list[2].get(), p.w->find("Level/G/Eyes"));
  // The second copy's references reach its own tree; text that only looks like a path is kept.
  EXPECT_EQ(p.spyOf("Level/G[1]").label, "guard");
  EXPECT_EQ(p.spyOf("Level/G[1]").other.get(), p.w->find("Level/G[1]/Eyes"));
  EXPECT_EQ(p.spyOf("Level/G[1]/Eyes").other.get(), second);
  EXPECT_EQ(p.spyOf("Level/G/Eyes").label, "Guard/Eyes");
  // Materials and templates came along, once.
  EXPECT_EQ(p.w->find("Level/G/Eyes")->getComponent<MeshRenderer>()->sharedMaterial()->color(), Color(1, 0, 0, 1));
  EXPECT_NE(p.w->findTemplate("Shot"), nullptr);
  EXPECT_EQ(p.w->findTemplate("Shot[1]"), nullptr);
}

TEST(Prefab, PrefabsNestAndServeAsTemplates) {
  // The override in Squad.json is written from the squad's root: Squad/Lead/Eyes, with the
  // instance name Lead and not Guard. Loaded as Alpha it reaches Alpha/Lead/Eyes, and the plain
  // Guard inside the guard file ends as Alpha/Lead.
  PrefabWorld p(Files{{"Guard.json", guardPrefab},
                 {"Squad.json", R"({"object": {"name": "Squad", "children": [
                     {"prefab": "prefabs/Guard.json", "name": "Lead", "fields": {"Spy": {"other": "Squad/Lead/Eyes"}}}]}})"}});
  p.w->loadSceneFileNow(p.scene(R"({
      "templates": [{"prefab": "prefabs/Guard.json", "name": "Spawned"}],
      "objects": [{"name": "Level"}, {"prefab": "prefabs/Squad.json", "name": "Alpha"}]})"));
  // The guard's own paths follow it into the squad, and the squad's into the scene.
  EXPECT_EQ(p.spyOf("Alpha/Lead").other.get(), p.w->find("Alpha/Lead/Eyes"));
  EXPECT_EQ(p.spyOf("Alpha/Lead/Eyes").other.get(), p.w->find("Alpha/Lead"));
  GameObject* spawned = p.w->findTemplate("Spawned");
  ASSERT_NE(spawned, nullptr);
  // An instance placed among the templates refers to its own template tree, so the target is
  // looked up with findTemplate.
  EXPECT_EQ(spawned->getComponent<test::Spy>()->other.get(), p.w->findTemplate("Spawned/Eyes"));
}

// The shared HUD, manager, camera, player and shots give the objects the level wrote inline
// before; only the guards' colours are their weapon's now.
TEST(Prefab, ALevelOfSharedPrefabsDumpsTheObjectsOfItsInlineCopy) {
  // Each scene gets its own world with the same seed and new preferences, so a difference in the
  // dumps comes from the scene files. The world holds a pointer to prefs, whose file lies in
  // folder; declared in this order, they are destroyed in reverse, the world first.
  auto dumpOf = [](const std::filesystem::path& scene) {
    test::TempFolder folder;
    Preferences prefs(folder / "prefs.sqlite3");
    World world({.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}, .assets = test::asset("")});
    world.loadSceneFileNow(scene);
    world.step(1.0f / 60.0f);
    return dumpWorld(world)["objects"];
  };
  Json inline_ = dumpOf(test::fixture("scenes/inline_level.json"));
  Json shared = dumpOf(test::fixture("scenes/prefab_level.json"));
  // The loop pairs objects by their position in the dump, so a difference in length has to stop
  // the test here.
  ASSERT_EQ(inline_.size(), shared.size());
  for (std::size_t i = 0; i < inline_.size(); ++i) {
    const std::string path = inline_[i]["path"];
    // True for a path that begins with Enemies/, not for one that has it further in. The material
    // is taken out on both sides, so the enemies' other fields are still compared.
    if (path.rfind("Enemies/", 0) == 0) {
      for (Json* object : {&inline_[i], &shared[i]}) {
        for (Json& component : (*object)["components"]) component["fields"].erase("material");
      }
    }
    EXPECT_EQ(inline_[i], shared[i]) << path;
  }
}

struct FaultCase {
  const char* name;
  Files prefabs;
  const char* scene;
  const char* file;  // "" for the scene, else under prefabs/
  const char* where;  // ending in "[": any entry of that list
  const char* fault;
  // gtest calls this to print a parameter; without it a failing case would show as raw bytes.
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class PrefabFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PrefabFaults, NameTheFileThePlaceAndTheFault) {
  const FaultCase& c = GetParam();
  PrefabWorld p(c.prefabs);
  const auto scene = p.scene(c.scene);
  try {
    p.w->loadSceneFileNow(scene);
    // FAIL returns from the test, so the catch below does not see it and the last check is not
    // reached.
    FAIL() << "loaded";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.file(), *c.file ? p.w.folder / "prefabs" / c.file : scene);
    const std::string where = c.where;
    if (!where.empty() && where.back() == '[') {
      // Which of ten equal children crosses the limit in tooMany depends on the running count, so
      // the index is left open.
      EXPECT_THAT(e.where(), ::testing::StartsWith(where));
    } else {
      EXPECT_EQ(e.where(), where);
    }
    EXPECT_THAT(e.fault(), HasSubstr(c.fault));
  }
  EXPECT_TRUE(p.w->objects().empty());
}

const char* const spyPrefab = R"({"object": {"name": "S", "components": [{"type": "Spy"}]}})";

// Builds P0 to P(length-1), where a file holds the next as its one child and the last has none.
// With 9 files, P7 holds the instance of P8 that goes over the limit of 8. The objects are all
// named P, so nested paths read P/P/P.
Files prefabChain(int length) {
  Files files;
  for (int i = 0; i < length; ++i) {
    const std::string child = i + 1 < length ? R"([{"prefab": "prefabs/P)" + std::to_string(i + 1) + R"(.json"}])" : "[]";
    files.push_back({"P" + std::to_string(i) + ".json", R"({"object": {"name": "P", "children": )" + child + "}}"});
  }
  return files;
}

// Ten instances of the next at each of eight levels: a hundred million objects if nothing stopped it.
Files prefabFan() {
  // F0 to F6 hold ten instances of the next file; for F7 the loop condition fails at once and its
  // children stay []. Eight levels are within the nesting limit, so it is the count of copied
  // values that stops the load.
  Files files;
  for (int i = 0; i < 8; ++i) {
    std::string children = "[";
    for (int k = 0; i < 7 && k < 10; ++k) children += std::string(k ? ", " : "") + R"({"prefab": "prefabs/F)" + std::to_string(i + 1) + R"(.json"})";
    files.push_back({"F" + std::to_string(i) + ".json", R"({"object": {"name": "F", "children": )" + children + "]}}"});
  }
  return files;
}

// A fault in how a prefab is used (path, unreadable file, override, conflicting definition) is
// placed at the instance, in the file that holds it; a fault in the prefab's own text is placed in
// the prefab. A dangling path is quoted as rewritten: S/Nope in an instance named T reads T/Nope.
// A cycle is reported where it closes, A to B to A in B.json, and prefabs/./A.json counts as
// prefabs/A.json. Column 12 in malformed is one past its 11 characters.
const FaultCase faultCases[] = {
    {"missingFile", {}, R"({"objects": [{"name": "a"}, {"prefab": "prefabs/Nope.json"}]})", "", "objects[1]",
     "prefab 'prefabs/Nope.json' cannot be read: cannot open the file"},
    {"malformed", {{"Bad.json", R"({"object": )"}}, R"({"objects": [{"prefab": "prefabs/Bad.json"}]})", "", "objects[0]",
     "prefab 'prefabs/Bad.json' cannot be read: line 1, column 12: malformed JSON"},
    {"inChildren", {}, R"({"objects": [{"name": "a", "children": [{"prefab": "prefabs/Nope.json"}]}]})", "",
     "objects[0].children[0]", "cannot be read"},
    {"leavesTheFolder", {}, R"({"objects": [{"prefab": "prefabs/../../secret.json"}]})", "", "objects[0].prefab",
     "must be relative to the assets folder and stay inside it"},
    {"absolute", {}, R"({"objects": [{"prefab": "/etc/hostname"}]})", "", "objects[0].prefab", "stay inside it"},
    {"notAPath", {}, R"({"objects": [{"prefab": 3}]})", "", "objects[0].prefab", "expected the path of a prefab file"},
    {"unknownInstanceKey", {{"S.json", spyPrefab}}, R"({"objects": [{"prefab": "prefabs/S.json", "components": []}]})",
     "", "objects[0].components", "unknown key 'components' in a prefab instance"},
    {"noSuchRootComponent", {{"S.json", spyPrefab}},
     R"({"objects": [{"prefab": "prefabs/S.json", "fields": {"MeshRenderer": {"shape": 1}}}]})", "",
     "objects[0].fields.MeshRenderer", "the root object of prefab 'prefabs/S.json' has no component 'MeshRenderer'"},
    {"overrideOfAnUnknownField", {{"S.json", spyPrefab}},
     R"({"objects": [{"prefab": "prefabs/S.json", "fields": {"Spy": {"lable": "x"}}}]})", "", "objects[0].fields.Spy.lable",
     "unknown field 'lable' on Spy"},
    {"overrideOfTheWrongType", {{"S.json", spyPrefab}}, R"({"objects": [{"prefab": "prefabs/S.json", "position": [1]}]})",
     "", "objects[0].position", "expected an array of 3 numbers"},
    {"badExtraChild", {{"S.json", spyPrefab}}, R"({"objects": [{"prefab": "prefabs/S.json", "children": [{"tag": "x"}]}]})",
     "", "objects[0].children[0]", "needs a \"name\""},
    {"faultInThePrefab", {{"S.json", R"({"object": {"name": "S", "children": [{"name": "c", "components": [{"type": "Spy", "fields": {"lable": 1}}]}]}})"}},
     R"({"objects": [{"name": "a"}, {"prefab": "prefabs/S.json"}]})", "S.json", "object.children[0].components[0].fields.lable",
     "unknown field 'lable' on Spy"},
    {"danglingInThePrefab", {{"S.json", R"({"object": {"name": "S", "components": [{"type": "Spy", "fields": {"other": "S/Nope"}}]}})"}},
     R"({"objects": [{"prefab": "prefabs/S.json", "name": "T"}]})", "S.json", "object.components[0].fields.other",
     "no object 'T/Nope'"},
    {"faultInAPrefabTemplate", {{"T.json", R"({"templates": [{"name": "x", "layer": 99}], "object": {"name": "T"}})"}},
     R"({"objects": [{"prefab": "prefabs/T.json"}]})", "T.json", "templates[0].layer", "0..31"},
    {"faultInAPrefabMaterial", {{"M.json", R"({"materials": {"Red": {"color": "red"}}, "object": {"name": "M"}})"}},
     R"({"objects": [{"prefab": "prefabs/M.json"}]})", "M.json", "materials.Red.color", "expected"},
    {"noObject", {{"E.json", R"({"materials": {}})"}}, R"({"objects": [{"prefab": "prefabs/E.json"}]})", "E.json", "",
     "a prefab needs its \"object\""},
    {"unknownPrefabKey", {{"E.json", R"({"objects": [], "object": {"name": "E"}})"}},
     R"({"objects": [{"prefab": "prefabs/E.json"}]})", "E.json", "objects", "unknown key 'objects'"},
    {"materialConflict", {{"M.json", R"({"materials": {"Red": {"color": [1, 0, 0, 1]}}, "object": {"name": "M"}})"}},
     R"({"materials": {"Red": {"color": [0, 0, 1, 1]}}, "objects": [{"prefab": "prefabs/M.json"}]})", "",
     "objects[0]", "material 'Red' of "},
    {"templateConflict",
     {{"A.json", R"({"templates": [{"name": "Shot", "layer": 1}], "object": {"name": "A"}})"},
      {"B.json", R"({"templates": [{"name": "Shot", "layer": 2}], "object": {"name": "B"}})"}},
     R"({"objects": [{"prefab": "prefabs/A.json"}, {"prefab": "prefabs/B.json"}]})", "", "objects[1]",
     "template 'Shot' of "},
    {"selfCycle", {{"A.json", R"({"object": {"name": "A", "children": [{"prefab": "prefabs/A.json"}]}})"}},
     R"({"objects": [{"prefab": "prefabs/A.json"}]})", "A.json", "object.children[0]",
     "prefab 'prefabs/A.json' uses itself: prefabs/A.json -> prefabs/A.json"},
    {"cycle",
     {{"A.json", R"({"object": {"name": "A", "children": [{"prefab": "prefabs/B.json"}]}})"},
      {"B.json", R"({"object": {"name": "B", "children": [{"prefab": "prefabs/./A.json"}]}})"}},
     R"({"objects": [{"prefab": "prefabs/A.json"}]})", "B.json", "object.children[0]",
     "uses itself: prefabs/A.json -> prefabs/B.json -> prefabs/A.json"},
    {"cycleThroughTemplates", {{"A.json", R"({"templates": [{"prefab": "prefabs/A.json"}], "object": {"name": "A"}})"}},
     R"({"objects": [{"prefab": "prefabs/A.json"}]})", "A.json", "templates[0]", "uses itself"},
    {"tooDeep", prefabChain(9), R"({"objects": [{"prefab": "prefabs/P0.json"}]})", "P7.json", "object.children[0]",
     "nested deeper than 8 prefabs"},
    {"tooMany", prefabFan(), R"({"objects": [{"prefab": "prefabs/F0.json"}]})", "F5.json", "object.children[",
     "copy more than 2000000 JSON values"},
};

// The case name becomes part of the test name, where gtest accepts letters, digits and underscores
// and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Scene, PrefabFaults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other side of the tooDeep case: eight files is the deepest chain that loads. The root P and
// seven nested ones give the eight names in the path.
TEST(Prefab, EightNestedPrefabsLoad) {
  PrefabWorld p(prefabChain(8));
  p.w->loadSceneFileNow(p.scene(R"({"objects": [{"prefab": "prefabs/P0.json"}]})"));
  EXPECT_NE(p.w->find("P/P/P/P/P/P/P/P"), nullptr);
}

TEST(Prefab, IdenticalMaterialsAndTemplatesMergeOnce) {
  // Red comes from three places and Shot from two, with equal content. Equal definitions merge,
  // whereas materialConflict and templateConflict have different content under one name and are
  // refused.
  PrefabWorld p(Files{{"Guard.json", guardPrefab}, {"Other.json", R"({"materials": {"Red": {"color": [1, 0, 0, 1]}},
      "templates": [{"name": "Shot", "components": [{"type": "Spy", "fields": {"label": "shot"}}]}], "object": {"name": "O"}})"}});
  p.w->loadSceneFileNow(p.scene(R"({"materials": {"Red": {"color": [1, 0, 0, 1]}},
      "objects": [{"name": "Level"}, {"prefab": "prefabs/Guard.json"}, {"prefab": "prefabs/Other.json"}]})"));
  EXPECT_NE(p.w->findTemplate("Shot"), nullptr);
  EXPECT_EQ(p.w->findTemplate("Shot[1]"), nullptr);
}

}  // namespace
}  // namespace furtif
