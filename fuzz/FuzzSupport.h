// What the fuzz targets share: a scratch folder for inputs that the readers take as files, and
// a real world with its own preferences store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/World.h"

namespace furtif::fuzz {

// A folder of this process, removed at exit; in memory (/dev/shm) where the machine has it, so
// an input written per run costs no disk.
const std::filesystem::path& scratchFolder();

// Writes the input to `name` in the scratch folder and returns its path.
std::filesystem::path writeInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// The path of an empty preferences store in the scratch folder (any earlier one removed).
std::filesystem::path freshStore();

// A world as `furtif sim` makes it: the shipped build list and its prefabs, a silent log.
std::unique_ptr<World> makeWorld(Preferences& prefs, std::uint32_t seed = 1);

// Such a world on a fresh store.
struct FuzzWorld {
  explicit FuzzWorld(std::uint32_t seed = 1);
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<World> world;
};

// Steps `frames` frames of 1/60 s.
void run(World& world, int frames);

// One input taken as the scene file `name` (a scene or a map): it loads and runs a few frames,
// or is refused with a SceneError. Anything else escapes to the fuzzer as a finding.
int loadAndRunScene(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace furtif::fuzz
