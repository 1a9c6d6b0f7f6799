/*
 * Walks a template recursively and builds a filled copy of it: strings become worked-out numbers,
 * referenced values or text, arrays and objects are rebuilt item by item, and other values pass
 * through. The caller's MapValues supplies what references and expression names stand for. An
 * unset reference travels as an Absent exception to the nearest enclosing object entry, which is
 * then dropped, or up to fillMapTemplate, which returns nothing.
 */
#include "engine/scene/MapTemplate.h"

#include <string>

namespace furtif {

namespace {

// Caught by the nearest object entry in fill. Arrays do not catch it, so one unset item drops the
// whole array together with the key that holds it.
struct Absent {};

// The size test leaves out "{}", and the search from index 1 must hit the last character, so
// "{a}{b}" is not a single reference and goes to fillText, which joins both as text.
bool isReference(std::string_view text) {
  return text.size() > 2 && text.front() == '{' && text.back() == '}' &&
         text.find_first_of("{}", 1) == text.size() - 1;
}

std::string asText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// A text with references written into it; Absent when one is unset, null when one is null.
Json fillText(const std::string& text, const MapValues& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    const std::size_t close = text.find('}', open);
    if (close == std::string::npos) throw MapTemplateError("unclosed '{' in \"" + text + "\"");
    out += text.substr(at, open - at);
    const std::optional<Json> value = values.value(std::string_view(text).substr(open + 1, close - open - 1));
    if (!value) throw Absent{};
    // One null reference makes the whole text null, whatever was already written to out.
    if (value->is_null()) return nullptr;
    out += asText(*value);
    at = close + 1;
  }
  return out;
}

Json fillString(const std::string& text, const MapValues& values) {
  if (!text.empty() && text.front() == '=') {
    try {
      return evaluateMapExpression(std::string_view(text).substr(1),
                                   [&](std::string_view name) { return values.number(name); });
    } catch (const MapExpressionError& error) {
      throw MapTemplateError(error.what());
    }
  }
  if (isReference(text)) {
    std::optional<Json> value = values.value(std::string_view(text).substr(1, text.size() - 2));
    if (!value) throw Absent{};
    return std::move(*value);
  }
  return fillText(text, values);
}

Json fill(const Json& pattern, const MapValues& values) {
  if (pattern.is_string()) return fillString(pattern.get<std::string>(), values);
  if (pattern.is_array()) {
    Json out = Json::array();
    for (const Json& item : pattern) out.push_back(fill(item, values));
    return out;
  }
  if (pattern.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : pattern.items()) {
      try {
        Json name = fillText(key, values);
        if (!name.is_string()) throw MapTemplateError("the key \"" + key + "\" refers to nothing");
        // The right side is evaluated before the key is created, so an Absent thrown by it leaves
        // no null entry behind.
        out[name.get<std::string>()] = fill(item, values);
      } catch (const Absent&) {
        // Left to the prefab.
      }
    }
    return out;
  }
  // Written as the scene's fields take it, so a template says 1.02 and means the field's 1.02.
  if (pattern.is_number_float()) return static_cast<double>(pattern.get<float>());
  return pattern;
}

}  // namespace

std::optional<float> MapValues::number(std::string_view name) const {
  const std::optional<Json> found = value(name);
  if (!found || !found->is_number()) return std::nullopt;
  return found->get<float>();
}

std::optional<Json> fillMapTemplate(const Json& pattern, const MapValues& values) {
  try {
    return fill(pattern, values);
  } catch (const Absent&) {
    return std::nullopt;
  }
}

}  // namespace furtif
