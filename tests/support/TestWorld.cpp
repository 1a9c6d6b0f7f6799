/*
 * Builds throwaway worlds for tests and the helpers that act on them. A TestWorld owns a temporary
 * folder, the preferences stored in it and a world using them; the helpers write scene files into
 * such a folder, press buttons and check that a broken scene is refused. Failures are reported
 * through GoogleTest, so the helpers are meant to be called from within a running test.
 */
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/scene/SceneError.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"

namespace furtif::test {

TempFolder::TempFolder() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("furtif-test-" + std::to_string(device()));
    // create_directory returns false when the name is already taken, and then another random name
    // is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path fixture(const std::string& relative) { return std::filesystem::path(FURTIF_FIXTURES_DIR) / relative; }
std::filesystem::path asset(const std::string& relative) { return std::filesystem::path(FURTIF_ASSETS_DIR) / relative; }

// The members are built in their declared order: folder, preferences, world. The world gets a bare
// pointer to the preferences, and destruction in reverse order ends the world first.
TestWorld::TestWorld(std::uint32_t seed, std::vector<SceneEntry> buildList, float maxFrameDelta)
    : prefs(std::make_unique<Preferences>(folder / "prefs.sqlite3")),
      world(std::make_unique<World>(WorldOptions{.seed = seed, .preferences = prefs.get(), .logEcho = nullptr,
                                                 .buildList = std::move(buildList), .maxFrameDelta = maxFrameDelta})) {}

void TestWorld::run(int frames, float dt) {
  for (int i = 0; i < frames; ++i) world->step(dt);
}

// A failed ASSERT returns from this helper only; the calling test runs on.
void press(World& world, const std::string& path) {
  GameObject* object = world.find(path);
  ASSERT_NE(object, nullptr) << path;
  Button* button = object->getComponent<Button>();
  ASSERT_NE(button, nullptr) << path << " has no Button";
  ASSERT_TRUE(button->press()) << path;
}

void expectSceneRefused(const std::string& sceneText, const std::string& where, const std::string& fault,
                        const std::function<void(World&)>& andThen) {
  TestWorld w;
  const auto file = writeFile(w.folder, "scene.json", sceneText);
  try {
    w->loadSceneFileNow(file);
    ADD_FAILURE() << "loaded";
  } catch (const SceneError& e) {
    // The place must match exactly, the fault only in part.
    EXPECT_EQ(e.where(), where);
    EXPECT_THAT(e.fault(), ::testing::HasSubstr(fault));
  }
  EXPECT_TRUE(w->objects().empty());
  if (andThen) andThen(*w);
}

std::filesystem::path writeFile(const TempFolder& folder, const std::string& name, const std::string& text) {
  const auto path = folder / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

}  // namespace furtif::test
