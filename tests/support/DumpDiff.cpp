/*
 * Turns two unequal dump texts into one line saying where they part. Both are parsed and walked
 * together, depth first, with the place passed down as a string that grows at each level; the
 * first mismatch ends the walk. When the walk finds nothing, or either text does not parse, the
 * raw bytes decide and a line number is reported.
 */
#include "tests/support/DumpDiff.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace furtif::test {
namespace {

using Json = nlohmann::json;

std::string shown(const Json& value) {
  std::string text = value.dump();
  return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

// An element of a list, named by what identifies it in a dump: an object's path, a component's type.
std::string elementPlace(const std::string& where, std::size_t index, const Json& element) {
  std::string place = where + "[" + std::to_string(index) + "]";
  if (!element.is_object()) return place;
  if (auto path = element.find("path"); path != element.end() && path->is_string()) {
    place += " '" + path->get<std::string>() + "'";
  } else if (auto type = element.find("type"); type != element.end() && type->is_string()) {
    place += " " + type->get<std::string>();
  }
  return place;
}

std::string member(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }

std::optional<std::string> firstDifference(const Json& a, const Json& b, const std::string& where) {
  const std::string place = where.empty() ? "the whole dump" : where;
  // An integer and a float are different types here, so 1 against 1.0 is reported although ==
  // would call them equal.
  if (a.type() != b.type()) return place + ": " + shown(a) + " vs " + shown(b);
  if (a.is_object()) {
    // Json keeps its keys sorted, so the first difference is the first by key name, not by
    // position in the text.
    for (const auto& [key, value] : a.items()) {
      auto other = b.find(key);
      if (other == b.end()) return member(where, key) + ": only in the first";
      if (auto found = firstDifference(value, *other, member(where, key))) return found;
    }
    for (const auto& [key, value] : b.items()) {
      if (!a.contains(key)) return member(where, key) + ": only in the second";
    }
    return std::nullopt;
  }
  if (a.is_array()) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      // Two different objects at one index: say so by their paths, not by their first field.
      if (a[i].is_object() && b[i].is_object() && a[i].contains("path") && a[i].value("path", Json()) != b[i].value("path", Json())) {
        return elementPlace(where, i, a[i]) + " vs " + elementPlace(where, i, b[i]) + ": different objects";
      }
      if (auto found = firstDifference(a[i], b[i], elementPlace(where, i, a[i]))) return found;
    }
    // Checked after the shared elements, so a changed element is reported ahead of a missing one.
    if (a.size() != b.size()) {
      return place + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " entries";
    }
    return std::nullopt;
  }
  if (a != b) return place + ": " + shown(a) + " vs " + shown(b);
  return std::nullopt;
}

std::string firstDifferentLine(const std::string& first, const std::string& second) {
  const auto [at, other] = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
  const long line = 1 + std::count(first.begin(), at, '\n');
  return "line " + std::to_string(line) + " differs (same values, other bytes)";
}

}  // namespace

std::optional<std::string> firstDumpDifference(const std::string& first, const std::string& second) {
  if (first == second) return std::nullopt;
  // With exceptions off, bad input gives a discarded value instead of a throw.
  const Json a = Json::parse(first, nullptr, false);
  const Json b = Json::parse(second, nullptr, false);
  if (!a.is_discarded() && !b.is_discarded()) {
    if (auto found = firstDifference(a, b, "")) return found;
  }
  return firstDifferentLine(first, second);
}

}  // namespace furtif::test
