#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/front/FrontFixture.h"

namespace furtif::test {
namespace {

class SceneRendererTest : public FrontFixture {};

// Camera (90, 90, 0) of half-height 5 over a 320 x 240 screen: 24 pixels per unit, world +x up
// the screen, world -z to the right.
TEST_F(SceneRendererTest, DrawsMaterialColoursWhereTheCameraPutsThem) {
  open("Colours.json");
  run(2);
  const Rgb centre = pixel(160, 120);
  EXPECT_GT(centre.r, 200);
  EXPECT_LT(centre.g, 30);
  EXPECT_LT(centre.b, 30);

  const Rgb floor = pixel(40, 40);
  EXPECT_NEAR(floor.r, floor.b, 3);
  EXPECT_GT(floor.r, 90);

  // The glass plate sits 3 units up the screen: half blue over the floor.
  const Rgb glass = pixel(160, 120 + 72);
  EXPECT_NEAR(glass.r, floor.r / 2, 12);
  EXPECT_GT(glass.b, floor.b + 40);
  EXPECT_LT(glass.b, 250);
}

TEST_F(SceneRendererTest, ResizedScreenKeepsTheBoxCentred) {
  open("Colours.json", 320, 240);
  SDL_SetWindowSize(front->window().handle(), 400, 300);
  // The X server answers the resize in its own time.
  for (int i = 0; i < 100 && (*world)->screen().width != 400; ++i) {
    SDL_Delay(10);
    run(1);
  }
  run(1);
  EXPECT_EQ((*world)->screen().width, 400);
  EXPECT_EQ((*world)->screen().height, 300);
  EXPECT_GT(pixel(200, 150).r, 200);
}

}  // namespace
}  // namespace furtif::test
