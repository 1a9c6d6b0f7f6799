// What the renderer makes of the display aids' plain engine objects: a world-space text stands
// over its object on the screen on its round backdrop, and a cone restyled by its look shows in
// that look's colours, dashed edge included.
#include <gtest/gtest.h>

#include "ai/NPCSensor_Sight.h"
#include "front/SceneRenderer.h"
#include "fx/ConeLook.h"
#include "platform/GameOptions.h"
#include "platform/SphereCollider.h"
#include "platform/World.h"
#include "platform/WorldText.h"
#include "tests/front/FrontFixture.h"

namespace furtif::test {
namespace {

// Screen position of world (x, z) under the fixtures' camera: 24 pixels per unit, +x up the
// screen, -z to the right, (0, 0) at the centre of 320 x 240.
Vector2 screenOf(float x, float z) { return {160.0f - 24.0f * z, 120.0f + 24.0f * x}; }

class WorldTextDisplayTest : public FrontFixture {
 protected:
  void openColours(std::initializer_list<std::pair<std::string_view, int>> prefs = {}) {
    front.reset();  // a front end never outlives its world
    world.reset();
    open("");
    for (auto [key, value] : prefs) (*world)->prefs().setInt(key, value);
    (*world)->loadSceneFileNow(frontFixture("Colours.json"));
  }
};

// A badge over its object, lifted by its offset: yellow or red as its backdrop says, nothing for
// an empty text.
TEST_F(WorldTextDisplayTest, ALabelStandsOverItsObjectOnItsBackdrop) {
  struct Case {
    const char* text;
    Color backdrop;
    int labels;
  };
  const Case cases[] = {{"", {1.0f, 0.82f, 0.15f, 1.0f}, 0},
                        {"?", {1.0f, 0.82f, 0.15f, 1.0f}, 1},
                        {"!", {0.92f, 0.16f, 0.1f, 1.0f}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    openColours();
    GameObject& guard = (*world)->createObject("Guard");
    guard.transform().setPosition({-2.0f, 1.5f, -3.0f});
    auto& label = guard.addComponent<WorldText>();
    label.text = c.text;
    label.backdrop = c.backdrop;
    label.rim = {0.08f, 0.08f, 0.08f, 1.0f};
    label.pixelSize = 24.0f;
    label.screenOffset = {0.0f, 34.0f};
    run(2);
    EXPECT_EQ(front->lastFrame().labels, c.labels);
    // Left of the glyph, inside the disc.
    const Vector2 badge = screenOf(-2.0f, -3.0f) + Vector2(-9.0f, 34.0f);
    const Rgb seen = pixel(static_cast<int>(badge.x), static_cast<int>(badge.y));
    if (c.labels == 0) {
      EXPECT_NEAR(seen.r, seen.b, 3) << "the grey floor";
    } else {
      EXPECT_NEAR(seen.r, c.backdrop.r * 255, 12);
      EXPECT_NEAR(seen.g, c.backdrop.g * 255, 12);
      EXPECT_NEAR(seen.b, c.backdrop.b * 255, 12);
    }
  }
}

// The sensor's idle cone shows blue under the colour-blind palette; with the player in sight it
// shows orange although the pass's last collider left the idle colour in the material.
TEST_F(WorldTextDisplayTest, ARestyledConeShowsItsLooksColours) {
  openColours({{options::colorBlindKey, 1}});
  GameObject& guard = (*world)->createObject("Guard");
  guard.transform().setPosition({-3.0f, 0.0f, 0.0f});
  auto& sensor = guard.addComponent<NPCSensor_Sight>();
  sensor.material = std::make_shared<Material>("Cone", Color(0.0f));
  sensor.idleColor = {0.3f, 0.85f, 0.4f, 0.5f};
  sensor.attackColor = {1.0f, 0.15f, 0.1f, 0.5f};
  guard.addComponent<ConeLook>();
  run(2);
  const Vector2 ahead = screenOf(-3.0f, 3.0f);
  const Rgb blue = pixel(static_cast<int>(ahead.x), static_cast<int>(ahead.y));
  EXPECT_GT(blue.b, blue.g + 20);
  EXPECT_GT(blue.b, blue.r + 40);

  GameObject& player = (*world)->createObject("Player");
  player.setTag("Player");
  player.transform().setPosition({-3.0f, 0.5f, 3.0f});
  player.addComponent<SphereCollider>();
  GameObject& crate = (*world)->createObject("Crate");
  crate.transform().setPosition({-6.0f, 0.5f, -3.0f});
  crate.addComponent<SphereCollider>();
  run(2);
  EXPECT_EQ(sensor.material->color(), sensor.idleColor);
  const Vector2 beside = screenOf(-1.5f, 3.0f);
  const Rgb orange = pixel(static_cast<int>(beside.x), static_cast<int>(beside.y));
  EXPECT_GT(orange.r, orange.b + 60);
  EXPECT_GT(orange.g, orange.b + 20);
}

}  // namespace
}  // namespace furtif::test
