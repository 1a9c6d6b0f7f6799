/*
 * Counts coloured pixels in the drawn frame to show that F3 switches the debug overlay on. Both
 * colours must be absent before the key press, so whatever is counted afterwards comes from the
 * overlay.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/front/FrontFixture.h"

namespace furtif::test {
namespace {

class DebugOverlayTest : public FrontFixture {
 protected:
  template <class Test>
  int count(int x0, int y0, int x1, int y1, Test test) {
    // The right and top bounds are exclusive, so 0, 0, 320, 240 covers the default window exactly.
    int found = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) found += test(pixel(x, y)) ? 1 : 0;
    }
    return found;
  }
  int greenPixels(int x0, int y0, int x1, int y1) {
    return count(x0, y0, x1, y1, [](Rgb p) { return p.g > 150 && p.r < 120 && p.b < 150; });
  }
  int cyanPixels() {
    return count(0, 0, 320, 240, [](Rgb p) { return p.g > 200 && p.b > 200 && p.r < 60; });
  }
};

// The crate's collider is 2 x 2 units around the centre: its outline runs 24 pixels out.
TEST_F(DebugOverlayTest, F3ShowsColliderOutlinesAndNavigationEdges) {
  open("Debug.json");
  run(1);
  EXPECT_EQ(front->debugLines(), 0u);
  EXPECT_EQ(greenPixels(130, 90, 190, 150), 0);
  EXPECT_EQ(cyanPixels(), 0);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F3;
  SDL_PushEvent(&key);
  run(1);
  EXPECT_GT(front->debugLines(), 24u);
  // Around the centre (160, 120) the outline spans 136 to 184 by 96 to 144, so this box leaves 6
  // pixels of margin.
  EXPECT_GT(greenPixels(130, 90, 190, 150), 40);
  EXPECT_GT(cyanPixels(), 20) << "the floor's navigation mesh";
}

}  // namespace
}  // namespace furtif::test
