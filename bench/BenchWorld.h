// A world for benchmarks: preferences in a temporary folder that goes away with it, no log echo.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/BoxCollider.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace furtif::bench {

struct BenchWorld {
  explicit BenchWorld(const std::string& name)
      : folder(std::filesystem::temp_directory_path() / ("furtif-" + name + "-" + std::to_string(::getpid()))),
        prefs((std::filesystem::create_directories(folder), folder / "prefs.sqlite3")),
        world(WorldOptions{.seed = 1, .preferences = &prefs, .logEcho = nullptr, .buildList = {}}) {}
  ~BenchWorld() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;

  std::filesystem::path folder;
  Preferences prefs;
  World world;
};

// The benchmarks' level: a 60 x 60 floor and `boxes` walls 2 high, placed, sized and turned (up
// to `maxTurn` degrees) by `random`, which goes on to place whatever the benchmark adds.
inline void buildWallLevel(World& world, std::mt19937& random, int boxes, float maxTurn) {
  std::uniform_real_distribution<float> coordinate(-28.0f, 28.0f);
  std::uniform_real_distribution<float> extent(0.5f, 3.0f);
  std::uniform_real_distribution<float> turn(0.0f, maxTurn);
  GameObject& floor = world.createObject("floor");
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<BoxCollider>().size = {60, 1, 60};
  for (int i = 0; i < boxes; ++i) {
    GameObject& box = world.createObject("box");
    box.transform().setPosition({coordinate(random), 1.0f, coordinate(random)});
    box.transform().setEulerAngles({0, turn(random), 0});
    box.addComponent<BoxCollider>().size = {extent(random), 2.0f, extent(random)};
  }
}

}  // namespace furtif::bench
