// A real world for tests: a preferences file in a fresh temporary folder, a silent log and the
// shipped build list.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/World.h"

namespace furtif::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path fixture(const std::string& relative);
std::filesystem::path asset(const std::string& relative);

struct TestWorld {
  explicit TestWorld(std::uint32_t seed = 1, std::vector<SceneEntry> buildList = {},
                     float maxFrameDelta = Time::maxFrameDelta);

  TempFolder folder;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<World> world;

  World& operator*() { return *world; }
  World* operator->() { return world.get(); }
  // Steps `frames` frames of `dt` seconds.
  void run(int frames, float dt = 0.02f);
};

// Clicks the Button of the object at `path`, as the mouse would; a missing object or a press the
// button does not take fails the test.
void press(World& world, const std::string& path);

// Loads `sceneText` as a scene file of a fresh world and expects it refused at `where` with a
// fault containing `fault`, leaving the world empty; `andThen` checks more of that world.
void expectSceneRefused(const std::string& sceneText, const std::string& where, const std::string& fault,
                        const std::function<void(World&)>& andThen = {});

// Writes `text` to `folder/name` and returns its path.
std::filesystem::path writeFile(const TempFolder& folder, const std::string& name, const std::string& text);

}  // namespace furtif::test
