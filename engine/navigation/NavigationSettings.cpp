/*
 * Reads the bake's settings from JSON, starting from the defaults and overwriting the fields that
 * the section names. It walks the section's own keys rather than a list of known ones, which is
 * how a misspelt name gets noticed. The first bad entry throws, so no half-read settings are
 * returned.
 */
#include "engine/navigation/NavigationSettings.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/Component.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

float readSetting(const Json& section, const std::string& key, float low, float high) {
  const Json& value = section.at(key);
  if (!value.is_number()) {
    throw FieldError("navigation." + key + ": expected a number, got " + quoteJson(value));
  }
  // Checked before narrowing: a double past the float range has no float value.
  const std::optional<float> checked = readFloat32(value);
  // A number without a float value is replaced by one just past the range, 11 for a limit of 10,
  // so the test below rejects it. The negated form of that test rejects NaN too.
  const float v = checked.value_or(high + 1.0f);
  if (!(v >= low && v <= high)) {
    throw FieldError("navigation." + key + ": " + quoteJson(value) + " is outside " + std::to_string(low) + ".." +
                     std::to_string(high));
  }
  return v;
}

}  // namespace

NavMeshSettings readNavigationSettings(const Json& section) {
  if (!section.is_object()) throw FieldError("navigation: expected an object, got " + quoteJson(section));
  NavMeshSettings s;
  // Both cell sizes have lower bounds above zero because the bake divides by them.
  for (const auto& [key, value] : section.items()) {
    if (key == "agentRadius") s.agentRadius = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentHeight") s.agentHeight = readSetting(section, key, 0.01f, 20.0f);
    else if (key == "agentClimb") s.agentClimb = readSetting(section, key, 0.0f, 10.0f);
    else if (key == "agentSlope") s.agentSlope = readSetting(section, key, 0.0f, 89.0f);
    else if (key == "cellSize") s.cellSize = readSetting(section, key, 0.02f, 5.0f);
    else if (key == "cellHeight") s.cellHeight = readSetting(section, key, 0.01f, 5.0f);
    else {
      throw FieldError("navigation: unknown setting " + quoteText(key) +
                       " (known: agentRadius, agentHeight, agentClimb, agentSlope, cellSize, cellHeight)");
    }
  }
  return s;
}

}  // namespace furtif
