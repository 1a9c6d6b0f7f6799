// `furtif check`'s work on one map: load it as the game does, run every check of
// check/MapChecks.h, and say what was found.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check/MapChecks.h"
#include "platform/World.h"

namespace furtif::check {

struct MapToCheck {
  std::filesystem::path file;
  int index = -1;  // in the build list; -1 for a map given by its path
};

struct MapReport {
  std::filesystem::path file;
  Faults faults;
  // The game refuses to load the map (the fault names what it refused); nothing else was checked.
  bool refused = false;
};

// A map the game refuses is reported as refused; any other failure is the checker's own and is
// thrown.
MapReport checkMap(const MapToCheck& map, const std::vector<SceneEntry>& buildList, const std::filesystem::path& assets);

// "FILE: PLACE (NAME): fault", the map's place and name left out where there are none.
std::string faultLine(const std::string& file, const Fault& fault);

}  // namespace furtif::check
