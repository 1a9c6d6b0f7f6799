/*
 * Holds the registry of component types and turns their field values into JSON and back. Types,
 * fields and operations are found by linear scans, and registering a name twice throws
 * std::logic_error. Readers refuse a value of the wrong kind or range with FieldError; the array
 * and vector readers rethrow it with the index in front, so a nested failure tells its place.
 * Object and material references are resolved by the FieldReader passed along, while writers store
 * a name, a path or null for them.
 */
#include "platform/Reflection.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/FloatText.h"
#include "platform/GameObject.h"
#include "platform/Material.h"
#include "platform/Quote.h"

namespace furtif {

const FieldInfo* TypeInfo::findField(std::string_view name) const {
  for (const auto& f : fields_) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const OperationInfo* TypeInfo::findOperation(std::string_view name) const {
  for (const auto& op : operations_) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

void TypeInfo::addField(FieldInfo field) {
  if (findField(field.name)) throw std::logic_error(name_ + ": field '" + field.name + "' registered twice");
  fields_.push_back(std::move(field));
}

void TypeInfo::addOperation(OperationInfo operation) {
  if (findOperation(operation.name)) {
    throw std::logic_error(name_ + ": operation '" + operation.name + "' registered twice");
  }
  operations_.push_back(std::move(operation));
}

// Built on the first call, so code that registers a type during static initialisation finds it
// ready in whatever order the files are initialised.
TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry registry;
  return registry;
}

// Each TypeInfo lives in its own allocation, so the returned reference stays valid as the list
// grows.
TypeInfo& TypeRegistry::add(std::unique_ptr<TypeInfo> type) {
  if (find(type->name())) throw std::logic_error("component type '" + type->name() + "' registered twice");
  types_.push_back(std::move(type));
  return *types_.back();
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  for (const auto& t : types_) {
    if (t->name() == name) return t.get();
  }
  return nullptr;
}

const TypeInfo* TypeRegistry::find(std::type_index id) const {
  for (const auto& t : types_) {
    if (t->id() == id) return t.get();
  }
  return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> result;
  for (const auto& t : types_) result.push_back(t.get());
  std::sort(result.begin(), result.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
  return result;
}

namespace {

std::string demangle(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, so the holder releases it with std::free, not
  // delete.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string result = status == 0 && name ? name.get() : mangled;
  // Only a leading prefix is cut, 8 characters long: furtif::Door becomes Door, while the prefix
  // inside template arguments stays.
  if (result.rfind("furtif::", 0) == 0) result.erase(0, 8);
  return result;
}

}  // namespace

const TypeInfo& typeOf(std::type_index id) {
  if (const TypeInfo* type = TypeRegistry::instance().find(id)) return *type;
  throw std::logic_error("component type " + demangle(id.name()) +
                         " is not registered: add FURTIF_COMPONENT(Type) to its .cpp file");
}

std::string demangledName(const std::type_info& type) { return demangle(type.name()); }

// ---- Field codecs ------------------------------------------------------------------------

namespace {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

[[noreturn]] void wrongType(const char* expected, const Json& found) {
  throw FieldError(std::string("expected ") + expected + ", found " + describe(found));
}

// Kind and range fail with different messages: a string gives "found a string", while 1e39 is a
// number and is quoted as out of range.
float readNumber(const Json& in) {
  if (!in.is_number()) wrongType("a number", in);
  const std::optional<float> value = readFloat32(in);
  if (!value) throw FieldError("expected a finite number within +-3.4e38, found " + quoteJson(in));
  return *value;
}

template <int N, class V>
void readVector(const Json& in, V& out) {
  if (!in.is_array() || in.size() != N) {
    throw FieldError("expected an array of " + std::to_string(N) + " numbers, found " + describe(in));
  }
  // Elements go straight into out, so when element 1 of [1, "x", 3] throws, out[0] already holds
  // 1. The message becomes "element 1: expected a number, found a string".
  for (int i = 0; i < N; ++i) {
    try {
      out[i] = readNumber(in[i]);
    } catch (const FieldError& e) {
      throw FieldError("element " + std::to_string(i) + ": " + e.what());
    }
  }
}

// Floats are dumped with the fewest digits that read back as the same float, so dumps
// stay readable and exact.
double shortestDouble(float value) {
  // Widening 0.1f directly would dump as 0.10000000149011612; by way of the text "0.1" it becomes
  // the double nearest 0.1 and dumps as 0.1. The shortest text of a float is well under 32
  // characters, which leaves a byte for the terminator strtod needs.
  char buffer[32];
  auto [end, ec] = floatToChars(buffer, buffer + sizeof buffer, value);
  *end = '\0';
  return std::strtod(buffer, nullptr);
}

template <int N, class V>
void writeVector(const V& in, Json& out) {
  out = Json::array();
  for (int i = 0; i < N; ++i) out.push_back(shortestDouble(in[i]));
}

}  // namespace

// Accepts a floating value when it is whole, so 3.0 reads as 3, while 3.5, 2147483648 and
// non-numbers give nullopt; the caller words the error.
std::optional<int> readInt32(const Json& in) {
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  // Unsigned first: get<long long> would wrap values past 2^63 to negative ones.
  if (in.is_number_unsigned()) {
    const auto value = in.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(highest)) return std::nullopt;
    return static_cast<int>(value);
  }
  if (in.is_number_integer()) {
    const auto value = in.get<std::int64_t>();
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
  }
  if (in.is_number_float()) {
    const double value = in.get<double>();
    // Both int limits are exact in double, so this test leaves nothing that the cast below could
    // overflow on.
    if (!std::isfinite(value) || value != std::floor(value) || value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
  }
  return std::nullopt;
}

std::optional<float> readFloat32(const Json& in) {
  if (!in.is_number()) return std::nullopt;
  const double value = in.get<double>();
  // Tested before narrowing, since converting a double beyond float's range is undefined. Values
  // within it are rounded: 16777217 reads as 16777216.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(value);
}

void readField(const Json& in, bool& out, FieldReader&) {
  if (!in.is_boolean()) wrongType("true or false", in);
  out = in.get<bool>();
}

void readField(const Json& in, int& out, FieldReader&) {
  const std::optional<int> value = readInt32(in);
  if (!value) {
    if (!in.is_number()) wrongType("an integer", in);
    throw FieldError("expected an integer from -2147483648 to 2147483647, found " + quoteJson(in));
  }
  out = *value;
}

void readField(const Json& in, float& out, FieldReader&) { out = readNumber(in); }

void readField(const Json& in, std::string& out, FieldReader&) {
  if (!in.is_string()) wrongType("a string", in);
  out = in.get<std::string>();
}

void readField(const Json& in, Vector2& out, FieldReader&) { readVector<2>(in, out); }
void readField(const Json& in, Vector3& out, FieldReader&) { readVector<3>(in, out); }
void readField(const Json& in, Vector4& out, FieldReader&) { readVector<4>(in, out); }

void writeField(const bool& in, Json& out) { out = in; }
void writeField(const int& in, Json& out) { out = in; }
void writeField(const float& in, Json& out) { out = shortestDouble(in); }
void writeField(const std::string& in, Json& out) { out = in; }
void writeField(const Vector2& in, Json& out) { writeVector<2>(in, out); }
void writeField(const Vector3& in, Json& out) { writeVector<3>(in, out); }
void writeField(const Vector4& in, Json& out) { writeVector<4>(in, out); }

GameObject* readObjectRef(const Json& in, FieldReader& reader) { return reader.resolveObject(in); }

Transform* transformOf(GameObject* object) { return object ? &object->transform() : nullptr; }

void writeObjectRef(const GameObject* target, Json& out) {
  if (!target) {
    out = nullptr;
  } else if (target->isTemplate() && !target->transform().parent()) {
    // The root of a template is written as an object, {"template": name}, which sets it apart from
    // the plain path string used for any other target, a template's children included.
    out = Json{{"template", target->name()}};
  } else {
    out = target->path();
  }
}

void readField(const Json& in, std::shared_ptr<Material>& out, FieldReader& reader) {
  out = reader.resolveMaterial(in);
}

void writeField(const std::shared_ptr<Material>& in, Json& out) {
  if (in) {
    out = in->name();
  } else {
    out = nullptr;
  }
}

void readArray(const Json& in, std::size_t& count, const std::function<void(std::size_t, const Json&)>& each) {
  if (!in.is_array()) wrongType("an array", in);
  count = in.size();
  for (std::size_t i = 0; i < count; ++i) {
    try {
      each(i, in[i]);
    } catch (const FieldError& e) {
      // Indexes stack up from the outside in: a bad vector component in the third item reads "[2]:
      // element 1: expected a number, found a string". Other exceptions pass through unchanged.
      throw FieldError("[" + std::to_string(i) + "]: " + e.what());
    }
  }
}

void writeArray(std::size_t count, Json& out, const std::function<void(std::size_t, Json&)>& each) {
  out = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    Json element;
    each(i, element);
    out.push_back(std::move(element));
  }
}

}  // namespace furtif

namespace furtif {

// An empty write resets out to {}, so an object with no members is not left as null. Otherwise
// out[key] adds the member, making an object of a null out and keeping members written earlier, so
// an object can be built by one call per key.
void writeMember(Json& out, const std::string& key, const std::function<void(Json&)>& write) {
  if (!write) {
    out = Json::object();
    return;
  }
  write(out[key]);
}

}  // namespace furtif
