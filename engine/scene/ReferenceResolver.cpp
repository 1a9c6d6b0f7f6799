#include "engine/scene/ReferenceResolver.h"

#include <nlohmann/json.hpp>

#include "engine/scene/JsonFile.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Quote.h"
#include "platform/World.h"

namespace furtif {

namespace {

// How a reference that named an object reads in a message: the path or template name, quoted.
std::string describe(const Json& value) {
  if (value.is_string()) return quoteText(value.get_ref<const std::string&>());
  return "template " + quoteText(value.at("template").get_ref<const std::string&>());
}

}  // namespace

GameObject* ReferenceResolver::object(const Json& value, Scope scope) const {
  if (value.is_null()) return nullptr;
  if (value.is_object()) return templateNamed(value);
  if (!value.is_string()) throw FieldError(std::string("expected an object path, found ") + jsonKindOf(value));
  return objectAt(value.get_ref<const std::string&>(), scope);
}

Component* ReferenceResolver::component(const Json& value, const ComponentMatcher& matcher, Scope scope) const {
  GameObject* found = object(value, scope);
  if (!found) return nullptr;
  for (const auto& component : found->components()) {
    if (matcher.matches(*component)) return component.get();
  }
  throw FieldError("dangling reference: " + describe(value) + " has no " + matcher.typeName);
}

GameObject* ReferenceResolver::templateNamed(const Json& value) const {
  if (value.size() != 1 || !value.contains("template") || !value["template"].is_string()) {
    throw FieldError(R"(expected an object path or {"template": "Name"})");
  }
  const auto& name = value["template"].get_ref<const std::string&>();
  if (GameObject* found = world_.findTemplate(name)) return found;
  throw FieldError("dangling reference: no template " + quoteText(name));
}

// A path from a template's field names the template's own objects before the scene's; one from
// a scene object's field names the scene's first, and a template only when no scene object has
// that path.
GameObject* ReferenceResolver::objectAt(const std::string& path, Scope scope) const {
  GameObject* found = scope == Scope::Template ? world_.findTemplate(path) : world_.find(path);
  if (!found) found = scope == Scope::Template ? world_.find(path) : world_.findTemplate(path);
  if (!found) throw FieldError("dangling reference: no object " + quoteText(path));
  return found;
}

}  // namespace furtif
