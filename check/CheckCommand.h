// `furtif check [MAP...|--all]`: checks Tiled maps with the game's own sight and navigation
// (docs/check.md).
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace furtif::check {

struct CheckOptions {
  std::vector<std::string> maps;  // build-list names or .tmj files
  bool all = false;               // every map of the build list
  std::filesystem::path assets;   // the folder of scenes.json
};

CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options);

// Exit status: 0 when every map passes, 1 when a fault is found, 2 for a bad argument or a map
// the game refuses to load (named, with the place and the fault; the other maps are still checked).
// A failure that is no map's fault stops the run with its message and `furtif sim`'s status for it.
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace furtif::check
