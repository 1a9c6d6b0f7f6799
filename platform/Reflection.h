// Registration of components by name, with their public fields and operations.
//
// Scene files set fields through it, UI controls and `furtif sim` call operations through it,
// and delayed calls and tween completion calls find methods by name through it. Register each
// component once, in its .cpp file:
//
//   void GameCamera::reflect(Reflector<GameCamera>& r) {
//     r.field("targetCamera", &GameCamera::targetCamera);
//     r.operation("ToggleShakeDefault", &GameCamera::ShakeOnce);
//   }
//   FURTIF_COMPONENT(GameCamera)
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace furtif {

using Json = nlohmann::json;

class Component;
class GameObject;
class Transform;
class Material;

// A field value that cannot be read; the scene loader adds the file and the JSON path.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a component reference field accepts: a name for messages and a type test.
struct ComponentMatcher {
  std::string typeName;
  bool (*matches)(const Component&);
};

// Resolves references while fields are read from a scene file.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  // null JSON gives nullptr; anything that names no object throws FieldError.
  virtual GameObject* resolveObject(const Json& value) = 0;
  virtual Component* resolveComponent(const Json& value, const ComponentMatcher& matcher) = 0;
  // A material defined in the scene file's "materials" section, by name.
  virtual std::shared_ptr<Material> resolveMaterial(const Json& value) = 0;
};

// Maps references into a copy while an object tree is instantiated.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual GameObject* mapObject(GameObject* original) const = 0;
  virtual Component* mapComponent(Component* original) const = 0;
};

// A JSON number as a 32-bit int (integral, within range) or a finite 32-bit float; nothing for
// any other value. Every reader of numbers from files goes through these.
std::optional<int> readInt32(const Json& in);
std::optional<float> readFloat32(const Json& in);

// Conversions between field values and scene-file JSON. A new field type needs a
// readField/writeField pair (and remapField if it holds references) in namespace furtif, so that
// containers of it find them.
void readField(const Json& in, bool& out, FieldReader&);
void readField(const Json& in, int& out, FieldReader&);
void readField(const Json& in, float& out, FieldReader&);
void readField(const Json& in, std::string& out, FieldReader&);
void readField(const Json& in, Vector2& out, FieldReader&);
void readField(const Json& in, Vector3& out, FieldReader&);
void readField(const Json& in, Vector4& out, FieldReader&);
void writeField(const bool& in, Json& out);
void writeField(const int& in, Json& out);
void writeField(const float& in, Json& out);
void writeField(const std::string& in, Json& out);
void writeField(const Vector2& in, Json& out);
void writeField(const Vector3& in, Json& out);
void writeField(const Vector4& in, Json& out);

// Enumerations are stored as their integer values. An enumeration that declares its range with
// `constexpr std::pair<int, int> enumRange(E)` (found by ADL) refuses values outside it.
template <class E>
  requires std::is_enum_v<E>
void readField(const Json& in, E& out, FieldReader& reader) {
  int value = 0;
  readField(in, value, reader);
  if constexpr (requires { enumRange(E{}); }) {
    const auto [lowest, highest] = enumRange(E{});
    if (value < lowest || value > highest) {
      throw FieldError("expected a value from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                       ", found " + std::to_string(value));
    }
  }
  out = static_cast<E>(value);
}
template <class E>
  requires std::is_enum_v<E>
void writeField(const E& in, Json& out) {
  writeField(static_cast<int>(in), out);
}

// References: an object path, or {"template": "Name"}, or null.
GameObject* readObjectRef(const Json& in, FieldReader& reader);
Transform* transformOf(GameObject* object);
void writeObjectRef(const GameObject* target, Json& out);
std::string demangledName(const std::type_info& type);

template <class T>
void readField(const Json& in, Ref<T>& out, FieldReader& reader) {
  if constexpr (std::is_same_v<T, GameObject>) {
    out = refTo(readObjectRef(in, reader));
  } else if constexpr (std::is_same_v<T, Transform>) {
    out = refTo(transformOf(readObjectRef(in, reader)));
  } else {
    static const ComponentMatcher matcher{demangledName(typeid(T)), [](const Component& c) {
                                            return dynamic_cast<const T*>(&c) != nullptr;
                                          }};
    out = refTo(static_cast<T*>(reader.resolveComponent(in, matcher)));
  }
}
template <class T>
void writeField(const Ref<T>& in, Json& out) {
  T* target = in.get();
  if constexpr (std::is_same_v<T, GameObject>) {
    writeObjectRef(target, out);
  } else {
    writeObjectRef(target ? &target->gameObject() : nullptr, out);
  }
}

// Materials: by name; dumped as their name.
void readField(const Json& in, std::shared_ptr<Material>& out, FieldReader& reader);
void writeField(const std::shared_ptr<Material>& in, Json& out);

// Arrays.
void readArray(const Json& in, std::size_t& count, const std::function<void(std::size_t, const Json&)>& each);
void writeArray(std::size_t count, Json& out, const std::function<void(std::size_t, Json&)>& each);

template <class T>
void readField(const Json& in, std::vector<T>& out, FieldReader& reader) {
  std::size_t count = 0;
  std::vector<T> values;
  readArray(in, count, [&](std::size_t, const Json& element) {
    T value{};
    readField(element, value, reader);
    values.push_back(std::move(value));
  });
  out = std::move(values);
}
template <class T>
void writeField(const std::vector<T>& in, Json& out) {
  writeArray(in.size(), out, [&](std::size_t i, Json& element) { writeField(in[i], element); });
}

// Maps by name are dumped as JSON objects (working state only).
// With no `write`, makes `out` an empty object.
void writeMember(Json& out, const std::string& key, const std::function<void(Json&)>& write);
template <class V, class Less>
void writeField(const std::map<std::string, V, Less>& in, Json& out) {
  writeMember(out, {}, {});
  for (const auto& [key, value] : in) {
    writeMember(out, key, [&value = value](Json& element) { writeField(value, element); });
  }
}

// Copies into an instantiated tree point at the copy's own objects.
template <class T>
void remapField(T&, const RefRemap&) {}
template <class T>
void remapField(Ref<T>& ref, const RefRemap& map) {
  T* raw = ref.get();
  if (!raw) return;
  if constexpr (std::is_same_v<T, GameObject>) {
    ref = refTo(map.mapObject(raw));
  } else if constexpr (std::is_same_v<T, Transform>) {
    ref = refTo(transformOf(map.mapObject(&raw->gameObject())));
  } else {
    ref = refTo(static_cast<T*>(map.mapComponent(raw)));
  }
}
template <class T>
void remapField(std::vector<T>& values, const RefRemap& map) {
  for (auto& v : values) remapField(v, map);
}

struct FieldInfo {
  std::string name;
  // Shown in dumps, but neither set by scene files nor copied: working state.
  bool readOnly = false;
  std::function<void(Component&, const Json&, FieldReader&)> read;
  std::function<void(const Component&, Json&)> write;
  std::function<void(const Component& from, Component& to, const RefRemap&)> copy;
};

struct OperationInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

class TypeInfo {
 public:
  TypeInfo(std::string name, std::type_index id, std::function<std::unique_ptr<Component>()> create)
      : name_(std::move(name)), id_(id), create_(std::move(create)) {}

  const std::string& name() const { return name_; }
  std::type_index id() const { return id_; }
  std::span<const FieldInfo> fields() const { return fields_; }
  std::span<const OperationInfo> operations() const { return operations_; }
  const FieldInfo* findField(std::string_view name) const;
  const OperationInfo* findOperation(std::string_view name) const;
  std::unique_ptr<Component> create() const { return create_(); }
  // What makes a loaded component unusable ("" when nothing does); see Reflector::check.
  std::string faultOf(const Component& component) const { return check_ ? check_(component) : std::string(); }

  void addField(FieldInfo field);
  void addOperation(OperationInfo operation);
  void setCheck(std::function<std::string(const Component&)> check) { check_ = std::move(check); }

 private:
  std::string name_;
  std::type_index id_;
  std::function<std::unique_ptr<Component>()> create_;
  std::vector<FieldInfo> fields_;
  std::vector<OperationInfo> operations_;
  std::function<std::string(const Component&)> check_;
};

// Every component type of the program, by name and by C++ type. Filled before main runs.
class TypeRegistry {
 public:
  static TypeRegistry& instance();
  TypeInfo& add(std::unique_ptr<TypeInfo> type);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index id) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

// The registered type of T; throws std::logic_error naming T if T was never registered.
const TypeInfo& typeOf(std::type_index id);
template <class T>
const TypeInfo& typeOf() {
  static const TypeInfo& type = typeOf(std::type_index(typeid(T)));
  return type;
}

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& type) : type_(type) {}

  // A public field: set by scene files, written by `sim`, copied on instantiation, dumped.
  template <class C, class V>
    requires std::derived_from<T, C>
  Reflector& field(std::string name, V C::*member) {
    type_.addField(makeField(std::move(name), member, false));
    return *this;
  }
  // Working state shown in dumps only.
  template <class C, class V>
    requires std::derived_from<T, C>
  Reflector& state(std::string name, V C::*member) {
    type_.addField(makeField(std::move(name), member, true));
    return *this;
  }

  // A check the scene loader runs on every component of this type it loads, once every object
  // exists and every field is set: `fault` returns what does not fit, and a non-empty result
  // refuses the file at that component.
  template <class F>
    requires std::is_invocable_r_v<std::string, F, const T&>
  Reflector& check(F fault) {
    type_.setCheck([fault](const Component& c) { return std::string(fault(static_cast<const T&>(c))); });
    return *this;
  }

  // An operation callable by name: `void T::f()`, `void T::f(int)`, or a callable taking
  // (T&) or (T&, int).
  template <class F>
  Reflector& operation(std::string name, F function) {
    OperationInfo op{std::move(name), false, {}};
    if constexpr (std::is_member_function_pointer_v<F>) {
      if constexpr (std::is_invocable_v<F, T&, int>) {
        op.takesInt = true;
        op.call = [function](Component& c, int arg) { (static_cast<T&>(c).*function)(arg); };
      } else {
        op.call = [function](Component& c, int) { (static_cast<T&>(c).*function)(); };
      }
    } else if constexpr (std::is_invocable_v<F, T&, int>) {
      op.takesInt = true;
      op.call = [function](Component& c, int arg) { function(static_cast<T&>(c), arg); };
    } else {
      op.call = [function](Component& c, int) { function(static_cast<T&>(c)); };
    }
    type_.addOperation(std::move(op));
    return *this;
  }

 private:
  template <class C, class V>
  FieldInfo makeField(std::string name, V C::*member, bool readOnly) const {
    FieldInfo f;
    f.name = std::move(name);
    f.readOnly = readOnly;
    f.write = [member](const Component& c, Json& out) { writeField(static_cast<const T&>(c).*member, out); };
    constexpr bool readable = requires(V& v, const Json& in, FieldReader& reader) { readField(in, v, reader); };
    // A public field without a reader would be an empty call when a scene sets it, and be
    // skipped when a template is copied: refused when the type registers, by name.
    if (!readable && !readOnly) unreadableField(f.name);
    if constexpr (readable) {
      if (!readOnly) {
        f.read = [member](Component& c, const Json& in, FieldReader& reader) {
          readField(in, static_cast<T&>(c).*member, reader);
        };
        f.copy = [member](const Component& from, Component& to, const RefRemap& map) {
          auto& target = static_cast<T&>(to).*member;
          target = static_cast<const T&>(from).*member;
          remapField(target, map);
        };
      }
    }
    return f;
  }

  [[noreturn]] void unreadableField(const std::string& field) const {
    throw std::logic_error(type_.name() + "." + field +
                           ": a public field of a type scene files cannot set (no readField for it); "
                           "register it with state() or give its type a reader");
  }

  TypeInfo& type_;
};

template <class T>
bool registerComponent(const char* name) {
  auto type = std::make_unique<TypeInfo>(name, std::type_index(typeid(T)),
                                         [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
  TypeInfo& added = TypeRegistry::instance().add(std::move(type));
  if constexpr (requires(Reflector<T>& r) { T::reflect(r); }) {
    Reflector<T> reflector(added);
    T::reflect(reflector);
  }
  return true;
}

}  // namespace furtif

#define FURTIF_COMPONENT(Type) \
  [[maybe_unused]] static const bool furtifRegistered_##Type = ::furtif::registerComponent<Type>(#Type);
