/*
 * Builds one JSON object from a world: scene, clock, preferences, log lines, and each object with
 * its transform and live components. Component fields come from the type's reflected field list,
 * so a newly reflected field shows up without a change here. Vectors and times go through the same
 * writeField functions as fields do.
 */
#include "engine/sim/WorldDump.h"

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

Json vectorJson(Vector3 v) {
  Json out;
  writeField(v, out);
  return out;
}

Json componentJson(const Component& component) {
  Json fields = Json::object();
  // Indexing creates the entry, and the field's writer then fills it in place.
  for (const FieldInfo& field : component.type().fields()) field.write(component, fields[field.name]);
  return {{"type", component.type().name()}, {"enabled", component.enabled()}, {"fields", std::move(fields)}};
}

Json objectJson(const GameObject& object) {
  Json components = Json::array();
  for (const auto& component : object.components()) {
    if (component->alive()) components.push_back(componentJson(*component));
  }
  const Transform& t = object.transform();
  // Position and angles are the transform's non-local values, but scale is the local one, so a
  // parent's scale is not included in a child's.
  return {{"path", object.path()},
          {"tag", object.tag()},
          {"layer", object.layer()},
          {"active", object.activeSelf()},
          {"activeInHierarchy", object.activeInHierarchy()},
          {"position", vectorJson(t.position())},
          {"euler", vectorJson(t.eulerAngles())},
          {"scale", vectorJson(t.localScale())},
          {"components", std::move(components)}};
}

Json preferencesJson(const Preferences& prefs) {
  Json out = Json::object();
  for (const auto& [key, value] : prefs.all()) {
    // Visiting stores the value under its own type, so a number stays a JSON number and text stays
    // a string.
    std::visit([&out, &key = key](const auto& v) { out[key] = v; }, value);
  }
  return out;
}

}  // namespace

nlohmann::json dumpWorld(World& world) {
  Json objects = Json::array();
  for (GameObject* object : world.objects()) objects.push_back(objectJson(*object));
  Json time;
  writeField(world.time().sinceStart(), time);
  Json timeScale;
  writeField(world.time().timeScale(), timeScale);
  return {{"scene", {{"index", world.currentSceneIndex()}, {"name", world.currentSceneName()}}},
          {"frames", world.time().frameCount()},
          {"time", time},
          {"timeScale", timeScale},
          {"preferences", preferencesJson(world.prefs())},
          {"log", world.log().lines()},
          {"objects", std::move(objects)}};
}

}  // namespace furtif
