// Script actions that reach any component: operation calls, field writes, preference writes.
#include <nlohmann/json.hpp>

#include "engine/scene/ReferenceResolver.h"
#include "engine/sim/ScriptActions.h"
#include "platform/Material.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace furtif {

namespace {

// A script's values hold references as a scene object's fields do (engine/scene/ReferenceResolver.h);
// a script has no materials section to name.
class LiveFieldReader final : public FieldReader {
 public:
  // References are looked up through this world, so a reader is built for each run of a step and
  // not kept between frames.
  explicit LiveFieldReader(World& world) : references_(world) {}

  GameObject* resolveObject(const Json& value) override {
    return references_.object(value, ReferenceResolver::Scope::Scene);
  }

  Component* resolveComponent(const Json& value, const ComponentMatcher& matcher) override {
    return references_.component(value, matcher, ReferenceResolver::Scope::Scene);
  }

  // Refuses whatever value is given, null included; parseSet's step turns the FieldError into a
  // ScriptError.
  std::shared_ptr<Material> resolveMaterial(const Json&) override {
    throw FieldError("materials cannot be set from a script");
  }

 private:
  ReferenceResolver references_;
};

// Holds names only, so that a step finds the live component when it runs and keeps no pointer to
// an object that may be gone by then.
struct ComponentAddress {
  std::string object;
  std::string component;
};

// Braced initialisers are evaluated left to right, so a missing object is reported before a
// missing component.
ComponentAddress readAddress(ActionFields& f) { return {f.requireString("object"), f.requireString("component")}; }

// Runs when the action's frame comes, because the object may not exist while the script loads. The
// errors carry an empty path, since a step does not keep the place it was parsed from.
Component& locate(World& world, const ComponentAddress& address) {
  GameObject* object = world.find(address.object);
  if (!object) throw ScriptError("", "no object " + quoteText(address.object));
  const TypeInfo* type = TypeRegistry::instance().find(address.component);
  if (!type) throw ScriptError("", "unknown component " + quoteText(address.component));
  Component* component = object->getComponent(*type);
  if (!component) throw ScriptError("", quoteText(address.object) + " has no " + address.component);
  return *component;
}

// The component type and operation are resolved at load, so a misspelt name fails before a frame
// has run. ActionFields::fail never returns, which is why type and op are used below without a
// further null check.
ScriptStep parseCall(ActionFields& f) {
  const ComponentAddress address = readAddress(f);
  const std::string operation = f.requireString("operation");
  const TypeInfo* type = TypeRegistry::instance().find(address.component);
  if (!type) f.fail("component", "unknown component " + quoteText(address.component));
  const OperationInfo* op = type->findOperation(operation);
  if (!op) f.fail("operation", "no operation " + quoteText(operation) + " on " + address.component);
  const int arg = f.optionalInt("arg", 0);
  // The address and number are copied but op stays a pointer, so the registered type must outlive
  // the script.
  return [address, op, arg](World& world) { op->call(locate(world, address), arg); };
}

ScriptStep parseSet(ActionFields& f) {
  const ComponentAddress address = readAddress(f);
  const std::string fieldName = f.requireString("field");
  const Json value = f.require("value");
  const TypeInfo* type = TypeRegistry::instance().find(address.component);
  if (!type) f.fail("component", "unknown component " + quoteText(address.component));
  const FieldInfo* field = type->findField(fieldName);
  if (!field) f.fail("field", "unknown field " + quoteText(fieldName) + " on " + address.component);
  if (!field->read) f.fail("field", "field " + quoteText(fieldName) + " on " + address.component + " cannot be written");
  // The value is converted only when the step runs, since references inside it must be looked up
  // in the world as it is then.
  return [address, field, value](World& world) {
    LiveFieldReader reader(world);
    try {
      field->read(locate(world, address), value, reader);
    } catch (const FieldError& e) {
      throw ScriptError("", std::string("value: ") + e.what());
    }
  };
}

ScriptStep parsePref(ActionFields& f) {
  const std::string key = f.requireString("key");
  const Json* intValue = f.optional("int");
  const Json* stringValue = f.optional("string");
  // The two tests are equal when both keys are given or neither is. With only "int" they are true
  // and false, and parsing goes on. Both keys have been asked for by now, so rejectUnknown accepts
  // either.
  if ((intValue != nullptr) == (stringValue != nullptr)) f.fail("", "give exactly one of \"int\" and \"string\"");
  if (intValue) {
    const int value = f.requireInt("int");
    return [key, value](World& world) { world.prefs().setInt(key, value); };
  }
  const std::string value = f.requireString("string");
  return [key, value](World& world) { world.prefs().setString(key, value); };
}

ScriptStep parseTimeScale(ActionFields& f) {
  const float scale = f.requireFloat("value");
  return [scale](World& world) { world.time().setTimeScale(scale); };
}

}  // namespace

FURTIF_SCRIPT_ACTION(call, "call", parseCall)
FURTIF_SCRIPT_ACTION(set, "set", parseSet)
FURTIF_SCRIPT_ACTION(pref, "pref", parsePref)
FURTIF_SCRIPT_ACTION(timeScale, "timeScale", parseTimeScale)

}  // namespace furtif
