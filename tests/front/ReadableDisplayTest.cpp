// What the renderer shows of the guards' state: marks by kind, noise rings growing and fading,
// cone colours from sightings and the colour-blind palette, the display options.
#include <gtest/gtest.h>

#include "ai/NPCSensor_Sight.h"
#include "front/SceneRenderer.h"
#include "platform/GameOptions.h"
#include "platform/Readability.h"
#include "platform/SphereCollider.h"
#include "platform/World.h"
#include "tests/front/FrontFixture.h"

namespace furtif {

// Tells the display, every frame, what a test sets: a watcher here, one noise when asked.
class DisplayReporter : public Component {
 public:
  AwarenessMark mark = AwarenessMark::None;
  float noiseRadius = 0.0f;

 protected:
  void update() override {
    Readability& display = world().service<Readability>();
    display.showWatcher({transform().position(), mark, std::nullopt});
    if (noiseRadius > 0.0f) display.showNoise({transform().position(), noiseRadius});
    noiseRadius = 0.0f;
  }
};
FURTIF_COMPONENT(DisplayReporter)

namespace test {
namespace {

// Screen position of world (x, z) under the fixtures' camera: 24 pixels per unit, +x up the
// screen, -z to the right, (0, 0) at the centre of 320 x 240.
Vector2 screenOf(float x, float z) { return {160.0f - 24.0f * z, 120.0f + 24.0f * x}; }

TEST(ConeColor, SightingsAndThePaletteDecideTheDrawnColour) {
  const Color idle{0.3f, 0.85f, 0.4f, 0.22f};
  const Color attack{1.0f, 0.15f, 0.1f, 0.45f};
  const ConeState seen{nullptr, true, attack};
  const ConeState unseen{nullptr, false, attack};
  struct Case {
    const char* what;
    const ConeState* cone;
    bool colorBlind;
    Color expected;
  };
  const Case cases[] = {
      {"not a cone", nullptr, true, idle},
      {"idle", &unseen, false, idle},
      {"seen, the material still idle", &seen, false, attack},
      {"colour-blind idle", &unseen, true, {front::colorBlindIdle.r, front::colorBlindIdle.g, front::colorBlindIdle.b, idle.a}},
      {"colour-blind seen", &seen, true, {front::colorBlindAttack.r, front::colorBlindAttack.g, front::colorBlindAttack.b, attack.a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(front::coneColor(idle, c.cone, {.colorBlind = c.colorBlind, .showMarks = true}), c.expected);
  }
}

class ReadableDisplayTest : public FrontFixture {
 protected:
  // The colour scene with a reporter at world (x, z), preferences set before it loads.
  DisplayReporter& openWith(Vector3 at, std::initializer_list<std::pair<std::string_view, int>> prefs = {}) {
    front.reset();  // a front end never outlives its world
    world.reset();
    open("");
    for (auto [key, value] : prefs) (*world)->prefs().setInt(key, value);
    (*world)->loadSceneFileNow(frontFixture("Colours.json"));
    GameObject& reporter = (*world)->createObject("Reporter");
    reporter.transform().setPosition(at);
    return reporter.addComponent<DisplayReporter>();
  }
  const front::SceneStats& stats() const { return front->sceneRenderer().lastStats(); }
};

// A badge over the guard on the screen: yellow for "?", red for "!", none idle or when the
// marks are hidden.
TEST_F(ReadableDisplayTest, MarksFollowTheReportedState) {
  struct Case {
    AwarenessMark mark;
    int showMarks;
    int drawn;
  };
  const Case cases[] = {{AwarenessMark::None, 1, 0},
                        {AwarenessMark::Suspicious, 1, 1},
                        {AwarenessMark::Alarmed, 1, 1},
                        {AwarenessMark::Alarmed, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mark) * 10 + c.showMarks);
    DisplayReporter& reporter = openWith({-2.0f, 0.0f, -3.0f}, {{options::showMarksKey, c.showMarks}});
    reporter.mark = c.mark;
    run(2);
    EXPECT_EQ(stats().marks, c.drawn);
    // Badge centre: over the guard by half a badge (34 px) and 0.6 units (14 px).
    const Vector2 over = screenOf(-2.0f, -3.0f) + Vector2(0.0f, 17.0f + 14.4f);
    const Rgb badge = pixel(static_cast<int>(over.x) - 6, static_cast<int>(over.y) - 6);
    if (c.drawn == 0) {
      EXPECT_NEAR(badge.r, badge.b, 3) << "the grey floor";
    } else if (c.mark == AwarenessMark::Suspicious) {
      EXPECT_GT(badge.r, 200);
      EXPECT_GT(badge.g, 160);
      EXPECT_LT(badge.b, 90);
    } else {
      EXPECT_GT(badge.r, 190);
      EXPECT_LT(badge.g, 80);
    }
  }
}

// A ring grows from the shot to the noise's radius in 0.4 s, fading, and is then gone.
TEST_F(ReadableDisplayTest, ANoiseRingGrowsToItsRadiusAndGoes) {
  DisplayReporter& reporter = openWith({0.0f, 0.0f, 0.0f});
  reporter.noiseRadius = 4.0f;
  run(1);
  ASSERT_EQ(front->sceneRenderer().noiseRings().size(), 1u);
  EXPECT_FLOAT_EQ(front->sceneRenderer().noiseRings()[0].radius, 4.0f);
  const Rgb floor = pixel(static_cast<int>(screenOf(0.0f, -4.0f).x), 120);
  run(11);  // 11/60 s: easing out, 2.82 of its 4, the rim 0.35 wide
  const Vector2 rim = screenOf(0.0f, -2.65f);
  EXPECT_GT(pixel(static_cast<int>(rim.x), static_cast<int>(rim.y)).r, floor.r + 40);
  EXPECT_EQ(stats().noiseRings, 1);
  run(13);
  EXPECT_TRUE(front->sceneRenderer().noiseRings().empty());
  EXPECT_EQ(stats().noiseRings, 0);
}

// The sensor's idle cone is drawn blue under the colour-blind palette, and the palette goes
// when the option is turned off, within the options' polling period.
TEST_F(ReadableDisplayTest, TheColourBlindPaletteFollowsTheOption) {
  openWith({9.0f, 0.0f, 9.0f}, {{options::colorBlindKey, 1}});
  GameObject& guard = (*world)->createObject("Guard");
  guard.transform().setPosition({-3.0f, 0.0f, 0.0f});
  auto& sensor = guard.addComponent<NPCSensor_Sight>();
  sensor.material = std::make_shared<Material>("Cone", Color(0.0f));
  sensor.idleColor = {0.3f, 0.85f, 0.4f, 0.5f};
  sensor.attackColor = {1.0f, 0.15f, 0.1f, 0.5f};
  run(2);
  const Vector2 ahead = screenOf(-3.0f, 3.0f);
  const Rgb blue = pixel(static_cast<int>(ahead.x), static_cast<int>(ahead.y));
  EXPECT_GT(blue.b, blue.g + 20);
  EXPECT_GT(blue.b, blue.r + 40);
  (*world)->prefs().setInt(options::colorBlindKey, 0);
  run(Readability::optionsPollFrames);
  const Rgb green = pixel(static_cast<int>(ahead.x), static_cast<int>(ahead.y));
  EXPECT_GT(green.g, green.b + 20);
  EXPECT_EQ(stats().dashedCones, 0);

  // The player in sight: the attack colour, although the last collider of the pass (a crate
  // created after the player) left the idle colour in the material.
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
  const Rgb red = pixel(static_cast<int>(beside.x), static_cast<int>(beside.y));
  EXPECT_GT(red.r, red.g + 40);
  (*world)->prefs().setInt(options::colorBlindKey, 1);
  run(Readability::optionsPollFrames);
  EXPECT_EQ(stats().dashedCones, 1);
  const Rgb orange = pixel(static_cast<int>(beside.x), static_cast<int>(beside.y));
  EXPECT_GT(orange.r, orange.b + 60);
  EXPECT_GT(orange.g, orange.b + 20);
}

}  // namespace
}  // namespace test
}  // namespace furtif
