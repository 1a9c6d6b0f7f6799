/*
 * Bakes by loading: each selected scene is loaded into a World of its own, and the result is then
 * read back from that world's navigation service. The cache folder is set for the process before
 * any world is built, and one scratch preferences store serves all the scenes of a run. An
 * exception stops the remaining scenes and is turned into the exit code by reportFailure.
 */
#include "engine/sim/BakeCommand.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "engine/navigation/DetourNavigation.h"
#include "engine/navigation/NavMeshCache.h"
#include "engine/scene/SceneLoader.h"
#include "engine/sim/SimRunner.h"
#include "platform/Preferences.h"
#include "platform/World.h"

namespace furtif {

namespace {

// Loading a scene bakes its mesh into the cache, or finds it there.
void bakeScene(const std::vector<SceneEntry>& buildList, const SceneChoice& choice, Preferences& prefs,
               const std::string& name, bool quiet, std::ostream& out) {
  World world({.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = buildList});
  loadChosenScene(world, choice);
  // The cast is unchecked: it relies on the world's Navigation service being a DetourNavigation.
  const auto& navigation = static_cast<const DetourNavigation&>(world.service<Navigation>());
  // Quiet drops only the report; the load above has already done the work.
  if (quiet) return;
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", navigation.lastBakeMilliseconds());
  out << name << ": ";
  if (!navigation.hasNavMesh()) out << "no walkable ground, nothing to keep\n";
  else if (navigation.lastBakeFromCache()) out << navigation.polygonCount() << " polygons, up to date\n";
  else out << navigation.polygonCount() << " polygons, baked in " << ms << " ms\n";
}

// A preferences store of its own, gone with the command: scenes may read preferences on load.
struct ScratchPreferences {
  // The process id keeps commands running at the same time apart. This member must stay declared
  // before `prefs`, whose initializer uses it.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("furtif-bake-" + std::to_string(::getpid()));
  // The comma operator creates the folder first and then yields the database path inside it.
  Preferences prefs{(std::filesystem::create_directories(folder), folder / "prefs.sqlite3")};
  ~ScratchPreferences() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

int runBake(const BakeOptions& options, std::ostream& out, std::ostream& err) {
  try {
    const std::filesystem::path folder = options.cache.empty() ? navmesh_cache::defaultFolder() : options.cache;
    if (folder.empty()) {
      err << "furtif: no navigation cache folder (HOME unset, or FURTIF_NAVMESH_CACHE=none): nothing baked\n";
      // Having no cache folder counts as success, with only a message on `err`.
      return 0;
    }
    navmesh_cache::setProcessFolder(folder);
    const auto buildList = loadBuildList(options.assets / "scenes.json");
    ScratchPreferences scratch;
    if (!options.quiet) out << "navigation cache: " << folder.string() << '\n';
    if (!options.scene.empty()) {
      bakeScene(buildList, chooseScene(options.scene, buildList), scratch.prefs, options.scene, options.quiet, out);
      return 0;
    }
    for (std::size_t i = 0; i < buildList.size(); ++i) {
      SceneChoice choice;
      choice.index = static_cast<int>(i);
      bakeScene(buildList, choice, scratch.prefs, buildList[i].name, options.quiet, out);
    }
    return 0;
  } catch (...) {
    return reportFailure(err);
  }
}

}  // namespace furtif
