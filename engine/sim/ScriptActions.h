// The kinds of action a `furtif sim` script can hold ("call", "set", "pref", ...).
//
// Each kind registers a parser once (FURTIF_SCRIPT_ACTION). The parser checks the action's JSON
// when the script is loaded, throwing ScriptError with the field at fault, and returns what to
// do when the action's frame comes: it runs at the start of that frame, before the world steps.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace furtif {

class World;

// `where` is the JSON path of the fault inside the script ("actions[3].object").
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string where, const std::string& message)
      : std::runtime_error(message), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

using ScriptStep = std::function<void(World&)>;

// Reads fields of one action and reports unknown or missing ones with their JSON path.
class ActionFields {
 public:
  ActionFields(const nlohmann::json& action, std::string path);

  const std::string& path() const { return path_; }
  const nlohmann::json& json() const { return action_; }

  std::string requireString(std::string_view key);
  int requireInt(std::string_view key);
  float requireFloat(std::string_view key);
  const nlohmann::json& require(std::string_view key);
  const nlohmann::json* optional(std::string_view key);
  std::string optionalString(std::string_view key, std::string fallback);
  int optionalInt(std::string_view key, int fallback);
  float optionalFloat(std::string_view key, float fallback);

  // Throws for any key no accessor asked for; call it last.
  void rejectUnknown() const;
  [[noreturn]] void fail(std::string_view key, const std::string& message) const;

 private:
  const nlohmann::json& action_;
  std::string path_;
  std::vector<std::string> used_;
};

using ScriptActionParser = std::function<ScriptStep(ActionFields&)>;

void registerScriptAction(std::string kind, ScriptActionParser parser);
const ScriptActionParser* findScriptAction(std::string_view kind);
std::vector<std::string> scriptActionKinds();

}  // namespace furtif

#define FURTIF_SCRIPT_ACTION(name, kind, parser)                                                \
  [[maybe_unused]] static const bool furtifScriptAction_##name = [] {                           \
    ::furtif::registerScriptAction(kind, parser);                                                 \
    return true;                                                                                 \
  }();
