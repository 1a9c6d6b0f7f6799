/*
 * Prepares files and worlds for one fuzz input at a time. Inputs and the preferences store use
 * fixed names in one folder per process, so each run replaces the files of the last. The build
 * list is loaded once and handed to every world. A scene run writes its input, builds a world on
 * an emptied store, loads, then steps.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "engine/scene/SceneError.h"
#include "engine/scene/SceneLoader.h"

namespace furtif::fuzz {
namespace {

std::filesystem::path makeScratchFolder() {
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path();
  // The process id keeps fuzzers running in parallel out of each other's folder.
  std::filesystem::path folder = base / ("furtif-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

struct ScratchFolder {
  std::filesystem::path path = makeScratchFolder();
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::vector<SceneEntry>& shippedBuildList() {
  static const std::vector<SceneEntry> list = loadBuildList(std::filesystem::path(FURTIF_ASSETS_DIR) / "scenes.json");
  return list;
}

}  // namespace

const std::filesystem::path& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path;
}

std::filesystem::path writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::filesystem::path file = scratchFolder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a write that fails only then is still caught by the check
  // below.
  out.close();
  if (!out) throw std::runtime_error("cannot write the fuzz input " + file.string());
  return file;
}

std::filesystem::path freshStore() {
  const std::filesystem::path store = scratchFolder() / "prefs.sqlite3";
  // A leftover -wal or -journal could be replayed into the new database, so the side files go too;
  // a missing one is no error.
  for (const char* suffix : {"", "-wal", "-shm", "-journal", "-writes"}) std::filesystem::remove(store.string() + suffix);
  return store;
}

std::unique_ptr<World> makeWorld(Preferences& prefs, std::uint32_t seed) {
  return std::make_unique<World>(WorldOptions{.seed = seed, .preferences = &prefs, .logEcho = nullptr,
                                              .buildList = shippedBuildList(),
                                              .assets = std::filesystem::path(FURTIF_ASSETS_DIR)});
}

// The header declares prefs before world, so it is built first and destroyed last, outliving the
// world that points to it.
FuzzWorld::FuzzWorld(std::uint32_t seed)
    : prefs(std::make_unique<Preferences>(freshStore())), world(makeWorld(*prefs, seed)) {}

void run(World& world, int frames) {
  for (int i = 0; i < frames; ++i) world.step(1.0f / 60.0f);
}

int loadAndRunScene(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const auto file = writeInput(name, data, size);
  FuzzWorld w;
  try {
    // Only loading is guarded: a SceneError thrown while frames run leaves this function.
    w.world->loadSceneFileNow(file);
  } catch (const SceneError&) {
    return 0;
  }
  run(*w.world, 3);
  return 0;
}

}  // namespace furtif::fuzz
