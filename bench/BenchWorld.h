// A world for benchmarks: preferences in a temporary folder that goes away with it, no log echo.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace furtif::bench
