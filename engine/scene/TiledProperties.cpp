/*
 * Reads a map element's custom properties into a checked list and turns single entries into typed
 * values. The read step checks the list's shape up front: names, duplicates and the presence of a
 * value. Whether an entry suits its use is decided later, when a getter asks for it by name: typed
 * compares the declared type, then the getter checks the JSON value itself. An absent property
 * gives an empty result rather than an error, so defaults stay with the caller. Unknown names are
 * caught by allowOnly, which the caller must invoke separately.
 */
#include "engine/scene/TiledProperties.h"

#include <algorithm>

#include "platform/Quote.h"
#include "platform/Component.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Copies the views into owned strings, so the initializer-list overloads can share the vector
// versions of allowOnly and choice.
std::vector<std::string> namesOf(std::initializer_list<std::string_view> names) {
  return {names.begin(), names.end()};
}

// Reads hex digits of either case, high digit first: "1f" gives 1, then 1 * 16 + 15 = 31. One bad
// character makes the whole result empty.
std::optional<int> hexByte(std::string_view two) {
  int value = 0;
  for (char c : two) {
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::optional<Color> parseTiledColor(std::string_view text) {
  // With the '#' removed this leaves 6 or 8 digits, so the loop below always cuts full pairs.
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  std::string_view digits = text.substr(1);
  int bytes[4] = {255, 0, 0, 0};  // alpha, red, green, blue
  // Six digits carry no alpha, so their pairs start at slot 1 and alpha keeps its 255. "#80FF0000"
  // fills from slot 0 with 128, 255, 0, 0 and becomes red 1, green 0, blue 0, alpha about 0.5.
  const std::size_t first = digits.size() == 8 ? 0 : 1;
  for (std::size_t i = 0; i * 2 < digits.size(); ++i) {
    const auto byte = hexByte(digits.substr(i * 2, 2));
    if (!byte) return std::nullopt;
    bytes[first + i] = *byte;
  }
  return Color(bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f, bytes[0] / 255.0f);
}

TiledProperties TiledProperties::read(const Json& owner, const std::string& where, const TiledJson& json) {
  TiledProperties properties;
  // The reader is kept by value, so getters called after this returns can still report against the
  // right file.
  properties.json_ = json;
  if (!json.find(owner, "properties")) return properties;
  const Json& list = json.array(owner, "properties", where);
  const std::string listWhere = TiledJson::member(where, "properties");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = TiledJson::item(listWhere, i);
    const Json& entry = json.requireObject(list[i], at);
    TiledProperty property;
    property.name = json.text(entry, "name", at);
    // Tiled's map format treats a property without a type as a string.
    property.type = json.optionalText(entry, "type", at).value_or("string");
    property.value = json.require(entry, "value", at);
    property.where = at;
    // Must run before the push_back, or the property would find itself. Names therefore stay
    // unique, and find has a single possible answer.
    if (properties.find(property.name)) json.fail(at, "property " + quoteText(property.name) + " is set twice");
    properties.list_.push_back(std::move(property));
  }
  return properties;
}

void TiledProperties::allowOnly(std::initializer_list<std::string_view> known, std::string_view owner) const {
  allowOnly(namesOf(known), owner);
}

// Stops at the first unknown name in file order. An empty known list refuses any property, and the
// message then says "none" was expected.
void TiledProperties::allowOnly(const std::vector<std::string>& known, std::string_view owner) const {
  for (const TiledProperty& property : list_) {
    if (std::find(known.begin(), known.end(), property.name) != known.end()) continue;
    const std::string expected = known.size() == 0 ? "none" : listed(known);
    json_.fail(property.where, "unknown property " + quoteText(property.name) + " on " + std::string(owner) +
                                   " (expected " + expected + ")");
  }
}

// The pointer refers into list_, so it must not outlive this object.
const TiledProperty* TiledProperties::find(std::string_view name) const {
  for (const TiledProperty& property : list_) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::string TiledProperties::placeOf(std::string_view name, const std::string& fallback) const {
  const TiledProperty* property = find(name);
  return property ? property->where : fallback;
}

// Checks the type the map declares, not the value. A hand-edited file can declare "int" and hold
// text, which is why the getters test the JSON value as well.
const TiledProperty* TiledProperties::typed(std::string_view name,
                                            std::initializer_list<std::string_view> types) const {
  const TiledProperty* property = find(name);
  if (!property) return nullptr;
  if (std::find(types.begin(), types.end(), property->type) == types.end()) {
    json_.fail(property->where, "property " + quoteText(property->name) + " must be of type " + listed(namesOf(types)) +
                                    ", not " + quoteText(property->type));
  }
  return property;
}

std::optional<std::string> TiledProperties::text(std::string_view name) const {
  const TiledProperty* property = typed(name, {"string"});
  if (!property) return std::nullopt;
  if (!property->value.is_string()) json_.fail(property->where, "expected a string value, found " + quoteJson(property->value));
  return property->value.get<std::string>();
}

std::optional<double> TiledProperties::number(std::string_view name) const {
  const TiledProperty* property = typed(name, {"float", "int"});
  if (!property) return std::nullopt;
  const std::optional<float> value = readFloat32(property->value);
  if (!value) json_.fail(property->where, "expected a finite number, found " + quoteJson(property->value));
  // The value has passed through a 32-bit float, so 0.1 comes back as about 0.1000000015 even
  // though the result is a double.
  return *value;
}

std::optional<Color> TiledProperties::color(std::string_view name) const {
  const TiledProperty* property = typed(name, {"color"});
  if (!property) return std::nullopt;
  // Has to come before the parse, which would give nothing for the empty text and so lead to a
  // refusal.
  if (property->value.is_string() && property->value.get_ref<const std::string&>().empty()) return std::nullopt;
  const auto color = property->value.is_string() ? parseTiledColor(property->value.get_ref<const std::string&>())
                                                 : std::nullopt;
  if (!color) json_.fail(property->where, "expected a colour \"#AARRGGBB\" or \"#RRGGBB\", found " + quoteJson(property->value));
  return color;
}

std::optional<std::int64_t> TiledProperties::object(std::string_view name) const {
  const TiledProperty* property = typed(name, {"object"});
  if (!property) return std::nullopt;
  const std::optional<int> id = readInt32(property->value);
  if (!id || *id < 0) json_.fail(property->where, "expected an object id, found " + quoteJson(property->value));
  // Negative ids were refused above, so what remains is 0 for no object or a positive id. The id
  // is not looked up here; whether such an object exists is for the caller to check.
  if (*id == 0) return std::nullopt;
  return *id;
}

int TiledProperties::choice(std::string_view name, std::initializer_list<std::string_view> choices, int absent) const {
  return choice(name, namesOf(choices), absent);
}

std::optional<bool> TiledProperties::flag(std::string_view name) const {
  const TiledProperty* property = typed(name, {"bool"});
  if (!property) return std::nullopt;
  if (!property->value.is_boolean()) json_.fail(property->where, "expected true or false, found " + quoteJson(property->value));
  return property->value.get<bool>();
}

Json colorJson(Color c) { return Json::array({c.r, c.g, c.b, c.a}); }

std::string withArticle(const std::string& word) {
  const bool vowel = !word.empty() && std::string("AEIOUaeiou").find(word[0]) != std::string::npos;
  return (vowel ? "an " : "a ") + word;
}

// The result is a position in choices, so the order of that list is part of the caller's contract:
// with {"floor", "wall"}, "wall" gives 1. The absent value is returned unchecked and may lie
// outside the list.
int TiledProperties::choice(std::string_view name, const std::vector<std::string>& choices, int absent) const {
  const std::optional<std::string> value = text(name);
  if (!value) return absent;
  const auto it = std::find(choices.begin(), choices.end(), *value);
  if (it == choices.end()) {
    // This find cannot be null, because text has already returned a value for the same name.
    json_.fail(find(name)->where, "unknown " + std::string(name) + " " + quoteText(*value) + " (expected " +
                                      listed(choices) + ")");
  }
  return static_cast<int>(it - choices.begin());
}

}  // namespace furtif
