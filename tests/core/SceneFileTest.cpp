/*
 * Checks that a faulty scene file is refused with an error naming file, place and fault, and that
 * a correct one yields its objects, fields, references, materials and templates. Fault cases stand
 * in a table; one parameterised test writes the text of each to a file, loads it into a new world
 * and inspects the error. The last test needs no world: it registers a component type by hand to
 * see which fields are accepted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/SceneLoader.h"
#include "platform/MeshRenderer.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

struct FaultCase {
  const char* name;
  const char* text;
  // Compared whole, while fault need only occur somewhere in the message.
  const char* where;
  const char* fault;
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class SceneFileFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SceneFileFaults, NameTheFileThePlaceAndTheFault) {
  const FaultCase& c = GetParam();
  test::TestWorld w;
  // The case name serves as file name too, so the error must name this very file.
  const auto file = test::writeFile(w.folder, std::string(c.name) + ".json", c.text);
  try {
    w->loadSceneFileNow(file);
    FAIL() << "loaded a faulty scene";
  } catch (const SceneError& e) {
    EXPECT_EQ(e.file(), file);
    EXPECT_EQ(e.where(), c.where);
    EXPECT_THAT(e.fault(), HasSubstr(c.fault));
    EXPECT_THAT(e.what(), HasSubstr(file.string()));
  }
  // Nothing half-loaded is left behind.
  EXPECT_TRUE(w->objects().empty());
}

const FaultCase faultCases[] = {
    {"malformed", "{\"objects\": [\n  {\"name\": \"a\",}\n]}", "line 2, column 16", "malformed JSON"},
    {"truncated", "{\"objects\": [", "line 1, column 14", "malformed JSON"},
    {"unknownComponent", R"({"objects": [{"name": "a", "components": [{"type": "Spyy"}]}]})",
     "objects[0].components[0].type", "unknown component 'Spyy'"},
    {"unknownField", R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"type": "Spy", "fields": {"lable": "x"}}]}]}]})",
     "objects[0].children[0].components[0].fields.lable", "unknown field 'lable' on Spy"},
    {"wrongType", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"label": 3}}]}]})",
     "objects[0].components[0].fields.label", "expected a string, found a number"},
    {"wrongVector", R"({"objects": [{"name": "a", "position": [1, 2]}]})", "objects[0].position",
     "expected an array of 3 numbers"},
    {"danglingObject", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"other": "b/c"}}]}]})",
     "objects[0].components[0].fields.other", "dangling reference: no object 'b/c'"},
    {"danglingComponent", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"peer": "b"}}]}, {"name": "b"}]})",
     "objects[0].components[0].fields.peer", "dangling reference: 'b' has no test::Spy"},
    {"danglingInList", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"list": ["a", "z"]}}]}]})",
     "objects[0].components[0].fields.list", "[1]: dangling reference: no object 'z'"},
    {"danglingTemplate", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"other": {"template": "Nope"}}}]}]})",
     "objects[0].components[0].fields.other", "no template 'Nope'"},
    {"unknownKey", R"({"objects": [{"name": "a", "colour": 1}]})", "objects[0].colour", "unknown key 'colour'"},
    {"missingName", R"({"objects": [{"tag": "x"}]})", "objects[0]", "needs a \"name\""},
    {"badLayer", R"({"objects": [{"name": "a", "layer": 40}]})", "objects[0].layer", "0..31"},
    {"stateField", R"({"objects": [{"name": "a", "components": [{"type": "Spy", "fields": {"pings": 3}}]}]})",
     "objects[0].components[0].fields.pings", "working state"},
    {"unknownMaterial", R"({"objects": [{"name": "a", "components": [{"type": "MeshRenderer", "fields": {"material": "Red"}}]}]})",
     "objects[0].components[0].fields.material", "no material 'Red'"},
    {"unknownSettings", R"({"settings": {"weather": {}}})", "settings.weather", "unknown settings section"},
    {"notAnObject", "[1, 2]", "", "expected an object at the top"},
};

// Case names end up in test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Scene, SceneFileFaults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SceneFile, MissingFileIsReported) {
  test::TestWorld w;
  // A file that cannot be opened raises the same error type as a faulty one, so one handler covers
  // both.
  EXPECT_THROW(w->loadSceneFileNow(w.folder / "absent.json"), SceneError);
}

TEST(SceneFile, LoadsObjectsFieldsReferencesAndTemplates) {
  // No fixture empties the static list here, and the comparison below expects just the entries of
  // this load.
  test::Spy::calls().clear();
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "scene.json", R"({
    "materials": {"Red": {"color": [1, 0, 0, 1]}},
    "templates": [{"name": "Bullet", "tag": "Shot", "children": [{"name": "Trail", "components": [{"type": "Spy", "fields": {"other": "Bullet"}}]}]}],
    "objects": [
      {"name": "Level", "children": [
        {"name": "Enemy", "tag": "Enemy", "layer": 8, "position": [1, 0, 2], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "Spy", "fields": {"label": "e1", "other": "Level/Enemy[1]", "spawnOnUpdate": {"template": "Bullet"}}}]},
        {"name": "Enemy", "active": false, "components": [{"type": "Spy", "enabled": false, "fields": {"label": "e2", "target": "Level"}}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"shape": 2, "material": "Red"}}]}
      ]}
    ]})");
  // e1 refers to Level/Enemy[1], which comes after it in the file, so a reference cannot be
  // resolved before the object it names exists.
  w->loadSceneFileNow(file);
  GameObject* first = w->find("Level/Enemy");
  GameObject* second = w->find("Level/Enemy[1]");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // find takes the first of several siblings when the name has no index; path() writes the [0]
  // because another Enemy stands beside it.
  EXPECT_EQ(first->path(), "Level/Enemy[0]");
  EXPECT_EQ(first->layer(), 8);
  EXPECT_EQ(first->tag(), "Enemy");
  EXPECT_NEAR(first->transform().forward().x, 1.0f, 1e-5f);
  auto* spy = first->getComponent<test::Spy>();
  EXPECT_EQ(spy->other.get(), second);
  EXPECT_EQ(spy->spawnOnUpdate.get(), w->findTemplate("Bullet"));
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FALSE(second->getComponent<test::Spy>()->enabled());
  auto* box = w->find("Level/Box")->getComponent<MeshRenderer>();
  EXPECT_EQ(box->shape, MeshShape::Sphere);
  EXPECT_EQ(box->sharedMaterial()->color(), Color(1, 0, 0, 1));
  // Only e1 is active and enabled; the template is never created into the scene.
  EXPECT_EQ(test::Spy::calls(), (std::vector<std::string>{"e1:awake", "e1:enable"}));
  // e1's update copies Bullet into the scene. The tag search does not see templates, so a match on
  // Shot is the copy.
  w.run(2);
  GameObject* shot = w->findWithTag("Shot");
  ASSERT_NE(shot, nullptr);
  // The copy's reference to its own root points at the copy.
  EXPECT_EQ(w->find("Bullet/Trail")->getComponent<test::Spy>()->other.get(), shot);
}

// A table by name can be dumped but not read from a scene: as a public field it would be an
// empty call at load time and skipped by template copies, so registering it is refused.
struct UnreadableFieldProbe : Component {
  std::map<std::string, int, std::less<>> table;
  int count = 0;
};

TEST(SceneFile, APublicFieldNoSceneCanSetIsRefusedWhenItsTypeRegisters) {
  // Built by hand on the stack, so that the refusal is raised inside the test, where it can be
  // caught.
  TypeInfo type("UnreadableFieldProbe", typeid(UnreadableFieldProbe),
                [] { return std::unique_ptr<Component>(std::make_unique<UnreadableFieldProbe>()); });
  Reflector<UnreadableFieldProbe> r(type);
  r.field("count", &UnreadableFieldProbe::count);
  try {
    // The error is a logic_error and not a SceneError: the fault lies in the registering code,
    // before a scene is read.
    r.field("table", &UnreadableFieldProbe::table);
    ADD_FAILURE() << "registered";
  } catch (const std::logic_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("UnreadableFieldProbe.table: a public field of a type scene files cannot set"));
  }
  // The same member is accepted as state and marked readOnly. A scene that tries to set such a
  // field gets the working state fault, as pings does in the stateField case.
  r.state("table", &UnreadableFieldProbe::table);  // working state is dumped only
  ASSERT_NE(type.findField("table"), nullptr);
  EXPECT_TRUE(type.findField("table")->readOnly);
  ASSERT_NE(type.findField("count"), nullptr);
  EXPECT_TRUE(type.findField("count")->read && type.findField("count")->copy);
}

}  // namespace
}  // namespace furtif
