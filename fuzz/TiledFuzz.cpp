// Tiled maps (.tmj): any bytes either import and load as a scene (then run a few frames) or are
// refused with a SceneError. The fixture tileset sits beside the input, so a map that names it
// reaches the importer's tile and object code; the world takes prefabs from the shipped assets.
#include <filesystem>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path& scratch = furtif::fuzz::scratchFolder();
  for (const auto& entry : fs::directory_iterator(fs::path(FURTIF_FIXTURES_DIR) / "levels")) {
    if (entry.path().extension() != ".tmj") {
      fs::copy_file(entry.path(), scratch / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return furtif::fuzz::loadAndRunScene("map.tmj", data, size);
}
