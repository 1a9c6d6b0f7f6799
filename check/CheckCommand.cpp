/*
 * Adds the `check` subcommand and runs it. The arguments are first resolved against the build list
 * into maps to check, then each map is checked and its report printed before the next begins.
 * Findings in a map add up to the exit status, while an exception ends the run through
 * `reportFailure`.
 */
#include "check/CheckCommand.h"

#include <iostream>

#include "check/MapChecker.h"
#include "engine/scene/SceneLoader.h"
#include "engine/sim/ArgumentChecks.h"
#include "engine/scene/TiledMapImporter.h"
#include "engine/sim/SimRunner.h"
#include "platform/Quote.h"

namespace furtif::check {

namespace {

// The position in the build list is kept as the index, counted over all its entries, so skipped
// scenes that are not Tiled maps still take up a number.
std::vector<MapToCheck> everyMap(const std::vector<SceneEntry>& buildList) {
  std::vector<MapToCheck> maps;
  for (std::size_t i = 0; i < buildList.size(); ++i) {
    if (isTiledMapFile(buildList[i].file)) maps.push_back({buildList[i].file, static_cast<int>(i)});
  }
  return maps;
}

// A name or a file, as `furtif sim --scene` takes it; it must be a Tiled map.
MapToCheck mapNamed(const std::string& argument, const std::vector<SceneEntry>& buildList) {
  const SceneChoice choice = chooseScene(argument, buildList);
  if (!isTiledMapFile(choice.file)) {
    throw std::invalid_argument(shownValue(argument) + " is not a Tiled map (.tmj)");
  }
  // A negative index means the choice is not a build-list entry, so the file has to exist on its
  // own.
  if (choice.index < 0 && !std::filesystem::is_regular_file(choice.file)) {
    throw std::invalid_argument("no map " + shownValue(argument) + ": the file does not exist");
  }
  return {choice.file, choice.index};
}

std::string shownFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return file.string();
  // From /a/b, the file /a/b/maps/x.tmj shows as maps/x.tmj. One that would need a leading ".."
  // keeps the path it was given with, as does any file when the current folder cannot be read.
  const std::filesystem::path near = file.lexically_proximate(here);
  return near.empty() || near.begin()->string() == ".." ? file.string() : near.string();
}

void printReport(const MapReport& report, std::ostream& out) {
  const std::string file = shownFile(report.file);
  for (const Fault& fault : report.faults) out << faultLine(file, fault) << '\n';
  // Tested before the fault count, so a refused map never reads as passing, even with no faults
  // listed.
  if (report.refused) out << file << ": refused by the game, not checked further\n";
  else if (report.faults.empty()) out << file << ": passes\n";
  else out << file << ": " << report.faults.size() << (report.faults.size() == 1 ? " fault\n" : " faults\n");
}

}  // namespace

// The parser writes into `options` when it parses, later than this call, so `options` must outlive
// it. The assets folder is not filled in here.
CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options) {
  auto* command = app.add_subcommand("check", "Check Tiled maps with the game's own sight and navigation");
  command->add_option("maps", options.maps, "Build-list names or .tmj files")->type_name("MAP");
  command->add_flag("--all", options.all, "Every map of the build list");
  return command;
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<MapToCheck> maps;
  std::vector<SceneEntry> buildList;
  try {
    buildList = loadBuildList(options.assets / "scenes.json");
    // The two sides are equal in both wrong cases: --all together with maps, and neither of them.
    if (options.all == !options.maps.empty()) throw std::invalid_argument("give the maps to check or --all (not both)");
    maps = options.all ? everyMap(buildList) : std::vector<MapToCheck>{};
    // Every argument is resolved before the first check, so one bad name stops the run before any
    // report is printed.
    for (const std::string& argument : options.maps) maps.push_back(mapNamed(argument, buildList));
  } catch (...) {
    return reportFailure(err);
  }
  bool refused = false, faulty = false;
  try {
    for (const MapToCheck& map : maps) {
      const MapReport report = checkMap(map, buildList, options.assets);
      printReport(report, out);
      refused = refused || report.refused;
      faulty = faulty || !report.faults.empty();
    }
  } catch (...) {
    // Not the map's fault: the checker itself could not go on.
    return reportFailure(err);
  }
  // A refusal outranks faults: one refused map and one faulty map give 2.
  return refused ? 2 : faulty ? 1 : 0;
}

}  // namespace furtif::check
