// A hidden `furtif play` window keeps its memory flat however long it runs: nothing shows its
// frames, so unless each frame is flushed the driver queues every frame's uploads.
#include <gtest/gtest.h>

#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using test::runFurtif;

long peakMemoryAfter(int frames, const test::TempFolder& folder) {
  // Guards with their view cones: meshes rebuilt and uploaded every frame.
  const test::RunResult run =
      runFurtif({"play", "--scene", FURTIF_FIXTURES_DIR "/scenes/guards_placed.json", "--frames", std::to_string(frames), "--hidden", "--mute", "--max-fps",
                 "0", "--size", "160x120", "--prefs", (folder / "prefs.sqlite3").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.peakMemoryKb;
}

TEST(HiddenWindow, MemoryStaysFlatOverThousandsOfFrames) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back, so peak memory grows regardless";
#endif
  test::TempFolder folder;
  const long after300 = peakMemoryAfter(300, folder);
  const long after3000 = peakMemoryAfter(3000, folder);
  ASSERT_GT(after300, 0);
  EXPECT_LE(after3000, after300 + after300 / 10) << "peak memory " << after300 << " kB after 300 frames, "
                                                 << after3000 << " kB after 3000";
}

}  // namespace
}  // namespace furtif
