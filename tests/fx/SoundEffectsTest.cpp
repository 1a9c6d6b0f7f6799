// Footfalls and the background loop, in a real world with the engine's audio service.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fx/AmbientSound.h"
#include "fx/Footsteps.h"
#include "platform/Audio.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Matches by clip name, so other sounds in the service's list of recent plays don't disturb the
// count.
int playsOf(World& w, std::string_view clip) {
  const auto& plays = w.service<Audio>().recentPlays();
  return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const ClipPlay& p) { return p.clip == clip; }));
}

TEST(Footsteps, OneStepPerStrideOfGroundCovered) {
  struct Case {
    const char* name;
    Vector3 perFrame;  // the object's move in each frame
    int frames;
    int steps;
  };
  // The counts fit a default stride of 3 units: 10 units give 3 steps. The diagonal move is 0.3
  // long, 9.3 units in 31 frames; counting x or z alone would give fewer steps. Height adds
  // nothing, and a leap of 10 units in one frame isn't taken for walking.
  for (const Case& c : {
           Case{"standing", {0, 0, 0}, 60, 0},
           Case{"walking 10 units along x", {0.5f, 0, 0}, 20, 3},
           Case{"walking diagonally, 9.3 units", {0.3f * 0.6f, 0, 0.3f * 0.8f}, 31, 3},
           Case{"going up and down only", {0, 0.5f, 0}, 20, 0},
           Case{"jumping 10 units a frame", {10, 0, 0}, 5, 0},
       }) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    GameObject& walker = w->createObject("Walker");
    walker.addComponent<Footsteps>();
    // One frame passes with the walker at rest, so the distance covered is exactly that of the
    // moves in the loop.
    w.run(1);
    for (int i = 0; i < c.frames; ++i) {
      walker.transform().setPosition(walker.transform().position() + c.perFrame);
      w.run(1);
    }
    EXPECT_EQ(playsOf(*w, "footstep"), c.steps);
  }
}

TEST(Footsteps, StepsSoundWhereTheWalkerIsAtItsVolume) {
  test::TestWorld w;
  GameObject& walker = w->createObject("Walker");
  Footsteps& steps = walker.addComponent<Footsteps>();
  steps.volume = 0.3f;
  w.run(1);
  // Four moves of one unit: the third completes the stride and sounds at z -3, the fourth is left
  // over as the distance travelled.
  for (int i = 0; i < 4; ++i) {
    walker.transform().setPosition(walker.transform().position() + Vector3(0, 0, -1));
    w.run(1);
  }
  ASSERT_EQ(playsOf(*w, "footstep"), 1);
  const ClipPlay& play = w->service<Audio>().recentPlays().back();
  EXPECT_FLOAT_EQ(play.position.z, -3.0f) << "the step that completes the stride";
  EXPECT_FLOAT_EQ(play.volume, 0.3f);
  EXPECT_FLOAT_EQ(steps.travelled(), 1.0f) << "the unit walked since the step";
}

TEST(Footsteps, AStrideOfZeroIsRefusedAtLoad) {
  test::expectSceneRefused(
      R"({"objects": [{"name": "P", "components": [{"type": "Footsteps", "fields": {"stride": 0}}]}]})",
      "objects[0].components[0]", "Footsteps needs a stride above 0");
}

// The audio service holds one ambient loop at a time, so enabling a second component takes the
// place of the first. Disabling the first afterwards must not silence the second.
TEST(AmbientSound, LoopsWhileEnabledAndStopsWithItsObjectOrTheScene) {
  test::TestWorld w;
  Audio& audio = w->service<Audio>();
  GameObject& bed = w->createObject("Ambient");
  AmbientSound& first = bed.addComponent<AmbientSound>();
  first.clip = "ambient_yard";
  first.volume = 0.4f;
  // Switching the object off and on enables the component again now that its clip and volume are
  // set.
  bed.setActive(false);
  bed.setActive(true);
  EXPECT_EQ(audio.ambient().clip, "ambient_yard");
  EXPECT_FLOAT_EQ(audio.ambient().volume, 0.4f);

  GameObject& other = w->createObject("Other");
  AmbientSound& second = other.addComponent<AmbientSound>();
  second.clip = "ambient_docks";
  second.volume = 7.0f;
  other.setActive(false);
  other.setActive(true);
  EXPECT_EQ(audio.ambient().clip, "ambient_docks") << "the later one replaces the first";
  EXPECT_FLOAT_EQ(audio.ambient().volume, 1.0f) << "clamped";
  bed.setActive(false);
  EXPECT_EQ(audio.ambient().clip, "ambient_docks") << "a disabled one stops only its own loop";
  other.setActive(false);
  EXPECT_EQ(audio.ambient().clip, "");

  other.setActive(true);
  // The component is still enabled here, so it is the unloading itself that has to end the loop.
  audio.sceneUnloading();
  EXPECT_EQ(audio.ambient().clip, "") << "no loop outlives its scene";
}

}  // namespace
}  // namespace furtif
