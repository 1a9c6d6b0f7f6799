// Scene files: any bytes either load (and then run a few frames) or are refused with a
// SceneError. Anything else (a crash, a sanitizer report, another exception, a hang, unbounded
// memory) is a finding.
#include "engine/scene/SceneError.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace furtif;
  const auto file = fuzz::writeInput("scene.json", data, size);
  fuzz::FuzzWorld w;
  try {
    w.world->loadSceneFileNow(file);
  } catch (const SceneError&) {
    return 0;
  }
  fuzz::run(*w.world, 3);
  return 0;
}
