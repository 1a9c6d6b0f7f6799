// A world with a front end on a hidden window (Xvfb and Mesa's software GL under ctest).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "front/FrontEnd.h"
#include "tests/support/TestWorld.h"

namespace furtif::test {

std::filesystem::path frontFixture(const std::string& name);

struct Rgb {
  int r, g, b;
};

// A test skipped for want of a display stops in SetUp, before its body: a skip inside a helper
// would only leave the helper. Fixtures overriding SetUp call FrontFixture::SetUp() first and
// return when IsSkipped().
class FrontFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // Opens a hidden window of `width` x `height` and loads the fixture scene `scene` (may be
  // empty). Throws when the window cannot be opened (the test fails).
  void open(const std::string& scene, int width = 320, int height = 240);
  // A 640 x 360 window on the shipped demo level, the pistol bought and chosen, one frame run.
  void openDemoLevel();
  // Runs `frames` frames of `dt`: input, step, draw.
  void run(int frames, float dt = 1.0f / 60.0f);
  // Colour of the pixel at (x, y), origin lower-left as the game's screen.
  Rgb pixel(int x, int y);

  std::unique_ptr<TestWorld> world;
  std::unique_ptr<front::FrontEnd> front;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace furtif::test
