/*
 * Declares the command line of the bot subcommand and carries it out. Parsing fills a BotOptions;
 * runBot turns its scene into a list of levels, plays them one after another on a temporary
 * preference store, and gives each run a table row and a JSON entry. Output folders are checked
 * before the first level, so a mistyped path fails before any play.
 */
#include "bot/BotCommand.h"

#include <iomanip>
#include <iostream>
#include <unistd.h>

#include "engine/scene/SceneLoader.h"
#include "engine/sim/CliOptions.h"
#include "engine/sim/OutputFile.h"
#include "engine/sim/SimRunner.h"

namespace furtif::bot {

namespace {

bool isLevel(const std::string& name) { return name.starts_with("Niveau") || isArena(name); }

std::vector<LevelChoice> chosenLevels(const std::string& scene, const std::vector<SceneEntry>& buildList) {
  if (scene != "all") {
    const SceneChoice choice = chooseScene(scene, buildList);
    if (choice.index >= 0) return {{buildList[choice.index].name, choice.index, {}}};
    // Index -1 marks a scene given as a file instead of a build-list entry; the file's stem, such
    // as Niveau1 for Niveau1.json, serves as its name.
    return {{choice.file.stem().string(), -1, choice.file}};
  }
  std::vector<LevelChoice> levels;
  for (std::size_t i = 0; i < buildList.size(); ++i) {
    if (isLevel(buildList[i].name)) levels.push_back({buildList[i].name, static_cast<int>(i), {}});
  }
  return levels;
}

// The widths match the header in runBot: 10 + 11 + 8 ends the time column at character 29, where
// "time s" ends. Change both together.
void printRow(std::ostream& out, const LevelRun& run) {
  out << std::left << std::setw(10) << run.scene << std::setw(11) << run.result << std::right << std::fixed
      << std::setprecision(1) << std::setw(8) << run.gameSeconds << std::setw(7) << run.kills << std::setw(8)
      << run.deaths << std::setw(7) << run.shots << std::setw(7) << run.timesSeen << '\n';
}

void requireFolder(const std::optional<std::filesystem::path>& folder, std::string_view option) {
  if (folder && !std::filesystem::is_directory(*folder)) {
    throw std::invalid_argument(std::string(option) + ": the folder " + shownValue(folder->string()) + " does not exist");
  }
}

// The process id keeps bots running at the same time on separate stores; the levels of one run
// share the path.
std::filesystem::path freshStore() {
  return std::filesystem::temp_directory_path() / ("furtif-bot-" + std::to_string(::getpid()) + ".sqlite3");
}

// SQLite can leave a log or journal beside the database, and one left behind could be taken for
// part of the next store at this path. A file that does not exist is no error.
void removeStore(const std::filesystem::path& store) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store.string() + suffix, ignored);
}

}  // namespace

// The callbacks keep a reference to options, so it must outlive the parsing of app.
CLI::App* addBotCommand(CLI::App& app, BotOptions& options) {
  auto* command = app.add_subcommand("bot", "Play levels headless through the player's inputs, report each run");
  command->add_option("--scene", options.scene, "Build-list index, scene name, scene file (.json), or all levels (default: all)")
      ->type_name("INDEX|NAME|FILE|all");
  cli::addSeed(*command, options.run.seed);
  cli::addChecked(*command, "--hands",
                  "How the bot plays: keys (keys and a mouse finger, the default), pad (a gamepad only), touch (touches only)",
                  [&options](const std::string& name) {
                    const std::optional<Hands> hands = handsNamed(name);
                    if (!hands) throw std::invalid_argument("--hands: expected keys, pad or touch, got " + shownValue(name));
                    options.run.hands = *hands;
                  })
      ->type_name("keys|pad|touch");
  cli::addFile(*command, "--report", options.report, "Write the table as JSON");
  cli::addFile(*command, "--record", options.record, "Folder to write each run as a sim script (SCENE.bot.json)");
  cli::addFile(*command, "--dump", options.dump, "Folder to write the world at each run's end (SCENE.dump.json)");
  return command;
}

int runBot(const BotOptions& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path store = freshStore();
  try {
    const auto buildList = loadBuildList(options.assets / "scenes.json");
    const std::vector<LevelChoice> levels = chosenLevels(options.scene, buildList);
    requireFolder(options.record, "--record");
    requireFolder(options.dump, "--dump");
    if (options.report) requireOutputFolder(*options.report, "--report");
    RunSettings settings = options.run;
    settings.prefs = store;
    out << "scene     result       time s  kills  deaths  shots   seen\n";
    nlohmann::json report = nlohmann::json::array();
    bool allPassed = true;
    for (const LevelChoice& level : levels) {
      LevelRun run = playLevel(buildList, level, settings);
      // The next level uses the same path and must not start from what this one saved.
      removeStore(store);
      printRow(out, run);
      allPassed = allPassed && run.passed();
      report.push_back(run.toJson());
      // Written inside the loop, so the files of finished levels remain if a later one throws.
      if (options.record) {
        writeOutputFile(*options.record / (run.scene + ".bot.json"), run.script.dump(1) + '\n', "the recorded run");
      }
      if (options.dump) writeOutputFile(*options.dump / (run.scene + ".dump.json"), run.dump.dump(2) + '\n', "the dump");
    }
    if (options.report) writeOutputFile(*options.report, report.dump(2) + '\n', "the report");
    return allPassed ? 0 : 3;
  } catch (...) {
    // A throw from playLevel skips the removal in the loop, so the store is removed here too.
    removeStore(store);
    return reportFailure(err);
  }
}

}  // namespace furtif::bot
