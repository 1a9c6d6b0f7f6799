// A `furtif sim` script: actions keyed by the frame (from 1) before which they run.
// Format: docs/sim.md.
#pragma once

#include <filesystem>
#include <map>
#include <vector>

#include "engine/sim/ScriptActions.h"

namespace furtif {

class Script {
 public:
  // Throws SceneError naming the file and the action at fault.
  static Script load(const std::filesystem::path& file);
  static Script parse(const nlohmann::json& root, const std::filesystem::path& file);

  // Runs the actions of `frame`; a failing action throws SceneError.
  void runFrame(long long frame, World& world) const;
  long long lastFrame() const { return steps_.empty() ? 0 : steps_.rbegin()->first; }

 private:
  struct Step {
    ScriptStep run;
    std::string where;
  };
  std::filesystem::path file_;
  std::map<long long, std::vector<Step>> steps_;
};

}  // namespace furtif
