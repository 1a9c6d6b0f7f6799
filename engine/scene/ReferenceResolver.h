// How a reference names an object or a component, in a scene file's field (prefabs included) and
// in a `furtif sim` script's "set" value: the rules of docs/scene-format.md ("Field values"),
// written once for both.
//
//   null                  nothing
//   "Level/Enemy[1]"      the object at that path (World::find, World::findTemplate); written
//                         in a template, the templates are looked in first, else the scene first
//   {"template": "Name"}  that template, and no other key
//
// A component reference is an object reference: the object's first component of the field's
// type. A reference that names nothing throws FieldError, "dangling reference: ...".
#pragma once

#include <string>

#include "platform/Reflection.h"

namespace furtif {

class World;

class ReferenceResolver {
 public:
  // Where the reference is written: in a scene object's field (a script writes only those) or in
  // a template's.
  enum class Scope { Scene, Template };

  explicit ReferenceResolver(const World& world) : world_(world) {}

  GameObject* object(const Json& value, Scope scope) const;
  Component* component(const Json& value, const ComponentMatcher& matcher, Scope scope) const;

 private:
  GameObject* templateNamed(const Json& value) const;
  GameObject* objectAt(const std::string& path, Scope scope) const;

  const World& world_;
};

}  // namespace furtif
