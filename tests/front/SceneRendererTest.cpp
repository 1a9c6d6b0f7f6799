#include <gtest/gtest.h>

#include <SDL.h>

#include "ai/NPCSensor_Sight.h"
#include "front/SceneRenderer.h"
#include "platform/MeshRenderer.h"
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

namespace furtif::test {
namespace {

// Screen position of world (x, z) under the fixtures' camera: 24 pixels per unit, +x up the
// screen, -z to the right, (0, 0) at the centre of 320 x 240.
Vector2 onScreen(float x, float z) { return {160.0f - 24.0f * z, 120.0f + 24.0f * x}; }

class ShapeTest : public FrontFixture {};

// Closed shapes cull their back faces only: a red core inside each grey shell stays hidden,
// and a mirrored (negative-scale) capsule still shows.
TEST_F(ShapeTest, ClosedShapesHideWhatIsInsideThem) {
  open("Shapes.json");
  run(1);
  for (auto [x, z] : {std::pair{0.0f, 0.0f}, {3.0f, 3.0f}, {-3.0f, -3.0f}}) {
    const Vector2 p = onScreen(x, z);
    const Rgb c = pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(c.r, c.g, 3) << "core showing through at " << x << "," << z;
    EXPECT_GT(c.r, 60);
  }
  const Vector2 m = onScreen(3.0f, -3.0f);
  EXPECT_GT(pixel(static_cast<int>(m.x), static_cast<int>(m.y)).g, 150);
}

// A mesh built at run time is drawn, follows every rebuild that bumps its version, and stays
// as it is (no rebuild) while the version stands still.
TEST_F(ShapeTest, RuntimeMeshesFollowTheirVersion) {
  open("Shapes.json");
  auto* renderer = (*world)->find("Cone")->getComponent<MeshRenderer>();
  auto fan = [&](float reach) {
    Mesh& mesh = renderer->mesh();
    mesh.clear();
    mesh.vertices = {{0, 0, 0}, {reach, 0, -0.5f}, {reach, 0, 0.5f}};
    mesh.indices = {0, 1, 2};
    ++mesh.version;
  };
  fan(1.0f);
  run(1);
  const Vector2 near = onScreen(-3.0f + 0.8f, 3.0f);
  const Vector2 far = onScreen(-3.0f + 1.8f, 3.0f);
  EXPECT_GT(pixel(static_cast<int>(near.x), static_cast<int>(near.y)).g, 150);
  EXPECT_LT(pixel(static_cast<int>(far.x), static_cast<int>(far.y)).g, 20);
  const auto rebuilds = front->sceneRenderer().meshes().rebuilds();
  run(2);
  EXPECT_EQ(front->sceneRenderer().meshes().rebuilds(), rebuilds);
  fan(2.0f);
  run(1);
  EXPECT_GT(pixel(static_cast<int>(far.x), static_cast<int>(far.y)).g, 150);
  renderer->mesh().clear();
  run(1);
  EXPECT_LT(pixel(static_cast<int>(near.x), static_cast<int>(near.y)).g, 20) << "an emptied mesh draws nothing";
}

TEST_F(ShapeTest, BadIndicesDrawNothingAndDoNotCrash) {
  open("Shapes.json");
  Mesh& mesh = (*world)->find("Cone")->getComponent<MeshRenderer>()->mesh();
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
  mesh.indices = {0, 1, 7};
  ++mesh.version;
  run(1);
  EXPECT_EQ(front->sceneRenderer().meshes().customCount(), 1u);
}

}  // namespace
}  // namespace furtif::test

namespace furtif::test {
namespace {

// A flat transparent mesh built at run time blends over the floor, and what stands above it
// (a red box) hides it.
TEST_F(ShapeTest, RuntimeTransparentMeshesBlendUnderWhatStandsAboveThem) {
  open("Colours.json");
  GameObject& glow = (*world)->createObject("Glow");
  glow.transform().setPosition({-3.0f, 0.05f, -2.0f});
  auto& renderer = glow.addComponent<MeshRenderer>();
  renderer.shape = MeshShape::Custom;
  renderer.setSharedMaterial(std::make_shared<Material>("Glow", Color(0.0f, 1.0f, 0.0f, 0.5f)));
  Mesh& mesh = renderer.mesh();
  mesh.vertices = {{-1, 0, -2}, {1, 0, -2}, {1, 0, 2}, {-1, 0, 2}};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  ++mesh.version;
  GameObject& roof = (*world)->createObject("Roof");
  roof.transform().setPosition({-3.0f, 1.5f, -3.5f});
  auto& roofRenderer = roof.addComponent<MeshRenderer>();
  roofRenderer.setSharedMaterial(std::make_shared<Material>("Roof", Color(1.0f, 0.0f, 0.0f, 1.0f)));
  run(1);

  const Rgb floor = pixel(40, 40);
  const Vector2 open = onScreen(-3.0f, -1.0f);
  const Rgb blended = pixel(static_cast<int>(open.x), static_cast<int>(open.y));
  EXPECT_NEAR(blended.r, floor.r / 2, 12);
  EXPECT_GT(blended.g, floor.g + 40);
  const Vector2 covered = onScreen(-3.0f, -3.5f);
  const Rgb roofPixel = pixel(static_cast<int>(covered.x), static_cast<int>(covered.y));
  EXPECT_GT(roofPixel.r, 200);
  EXPECT_LT(roofPixel.g, 10) << "the roof is not tinted by what lies under it";
}

}  // namespace
}  // namespace furtif::test

namespace furtif::test {
namespace {

// The crate (2 x 1 x 2, under the default light) darkens the floor just around it.
TEST_F(ShapeTest, ShadowsDarkenTheGroundAroundCasters) {
  open("Debug.json");
  run(1);
  const Rgb nearCrate = pixel(160 + 24 + 4, 120);
  const Rgb open = pixel(160 + 80, 120);
  EXPECT_LT(nearCrate.r + 10, open.r);
  EXPECT_GT(nearCrate.r, open.r / 3) << "a soft shade, not a black blot";
}

}  // namespace
}  // namespace furtif::test

namespace furtif::test {
namespace {

// A guard's view cone, drawn through Graphics for each frame only: it shows on the floor in its
// sight colour (pure green before any collider is found) and is gone the frame it is not drawn.
TEST_F(ShapeTest, AViewConeShowsForTheFramesItIsDrawn) {
  open("Colours.json");
  GameObject& guard = (*world)->createObject("Guard");
  guard.transform().setPosition({-3.0f, 0.0f, 0.0f});
  auto& sensor = guard.addComponent<NPCSensor_Sight>();
  sensor.material = std::make_shared<Material>("Cone", Color(0.0f));
  run(2);
  // Start turned the guard to heading -18: the fan covers -138 to 102 degrees.
  const Vector2 ahead = onScreen(-3.0f, 3.0f);
  const Vector2 behind = onScreen(-3.0f, -3.0f);
  const Rgb floor = pixel(static_cast<int>(behind.x), static_cast<int>(behind.y));
  const Rgb cone = pixel(static_cast<int>(ahead.x), static_cast<int>(ahead.y));
  EXPECT_GT(cone.g, 150);
  EXPECT_LT(cone.r, 30);
  EXPECT_NEAR(floor.r, floor.g, 3);
  sensor.setEnabled(false);
  run(1);
  const Rgb after = pixel(static_cast<int>(ahead.x), static_cast<int>(ahead.y));
  EXPECT_NEAR(after.g, floor.g, 3) << "a frame without a draw shows no cone";
}

}  // namespace
}  // namespace furtif::test

namespace furtif::test {
namespace {

// A wall's material gives its top its own colour ("topColor" in the scene file), and the top
// lights up along its rim with a dark line at its very edge, so a wall reads as raised.
TEST_F(ShapeTest, WallTopsTakeTheirTopColourWithALitRim) {
  open("Walls.json");
  run(1);
  const Rgb middle = pixel(160, 120);
  EXPECT_GT(middle.r, 200);
  EXPECT_GT(middle.g, 130);
  EXPECT_LT(middle.b, 80);
  // The wall spans x -2..2 (48 px up and down the screen) and z -1..1 (24 px either side).
  const Rgb rim = pixel(160 + 24 - 3, 120);
  EXPECT_GT(rim.r + rim.g + rim.b, middle.r + middle.g + middle.b + 20);
  const Rgb edge = pixel(160 + 23, 120);
  EXPECT_LT(edge.r + edge.g + edge.b, middle.r + middle.g + middle.b);
}

}  // namespace
}  // namespace furtif::test
