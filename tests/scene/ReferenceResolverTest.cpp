// A reference means the same written in a scene file and in a script's "set": one table, read
// both ways.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "platform/GameObject.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Two same-named siblings, an object and a template both named "Crate", a template with a child.
// `holderFields` are the fields of Holder's Spy.
std::string sceneWith(const Json& holderFields) {
  Json scene = Json::parse(R"({
    "objects": [
      {"name": "Holder", "components": [{"type": "Spy"}]},
      {"name": "Level", "children": [
        {"name": "Enemy"}, {"name": "Enemy", "components": [{"type": "Spy"}]},
        {"name": "Door", "components": [{"type": "Spy"}]}]},
      {"name": "Crate"}
    ],
    "templates": [
      {"name": "Bullet", "children": [{"name": "Trail"}]},
      {"name": "Crate", "components": [{"type": "Spy", "fields": {"other": "Crate"}}]},
      {"name": "Mine", "components": [{"type": "Spy", "fields": {"other": "Level/Door"}}]}
    ]
  })");
  scene["objects"][0]["components"][0]["fields"] = holderFields;
  return scene.dump();
}

std::string shown(const GameObject* object) {
  if (!object) return "nothing";
  return (object->isTemplate() ? "template " : "scene ") + object->path();
}

test::Spy& holderSpy(World& world) { return *world.find("Holder")->getComponent<test::Spy>(); }

// What Holder's `field` ends up naming, or the fault that refused it.
std::string resolved(World& world, const std::string& field) {
  test::Spy& spy = holderSpy(world);
  if (field == "peer") return spy.peer ? shown(&spy.peer->gameObject()) : "nothing";
  return shown(spy.other.get());
}

std::string fromScene(const std::string& field, const Json& reference) {
  test::TestWorld w;
  const auto file = test::writeFile(w.folder, "scene.json", sceneWith({{field, reference}}));
  try {
    w->loadSceneFileNow(file);
  } catch (const SceneError& e) {
    return "refused: " + e.fault();
  }
  return resolved(*w, field);
}

std::string fromScript(const std::string& field, const Json& reference) {
  test::TestWorld w;
  w->loadSceneFileNow(test::writeFile(w.folder, "scene.json", sceneWith(Json::object())));
  const Json action = {{"frame", 1}, {"do", "set"},   {"object", "Holder"},
                       {"component", "Spy"}, {"field", field}, {"value", reference}};
  const Script script = Script::parse(Json{{"actions", Json::array({action})}}, "script.json");
  try {
    script.runFrame(1, *w);
  } catch (const SceneError& e) {
    // The script names the action's value and its frame around the reference's fault.
    const std::string prefix = "value: ";
    const std::string suffix = " (frame 1)";
    const std::string fault = e.fault();
    if (!fault.starts_with(prefix) || !fault.ends_with(suffix)) return "refused otherwise: " + fault;
    return "refused: " + fault.substr(prefix.size(), fault.size() - prefix.size() - suffix.size());
  }
  return resolved(*w, field);
}

struct ReferenceCase {
  const char* name;
  const char* field;  // "other" names an object, "peer" a test::Spy component
  const char* reference;
  const char* expected;
  friend void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }
};

class References : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(References, MeanTheSameInASceneAndInAScript) {
  const ReferenceCase& c = GetParam();
  const Json reference = Json::parse(c.reference);
  EXPECT_EQ(fromScene(c.field, reference), c.expected);
  EXPECT_EQ(fromScript(c.field, reference), c.expected);
}

const ReferenceCase referenceCases[] = {
    {"null", "other", "null", "nothing"},
    {"path", "other", R"("Level/Door")", "scene Level/Door"},
    {"secondOfSameName", "other", R"("Level/Enemy[1]")", "scene Level/Enemy[1]"},
    {"template", "other", R"({"template": "Bullet"})", "template Bullet"},
    {"templateChildByPath", "other", R"("Bullet/Trail")", "template Bullet/Trail"},
    // From a scene object's field the scene comes first; a template only when no object has the path.
    {"sceneBeforeTemplate", "other", R"("Crate")", "scene Crate"},
    {"templateWhenNoObject", "other", R"("Bullet")", "template Bullet"},
    {"templateByItsKeyOnly", "other", R"({"template": "Crate"})", "template Crate"},
    {"component", "peer", R"("Level/Door")", "scene Level/Door"},
    {"componentOfTemplate", "peer", R"({"template": "Crate"})", "template Crate"},
    {"noObject", "other", R"("Level/Nobody")", "refused: dangling reference: no object 'Level/Nobody'"},
    {"outOfRangeIndex", "other", R"("Level/Enemy[2]")", "refused: dangling reference: no object 'Level/Enemy[2]'"},
    {"noTemplate", "other", R"({"template": "Nope"})", "refused: dangling reference: no template 'Nope'"},
    {"templateWithAnotherKey", "other", R"({"template": "Bullet", "at": 1})",
     R"(refused: expected an object path or {"template": "Name"})"},
    {"objectWithoutTemplate", "other", R"({"path": "Level/Door"})",
     R"(refused: expected an object path or {"template": "Name"})"},
    {"number", "other", "3", "refused: expected an object path, found a number"},
    {"noSuchComponent", "peer", R"("Level/Enemy")", "refused: dangling reference: 'Level/Enemy' has no test::Spy"},
    {"noSuchComponentOnTemplate", "peer", R"({"template": "Bullet"})",
     "refused: dangling reference: template 'Bullet' has no test::Spy"},
};

INSTANTIATE_TEST_SUITE_P(ReferenceResolver, References, ::testing::ValuesIn(referenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A template's own fields look in the templates first; a script writes only scene objects.
TEST(ReferenceResolver, ATemplatesFieldsNameTemplatesBeforeTheScene) {
  test::TestWorld w;
  w->loadSceneFileNow(test::writeFile(w.folder, "scene.json", sceneWith(Json::object())));
  EXPECT_EQ(shown(w->findTemplate("Crate")->getComponent<test::Spy>()->other.get()), "template Crate");
  EXPECT_EQ(shown(w->findTemplate("Mine")->getComponent<test::Spy>()->other.get()), "scene Level/Door");
}

}  // namespace
}  // namespace furtif
