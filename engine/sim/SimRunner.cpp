/*
 * Resolves the options into a scene, an optional script and a world, steps that world a set number
 * of frames, then writes the dump and prints a summary. Failures inside runSim travel as
 * exceptions to reportFailure, which turns them into a message and an exit status. Options, build
 * list and script are checked before the world is built, so a bad one ends the run before a frame
 * is played.
 */
#include "engine/sim/SimRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>

#include "engine/scene/SceneLoader.h"
#include "engine/scene/TiledMapImporter.h"
#include "engine/sim/ArgumentChecks.h"
#include "engine/sim/OutputFile.h"
#include "engine/sim/Script.h"
#include "engine/sim/WorldDump.h"

namespace furtif {

// Tries an index first, then a name, then a file. Text made only of digits is taken as an index,
// so a scene named "12" cannot be reached by its name.
SceneChoice chooseScene(const std::string& scene, const std::vector<SceneEntry>& buildList) {
  const bool numeric = !scene.empty() && std::all_of(scene.begin(), scene.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (numeric) {
    // Too many digits for any index is out of the list too (not a failure of the conversion).
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(scene.data(), scene.data() + scene.size(), index);
    // On overflow from_chars leaves index at 0, so without the error test a far too long number
    // would select scene 0.
    if (error != std::errc{} || index >= buildList.size()) {
      throw std::invalid_argument("scene " + shownValue(scene) + " is not in the build list (it has " +
                                  std::to_string(buildList.size()) + " scenes)");
    }
    return {static_cast<int>(index), buildList[index].file};
  }
  for (std::size_t i = 0; i < buildList.size(); ++i) {
    if (buildList[i].name == scene) return {static_cast<int>(i), buildList[i].file};
  }
  const std::filesystem::path file(scene);
  if (file.extension() == ".json" || isTiledMapFile(file)) {
    std::error_code ec;
    for (std::size_t i = 0; i < buildList.size(); ++i) {
      // A listed scene keeps its index however its path is spelled. The error_code form returns
      // false for a path that does not exist instead of throwing.
      if (std::filesystem::equivalent(buildList[i].file, file, ec)) return {static_cast<int>(i), buildList[i].file};
    }
    refuseFolder(file, "--scene");
    return {-1, file};
  }
  throw std::invalid_argument("no scene " + shownValue(scene) + ": give a build-list index, a scene name, a .json scene or a .tmj map");
}

void writeDumpFile(World& world, const std::filesystem::path& file) {
  // The whole text is built before writeOutputFile is called, so a failure while building it
  // touches no file.
  writeOutputFile(file, dumpWorld(world).dump(2) + '\n', "the dump");
}

void loadChosenScene(World& world, const SceneChoice& choice) {
  if (choice.index >= 0) {
    world.loadSceneNow(choice.index);
  } else {
    world.loadSceneFileNow(choice.file);
  }
}

namespace {

// Enough for the frame time at the largest time scale: a run never drops physics time, and its
// work per frame stays bounded (300,000 steps for a minute at scale 100).
int simFixedStepsPerFrame(float frameTime) {
  // With a largest scale of 100 and a fixed step of 0.02 s, a frame of 1/60 s gives 83.3, rounded
  // up to 84, plus one spare: 85. The max below keeps the ordinary limit as a floor.
  const double steps = std::ceil(static_cast<double>(frameTime) * Time::maxTimeScale / Time::fixedDelta) + 1.0;
  return static_cast<int>(std::max<double>(steps, Time::maxFixedStepsPerFrame));
}

void printSummary(World& world, std::ostream& out) {
  // std::fixed and the precision stay set on the stream, so floating-point preferences below also
  // print with two decimals.
  out << "scene " << world.currentSceneIndex() << " '" << world.currentSceneName() << "': "
      << world.time().frameCount() << " frames, " << std::fixed << std::setprecision(2) << world.time().sinceStart()
      << " s of game time, " << world.objects().size() << " objects, " << world.log().lines().size()
      << " log lines\n";
  for (const auto& [key, value] : world.prefs().all()) {
    out << "  " << key << " = ";
    std::visit([&](const auto& v) { out << v; }, value);
    out << '\n';
  }
}

}  // namespace

int runSim(const SimOptions& options, std::ostream& out, std::ostream& err) {
  try {
    if (options.frames < 1 || options.frames > maxFrames) parseFrames(std::to_string(options.frames), "--frames");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(options.frameTime > 0.0f && options.frameTime <= maxSimFrameTime)) {
      parseSimFrameTime(std::to_string(options.frameTime), "--dt");
    }
    // The dump is written last, so its folder is checked now rather than after all the frames have
    // been played.
    if (options.dump) requireOutputFolder(*options.dump, "--dump");
    const auto buildList = loadBuildList(options.assets / "scenes.json");
    const SceneChoice choice = chooseScene(options.scene, buildList);
    std::optional<Script> script;
    if (options.script) {
      refuseFolder(*options.script, "--script");
      script = Script::load(*options.script);
    }
    // Declared before the world, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the store outlives the world.
    Preferences prefs(options.prefs.empty() ? Preferences::defaultPath() : options.prefs);
    World world({.seed = options.seed, .preferences = &prefs, .logEcho = options.quiet ? nullptr : &err,
                 .buildList = buildList, .maxFrameDelta = std::numeric_limits<float>::infinity(),
                 .maxFixedStepsPerFrame = simFixedStepsPerFrame(options.frameTime), .assets = options.assets});
    world.log().setShowDebug(options.verbose);
    // Set before the scene loads, so code that runs during loading already finds these settings.
    world.service<Settings>().setGame(options.settings);
    loadChosenScene(world, choice);
    for (long long frame = 1; frame <= options.frames; ++frame) {
      // Frames count from 1, and the script acts before the step of the same number, so that step
      // sees its effects.
      if (script) script->runFrame(frame, world);
      world.step(options.frameTime);
    }
    // A dump that fails throws past the summary, so a printed summary means the dump was written.
    if (options.dump) writeDumpFile(world, *options.dump);
    printSummary(world, out);
    return 0;
  } catch (...) {
    return reportFailure(err);
  }
}

int reportFailure(std::ostream& err) {
  try {
    // Rethrows the current exception to sort it by type. With none being handled, this statement
    // would end the process through std::terminate. The std::exception handler must come after the
    // narrower ones, or bad arguments would return 1.
    throw;
  } catch (const SceneError& e) {
    err << "furtif: " << e.what() << '\n';
    return 2;
  } catch (const std::invalid_argument& e) {
    err << "furtif: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "furtif: " << e.what() << '\n';
    return 1;
  } catch (...) {
    err << "furtif: stopped by an unexpected failure\n";
    return 1;
  }
}

}  // namespace furtif
