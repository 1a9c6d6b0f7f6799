// The fuzz seeds (fuzz/seeds/: the cases that once broke a reader, and every finding since) in
// the ordinary build: each scene, script and settings file is read or refused with its reader's
// own error, never anything else, so a mended fault stays mended without clang.
#include <gtest/gtest.h>

#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "platform/GameSettings.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

std::vector<std::filesystem::path> seedsOf(const std::string& target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FURTIF_FUZZ_SEEDS_DIR) / target)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzSeeds, ScenesLoadAndRunOrAreRefused) {
  const auto seeds = seedsOf("scene");
  ASSERT_FALSE(seeds.empty());
  for (const auto& file : seeds) {
    SCOPED_TRACE(file.filename().string());
    test::TestWorld w;
    try {
      w->loadSceneFileNow(file);
    } catch (const SceneError&) {
      continue;
    }
    w.run(3, 1.0f / 60.0f);
  }
}

// As the map target does: the map beside the fixture tileset, the prefabs from the shipped
// assets (here through links in the folder above the map's, where a world looks for them). The
// fixture map loads there, so the seeds reach the importer.
TEST(FuzzSeeds, MapsLoadAndRunOrAreRefused) {
  namespace fs = std::filesystem;
  test::TempFolder folder;
  for (const auto& entry : fs::directory_iterator(test::asset(""))) {
    fs::create_symlink(entry.path(), folder / entry.path().filename().string());
  }
  fs::create_directory(folder / "maps");
  for (const auto& entry : fs::directory_iterator(test::fixture("levels"))) {
    if (entry.path().extension() != ".tmj") fs::copy_file(entry.path(), folder / "maps" / entry.path().filename().string());
  }
  const auto map = folder / "maps" / "map.tmj";
  fs::copy_file(test::fixture("levels/corners.tmj"), map);
  {
    test::TestWorld w;
    w->loadSceneFileNow(map);
    EXPECT_GT(w->objects().size(), 10u);
  }
  const auto seeds = seedsOf("tiled");
  ASSERT_FALSE(seeds.empty());
  for (const auto& file : seeds) {
    SCOPED_TRACE(file.filename().string());
    fs::copy_file(file, map, fs::copy_options::overwrite_existing);
    test::TestWorld w;
    try {
      w->loadSceneFileNow(map);
    } catch (const SceneError&) {
      continue;
    }
    w.run(3, 1.0f / 60.0f);
  }
}

TEST(FuzzSeeds, ScriptsReadOrAreRefused) {
  const auto seeds = seedsOf("script");
  ASSERT_FALSE(seeds.empty());
  for (const auto& file : seeds) {
    SCOPED_TRACE(file.filename().string());
    try {
      Script::load(file);
    } catch (const SceneError&) {
    }
  }
}

TEST(FuzzSeeds, SettingsReadOrAreRefused) {
  const auto seeds = seedsOf("settings");
  ASSERT_FALSE(seeds.empty());
  for (const auto& file : seeds) {
    SCOPED_TRACE(file.filename().string());
    try {
      loadGameSettings(file);
    } catch (const SettingsError&) {
    }
  }
}

}  // namespace
}  // namespace furtif
