/*
 * Holds the table of action kinds and the field reader their parsers use. FURTIF_SCRIPT_ACTION
 * fills the table during static initialization, and Script::parse looks kinds up in it later.
 * ActionFields notes each key a parser asks for, so that a final pass can refuse a misspelled
 * optional key instead of silently using its default.
 */
#include "engine/sim/ScriptActions.h"

#include <algorithm>
#include <map>

#include "platform/Component.h"
#include "platform/Quote.h"
#include "platform/Reflection.h"

namespace furtif {

namespace {

std::map<std::string, ScriptActionParser, std::less<>>& parsers() {
  // Built on first use, so registrations from other source files work in whatever order their
  // statics are initialized.
  static std::map<std::string, ScriptActionParser, std::less<>> registry;
  return registry;
}

}  // namespace

// Registering a kind twice keeps the later parser.
void registerScriptAction(std::string kind, ScriptActionParser parser) { parsers()[std::move(kind)] = std::move(parser); }

// The pointer leads into the map and survives later registrations, since std::map does not move
// its entries.
const ScriptActionParser* findScriptAction(std::string_view kind) {
  auto it = parsers().find(kind);
  return it == parsers().end() ? nullptr : &it->second;
}

std::vector<std::string> scriptActionKinds() {
  std::vector<std::string> kinds;
  for (const auto& [kind, parser] : parsers()) kinds.push_back(kind);
  return kinds;
}

// `action_` is a reference, so the JSON must outlive this reader.
ActionFields::ActionFields(const nlohmann::json& action, std::string path) : action_(action), path_(std::move(path)) {}

void ActionFields::fail(std::string_view key, const std::string& message) const {
  throw ScriptError(key.empty() ? path_ : path_ + "." + std::string(key), message);
}

const nlohmann::json* ActionFields::optional(std::string_view key) {
  // Noted even when the key is absent. The typed optional readers note a present key twice, which
  // does no harm.
  used_.emplace_back(key);
  auto it = action_.find(key);
  return it == action_.end() ? nullptr : &*it;
}

const nlohmann::json& ActionFields::require(std::string_view key) {
  const nlohmann::json* value = optional(key);
  // Reported on the action's path, as there is no field to point at.
  if (!value) fail("", "missing \"" + std::string(key) + "\"");
  return *value;
}

std::string ActionFields::requireString(std::string_view key) {
  const auto& value = require(key);
  if (!value.is_string()) fail(key, "expected a string");
  return value.get<std::string>();
}

int ActionFields::requireInt(std::string_view key) {
  const auto& value = require(key);
  // 2.0 is refused here as a float, while 3000000000 passes and gets the range message below.
  if (!value.is_number_integer()) fail(key, "expected an integer");
  const std::optional<int> v = readInt32(value);
  if (!v) fail(key, "expected an integer from -2147483648 to 2147483647, found " + quoteJson(value));
  return *v;
}

float ActionFields::requireFloat(std::string_view key) {
  const auto& value = require(key);
  if (!value.is_number()) fail(key, "expected a number");
  const std::optional<float> v = readFloat32(value);
  if (!v) fail(key, "expected a finite number within +-3.4e38, found " + quoteJson(value));
  return *v;
}

std::string ActionFields::optionalString(std::string_view key, std::string fallback) {
  // The fallback covers only an absent key; a present one of the wrong type still fails.
  return optional(key) ? requireString(key) : fallback;
}

int ActionFields::optionalInt(std::string_view key, int fallback) { return optional(key) ? requireInt(key) : fallback; }

float ActionFields::optionalFloat(std::string_view key, float fallback) {
  return optional(key) ? requireFloat(key) : fallback;
}

void ActionFields::rejectUnknown() const {
  for (const auto& [key, value] : action_.items()) {
    // Script::parse reads these two straight from the JSON, so they may never have been noted in
    // `used_`.
    if (key == "frame" || key == "do") continue;
    if (std::find(used_.begin(), used_.end(), key) == used_.end()) fail(key, "unknown key " + quoteText(key));
  }
}

}  // namespace furtif
