/*
 * Turns a JSON script into steps grouped by frame and runs them on request. Parsing checks the
 * overall shape, then hands each action to the parser registered for its "do" kind, so a malformed
 * action is refused before any step runs. At both stages a ScriptError is rethrown as a
 * SceneError, which adds the file.
 */
#include "engine/sim/Script.h"

#include "engine/scene/SceneLoader.h"
#include "platform/Quote.h"

namespace furtif {

Script Script::load(const std::filesystem::path& file) { return parse(readJsonFile(file), file); }

Script Script::parse(const nlohmann::json& root, const std::filesystem::path& file) {
  Script script;
  script.file_ = file;
  // Throws every time, so the code after each call may rely on the check having passed, as the use
  // of `*parser` below does.
  auto fail = [&](const std::string& where, const std::string& fault) { throw SceneError(file, where, fault); };
  if (!root.is_object()) fail("", R"(expected {"actions": [...]})");
  for (const auto& [key, value] : root.items()) {
    if (key != "actions") fail(key, "unknown key " + quoteText(key) + " (expected actions)");
  }
  auto actions = root.find("actions");
  // A script without "actions" is valid and empty; its lastFrame() is 0.
  if (actions == root.end()) return script;
  if (!actions->is_array()) fail("actions", "expected an array of actions");
  for (std::size_t i = 0; i < actions->size(); ++i) {
    const std::string where = "actions[" + std::to_string(i) + "]";
    const auto& action = (*actions)[i];
    if (!action.is_object()) fail(where, "expected an object");
    auto frame = action.find("frame");
    // The type is tested before the value is read. 0 and 1.0 are both refused, the second because
    // JSON holds it as a float.
    if (frame == action.end() || !frame->is_number_integer() || frame->get<long long>() < 1) {
      fail(where + ".frame", "every action needs a \"frame\" number from 1");
    }
    auto kind = action.find("do");
    if (kind == action.end() || !kind->is_string()) fail(where + ".do", "every action needs a \"do\" string");
    const ScriptActionParser* parser = findScriptAction(kind->get<std::string>());
    if (!parser) {
      std::string known;
      for (const auto& k : scriptActionKinds()) known += (known.empty() ? "" : ", ") + k;
      fail(where + ".do", "unknown action " + quoteText(kind->get<std::string>()) + " (known: " + known + ")");
    }
    try {
      ActionFields fields(action, where);
      ScriptStep step = (*parser)(fields);
      // Must follow the parser, whose reads are what mark keys as known.
      fields.rejectUnknown();
      // The map orders the frames, so actions may be listed in any frame order; those sharing a
      // frame keep their order in the file.
      script.steps_[frame->get<long long>()].push_back({std::move(step), where});
    } catch (const ScriptError& e) {
      fail(e.where(), e.what());
    }
  }
  return script;
}

void Script::runFrame(long long frame, World& world) const {
  auto it = steps_.find(frame);
  if (it == steps_.end()) return;
  for (const Step& step : it->second) {
    try {
      // The first failure ends the frame, and the steps after it do not run.
      step.run(world);
    } catch (const ScriptError& e) {
      throw SceneError(file_, e.where().empty() ? step.where : e.where(),
                       std::string(e.what()) + " (frame " + std::to_string(frame) + ")");
    }
  }
}

}  // namespace furtif
