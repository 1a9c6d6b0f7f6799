/*
 * Collects a session's actions in memory as JSON, in the order they are added, and writes them out
 * as one script. The constructor puts the preferences first.
 */
#include "front/SessionRecorder.h"

#include <stdexcept>
#include <variant>

#include "engine/sim/OutputFile.h"
#include "platform/World.h"

namespace furtif::front {

SessionRecorder::SessionRecorder(World& world) {
  for (const auto& [key, value] : world.prefs().all()) {
    nlohmann::json action{{"do", "pref"}, {"key", key}};
    // A value that is not an int must be a string, or std::get throws.
    if (const int* number = std::get_if<int>(&value)) action["int"] = *number;
    else action["string"] = std::get<std::string>(value);
    add(1, std::move(action));
  }
}

void SessionRecorder::add(long long frame, nlohmann::json action) {
  nlohmann::json entry{{"frame", frame}};
  // A "frame" key inside the action would replace the one given here.
  for (auto& [key, value] : action.items()) entry[key] = value;
  actions_.push_back(std::move(entry));
}

void SessionRecorder::addStamped(nlohmann::json action) { actions_.push_back(std::move(action)); }

nlohmann::json SessionRecorder::script() const { return {{"actions", actions_}}; }

void SessionRecorder::write(const std::filesystem::path& file) const {
  writeOutputFile(file, script().dump(1) + '\n', "the recording");
}

}  // namespace furtif::front
