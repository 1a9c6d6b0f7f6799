// Scene files: any bytes either load (and then run a few frames) or are refused with a
// SceneError. Anything else (a crash, a sanitizer report, another exception, a hang, unbounded
// memory) is a finding.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return furtif::fuzz::loadAndRunScene("scene.json", data, size);
}
