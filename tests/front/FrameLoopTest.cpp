#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "front/FrameLoop.h"

namespace furtif::test {
namespace {

// The desktop's loop: every frame until the step says the session is over, then the end, once,
// before the call returns.
TEST(DesktopFrameLoop, RunsTheStepUntilItEndsThenFinishesOnce) {
  int frames = 0;
  int finished = 0;
  front::runFrameLoop([&] { return ++frames < 5; }, 0.0, [&] { finished += frames == 5 ? 1 : 100; });
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(finished, 1);
}

// Each frame lasts at least the period (the fixed frame time of `furtif play --dt`).
TEST(DesktopFrameLoop, KeepsEachFrameToItsPeriod) {
  int frames = 0;
  const auto started = std::chrono::steady_clock::now();
  front::runFrameLoop([&] { return ++frames < 4; }, 0.01, {});
  const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(frames, 4);
  // Three full frames are paced; the last one ends the loop at once.
  EXPECT_GE(spent, 0.03);
}

TEST(DesktopFrameLoop, AFrameThatThrowsEndsTheLoopWithoutFinishing) {
  bool finished = false;
  EXPECT_THROW(front::runFrameLoop([]() -> bool { throw std::runtime_error("bad frame"); }, 0.0,
                                   [&] { finished = true; }),
               std::runtime_error);
  EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace furtif::test
