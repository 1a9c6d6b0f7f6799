// `furtif sim` scripts: any bytes are read as a script or refused with a SceneError; a script
// that reads runs its first frames on the demo level, where its actions find real objects.
#include <algorithm>

#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr long long framesRun = 4;
constexpr int demoLevel = 1;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace furtif;
  const auto file = fuzz::writeInput("script.json", data, size);
  std::optional<Script> script;
  try {
    script = Script::load(file);
  } catch (const SceneError&) {
    return 0;
  }
  if (script->lastFrame() == 0) return 0;
  fuzz::FuzzWorld w;
  w.world->loadSceneNow(demoLevel);
  try {
    for (long long frame = 1; frame <= std::min(script->lastFrame(), framesRun); ++frame) {
      script->runFrame(frame, *w.world);
      w.world->step(1.0f / 60.0f);
    }
  } catch (const SceneError&) {
    // an action that cannot run stops the run, as in `furtif sim`
  }
  return 0;
}
