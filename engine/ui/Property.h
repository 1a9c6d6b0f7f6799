// Registration of components that have properties: fields read and written through a getter
// and a setter instead of a member, for values that must act when they change.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

template <class T, class V>
FieldInfo propertyField(std::string name, V (T::*get)() const, void (T::*set)(V)) {
  FieldInfo f;
  f.name = std::move(name);
  f.read = [get, set](Component& c, const Json& in, FieldReader& reader) {
    V value = (static_cast<const T&>(c).*get)();
    readField(in, value, reader);
    (static_cast<T&>(c).*set)(value);
  };
  f.write = [get](const Component& c, Json& out) { writeField((static_cast<const T&>(c).*get)(), out); };
  f.copy = [get, set](const Component& from, Component& to, const RefRemap& map) {
    V value = (static_cast<const T&>(from).*get)();
    remapField(value, map);
    (static_cast<T&>(to).*set)(value);
  };
  return f;
}

// registerComponent, plus `extra` to add what a Reflector cannot express.
template <class T>
bool registerComponentWith(const char* name, const std::function<void(Reflector<T>&, TypeInfo&)>& describe) {
  auto type = std::make_unique<TypeInfo>(name, std::type_index(typeid(T)),
                                         [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
  Reflector<T> reflector(*type);
  describe(reflector, *type);
  TypeRegistry::instance().add(std::move(type));
  return true;
}

}  // namespace furtif
