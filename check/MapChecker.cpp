#include "check/MapChecker.h"

#include <algorithm>

#include "engine/scene/SceneError.h"

namespace furtif::check {

namespace {

// The first frame is the game's default one, as `furtif sim` and the bot step it.
constexpr float firstFrame = 1.0f / 60.0f;

Fault refusal(const std::filesystem::path& file, const SceneError& e) {
  if (e.file() != file) return {{}, e.what()};
  std::string name;
  try {
    name = nameInMap(readJsonFile(file), e.where());
  } catch (const SceneError&) {
    // The map itself is unreadable: the refusal already says so.
  }
  return {{e.where(), name}, e.fault()};
}

void removeRepeats(Faults& faults) {
  Faults kept;
  for (Fault& fault : faults) {
    const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const Fault& k) {
      return k.object.place == fault.object.place && k.what == fault.what;
    });
    if (!repeated) kept.push_back(std::move(fault));
  }
  faults = std::move(kept);
}

}  // namespace

MapReport checkMap(const MapToCheck& map, const std::vector<SceneEntry>& buildList, const std::filesystem::path& assets) {
  MapReport report{map.file, {}, false};
  try {
    LoadedMap loaded(map.file, map.index, buildList, assets);
    checkExitScenes(loaded, report.faults);
    checkPlacement(loaded, report.faults);
    checkExitReach(loaded, report.faults);
    checkPatrols(loaded, report.faults);
    loaded.world().step(firstFrame);
    checkStartUnseen(loaded, report.faults);
    checkPostsFromBehind(loaded, report.faults);
  } catch (const SceneError& e) {
    report.refused = true;
    report.faults.push_back(refusal(map.file, e));
  } catch (const std::exception& e) {
    report.refused = true;
    report.faults.push_back({{}, e.what()});
  }
  removeRepeats(report.faults);
  return report;
}

std::string faultLine(const std::string& file, const Fault& fault) {
  std::string line = file + ": ";
  if (!fault.object.place.empty()) {
    line += fault.object.place;
    if (!fault.object.name.empty()) line += " (" + fault.object.name + ")";
    line += ": ";
  }
  return printable(line + fault.what);
}

}  // namespace furtif::check
