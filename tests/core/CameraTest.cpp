#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// The orthographic size is half the view across the screen's shorter side: the height of a
// landscape screen, the width of a portrait one.
TEST(CameraView, OrthographicSizeSpansTheShorterSideOfTheScreen) {
  struct Case {
    int width, height;
    Vector2 half;
  };
  for (const Case& c : {Case{1280, 720, {10.0f * 1280 / 720, 10}}, Case{800, 800, {10, 10}},
                        Case{720, 1280, {10, 10.0f * 1280 / 720}}, Case{0, 0, {10, 10}}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Vector2 half = Camera::halfExtentsOf(10.0f, Screen{c.width, c.height});
    EXPECT_FLOAT_EQ(half.x, c.half.x);
    EXPECT_FLOAT_EQ(half.y, c.half.y);
  }
}

// Upright, the screen's corners are the view's corners, and a point goes to the screen and back.
TEST(CameraView, PortraitScreenPointsMapOntoTheWholeView) {
  test::TestWorld w;
  w->screen().width = 720;
  w->screen().height = 1280;
  Camera& camera = w->createObject("Camera").addComponent<Camera>();
  camera.orthographicSize = 9.0f;
  const Vector3 corner = camera.screenToWorldPoint({720, 1280, 0});
  EXPECT_FLOAT_EQ(corner.x, 9.0f);
  EXPECT_FLOAT_EQ(corner.y, 16.0f);
  const Vector3 back = camera.worldToScreenPoint(camera.screenToWorldPoint({180, 960, 0}));
  EXPECT_NEAR(back.x, 180.0f, 1e-3f);
  EXPECT_NEAR(back.y, 960.0f, 1e-3f);
}

}  // namespace
}  // namespace furtif
