// `furtif sim`: loads a scene, plays a script with a fixed frame time, writes a dump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/GameSettings.h"
#include "platform/World.h"

namespace furtif {

struct SimOptions {
  std::string scene = "0";  // build-list index, scene name, or a .json scene or .tmj map file
  long long frames = 60;
  float frameTime = 1.0f / 60.0f;
  std::uint32_t seed = 1;
  std::filesystem::path prefs;  // empty: the user's default store
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> dump;
  std::filesystem::path assets;  // folder holding scenes.json
  bool quiet = false;            // no echo of log lines
  bool verbose = false;          // echo debug lines too
  GameSettings settings;         // connectivity address and ad identity
};

// Where a scene argument points: a build-list index, or a file outside the list.
struct SceneChoice {
  int index = -1;
  std::filesystem::path file;
};

// Resolves INDEX | NAME | FILE.json against the build list; throws std::invalid_argument.
SceneChoice chooseScene(const std::string& scene, const std::vector<SceneEntry>& buildList);

// Loads the chosen scene into `world`.
void loadChosenScene(World& world, const SceneChoice& choice);

// Writes `furtif sim`'s dump of `world` to `file` whole, or throws std::runtime_error.
void writeDumpFile(World& world, const std::filesystem::path& file);

// Reports the exception being handled to `err` and returns the exit status for it: 2 for a bad
// scene, script or argument, 1 for anything else (an unusable preferences store included).
// Call it only inside a catch block.
int reportFailure(std::ostream& err);

// Returns the process exit status: 0 on success, 2 for a bad scene, script or argument,
// 1 for a preferences store that cannot be used. Messages go to `err`, the summary to `out`.
int runSim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace furtif
