#include "check/MapChecker.h"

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
  }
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
