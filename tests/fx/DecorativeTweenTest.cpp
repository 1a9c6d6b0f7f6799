// The decorative tween components in a real world with the engine's tween service, at 64 frames
// per second so that quarter seconds are whole frames and sums stay exact.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/SceneError.h"
#include "fx/Anim_ColorTo.h"
#include "fx/Anim_Levitate.h"
#include "fx/Anim_Rotate.h"
#include "fx/Anim_RotateLoop.h"
#include "fx/Anim_Scale.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

constexpr float dt = 1.0f / 64.0f;
constexpr int framesPerSecond = 64;

// Rounds to the nearest frame instead of cutting off, so a product just under a whole number
// doesn't lose a frame. 0.25 s gives 16 frames and 2.75 s gives 176.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * framesPerSecond)); }

// The shortest angle from a to b, degrees, so 359.9 and 0 compare as close.
float angleBetween(float a, float b) {
  // fmod keeps the sign of b - a and leaves the result between -360 and 360, so a single
  // correction either way brings it within half a circle. From 359.9 to 0 it is -359.9, then 0.1.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return std::abs(d);
}

class DecorativeTweens : public ::testing::Test {
 protected:
  GameObject& make(const char* name, Transform* parent = nullptr) { return w->createObject(name, parent); }
  // Advances the fixture's own world; the tests that build a local world run that one through
  // expectSamples instead.
  void runFor(float seconds) { w.run(frames(seconds), dt); }
  int tweensOn(const GameObject& object) { return w->service<Tweens>().count(object); }

  test::TestWorld w;
};

struct Sample {
  float at;  // seconds since the component was added
  float value;
};

// Samples must be given in increasing time.
void expectSamples(test::TestWorld& w, const std::vector<Sample>& samples, const std::function<float()>& read,
                   float tolerance, const std::function<float(float, float)>& distance = [](float a, float b) {
                     // The plain difference suits positions, scales and colours. Angles need
                     // angleBetween instead, since 359.9 and 0 would count as 359.9 apart here.
                     return std::abs(a - b);
                   }) {
  // Holds the frames already run since the call, so a sample runs just the difference: samples at
  // 0.25 and 0.5 s run 16 frames and then 16 more. A sample earlier than the one before it would
  // ask for a negative count.
  int done = 0;
  for (const Sample& s : samples) {
    w.run(frames(s.at) - done, dt);
    done = frames(s.at);
    EXPECT_LE(distance(read(), s.value), tolerance) << "at " << s.at << " s: " << read() << " instead of " << s.value;
  }
}

struct RotateCase {
  const char* name;
  std::function<void(Anim_Rotate&)> configure;
  std::vector<Sample> angles;  // z Euler angle
};

TEST_F(DecorativeTweens, RotateSpinsPassAfterPassAboutZ) {
  const RotateCase cases[] = {
      {"defaults: a full turn per second at constant speed, without end",
       [](Anim_Rotate&) {},
       {{0.25f, 90}, {0.5f, 180}, {1.0f, 0}, {1.25f, 90}, {2.75f, 270}, {10.5f, 180}}},
      {"rotateLeft off turns the other way", [](Anim_Rotate& r) { r.rotateLeft = false; },
       {{0.25f, 270}, {1.25f, 270}}},
      {"an ease-in quadratic starts every turn slowly",
       [](Anim_Rotate& r) { r.easetype = Ease::InQuad; },
       {{0.5f, 90}, {1.0f, 0}, {1.5f, 90}, {2.5f, 90}}},
      {"addValue and rotateLoopTime set the pass", [](Anim_Rotate& r) {
         // A pass of 90 degrees takes 0.5 s: 0.25 s is half a pass, 45; 0.75 s is one and a half,
         // 135; 2 s are four passes, a whole turn back to 0.
         r.addValue = 90;
         r.rotateLoopTime = 0.5f;
       },
       {{0.25f, 45}, {0.75f, 135}, {2.0f, 0}}},
  };
  for (const RotateCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld local;
    GameObject& fan = local->createObject("fan");
    // The component joins an inactive object, so configure changes its fields before it is first
    // enabled.
    fan.setActive(false);
    c.configure(fan.addComponent<Anim_Rotate>());
    fan.setActive(true);
    expectSamples(local, c.angles, [&] { return fan.transform().eulerAngles().z; }, 0.05f, angleBetween);
    EXPECT_NEAR(fan.transform().eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_NEAR(fan.transform().eulerAngles().y, 0.0f, 1e-3f);
  }
}

TEST_F(DecorativeTweens, RotateTurnsAboutTheObjectsOwnZ) {
  GameObject& fan = make("fan");
  // A start tilted on two axes tells the object's own z from the world's. Multiplying the turn on
  // the right of the tilt applies it in the object's own frame; 1.25 s at a turn per second leaves
  // a quarter turn.
  const Quaternion tilt = quaternionFromEuler({90, 30, 0});
  fan.transform().setLocalRotation(tilt);
  fan.addComponent<Anim_Rotate>();
  runFor(1.25f);
  const Quaternion expected = tilt * glm::angleAxis(glm::radians(90.0f), axis::forward);
  // A quaternion and its negative are the same rotation, so the absolute dot product is 1 when the
  // orientations agree, whichever sign the result carries.
  EXPECT_NEAR(std::abs(glm::dot(fan.transform().localRotation(), expected)), 1.0f, 1e-5f);
}

// Disabling the spin clears the tweens of the whole object, the scale swing of the other component
// included. After 0.5 s the scale is halfway from 1 to 1.5, so it must freeze at 1.25 while the
// angle rests at 180.
TEST_F(DecorativeTweens, DisablingRotateStopsEveryTweenOfItsObjectForGood) {
  GameObject& crate = make("crate");
  crate.addComponent<Anim_Scale>();
  auto& spin = crate.addComponent<Anim_Rotate>();
  runFor(0.5f);
  ASSERT_EQ(tweensOn(crate), 2);
  const Vector3 scale = crate.transform().localScale();
  ASSERT_GT(scale.x, 1.1f);

  spin.setEnabled(false);
  runFor(3.0f);
  EXPECT_EQ(tweensOn(crate), 0);
  EXPECT_EQ(crate.transform().localScale(), scale);
  EXPECT_NEAR(angleBetween(crate.transform().eulerAngles().z, 180.0f), 0.0f, 0.05f);

  spin.setEnabled(true);  // a new chain from where the spin stopped; the scale stays
  runFor(0.25f);
  EXPECT_EQ(tweensOn(crate), 1);
  EXPECT_NEAR(angleBetween(crate.transform().eulerAngles().z, 270.0f), 0.0f, 0.05f);
  EXPECT_EQ(crate.transform().localScale(), scale);
}

// Deactivation drops the tween at once, and reactivation goes on from the angle reached: 90
// degrees before and 90 after make 180. The last check looks the object up by name because the
// reference can't be used after its destruction.
TEST_F(DecorativeTweens, RotateStopsWithItsObjectsDeactivationAndDestruction) {
  GameObject& fan = make("fan");
  fan.addComponent<Anim_Rotate>();
  runFor(0.25f);
  fan.setActive(false);
  EXPECT_EQ(tweensOn(fan), 0);
  fan.setActive(true);
  runFor(0.25f);
  EXPECT_NEAR(angleBetween(fan.transform().eulerAngles().z, 180.0f), 0.0f, 0.05f);
  w->destroy(fan);
  runFor(0.5f);  // the stop on the way out touches nothing freed
  EXPECT_EQ(w->find("fan"), nullptr);
}

// The swing takes one second each way, so 1.5 s is halfway down again at 1.25 and 3 s is at the
// far end once more.
TEST_F(DecorativeTweens, ScaleSwingsToItsTargetWithZOne) {
  GameObject& unit = make("unit");
  unit.addComponent<Anim_Scale>();
  expectSamples(w, {{0.5f, 1.25f}, {1.0f, 1.5f}, {1.5f, 1.25f}, {2.0f, 1.0f}, {3.0f, 1.5f}},
                [&] { return unit.transform().localScale().x; }, 1e-4f);
  EXPECT_NEAR(unit.transform().localScale().y, 1.5f, 1e-4f);

  // A start with z at 2 shows that the target's z is 1 and not the object's own, which the first
  // unit, already at 1, can't tell.
  GameObject& big = make("big");
  big.transform().setLocalScale(Vector3(2.0f));
  auto& anim = big.addComponent<Anim_Scale>();
  anim.time = {0.5f, 9.0f};  // only x times the pass
  anim.scale = {3.0f, 4.0f};
  runFor(0.5f);
  EXPECT_EQ(big.transform().localScale(), Vector3(3, 4, 1));
}

// The way back runs the ease-in curve in reverse: halfway down, at 3 s, red is 0.25 and not 0.75.
// With a delay of 1 s, red rises from 1 to 3 s, rests at 1 until 4 s, falls until 6 s and rests at
// 0 until 7 s.
TEST_F(DecorativeTweens, ColorToSwingsTheWholeTreeToWhiteWaitingBeforeEveryPass) {
  struct ColorCase {
    const char* name;
    float delay;
    std::vector<Sample> red;  // the red channel, equal on the object and its child
  };
  const ColorCase cases[] = {
      {"defaults: ease-in quadratic, 2 s each way", 0.0f, {{1, 0.25f}, {2, 1}, {3, 0.25f}, {4, 0}, {6, 1}}},
      {"a delay before every pass", 1.0f, {{1, 0}, {2, 0.25f}, {3, 1}, {4, 1}, {5, 0.25f}, {6, 0}, {7, 0}}},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld local;
    GameObject& lamp = local->createObject("lamp");
    auto& renderer = lamp.addComponent<MeshRenderer>();
    renderer.material().setColor(Color(0, 0, 0, 1));
    GameObject& bulb = local->createObject("bulb", &lamp.transform());
    auto& light = bulb.addComponent<Light>();
    light.color = Color(0, 0, 0, 1);
    // The delay is set after the component is added but before the world runs a frame, which is
    // early enough for the first pass to wait as well.
    lamp.addComponent<Anim_ColorTo>().delay = c.delay;
    expectSamples(local, c.red, [&] { return renderer.material().color().r; }, 1e-4f);
    // The light sits on the child, so equal colours show that the one component on the parent
    // drives both.
    EXPECT_EQ(light.color, renderer.material().color());
    EXPECT_EQ(renderer.material().color().r, renderer.material().color().g);
  }
}

// Without a loop the tween ends after its single pass of 1 s: at 3 s the light still has the
// target colour and the object carries no tween.
TEST_F(DecorativeTweens, ColorToTakesItsLoopKind) {
  GameObject& lamp = make("lamp");
  auto& light = lamp.addComponent<Light>();
  light.color = Color(0, 0, 0, 1);
  auto& anim = lamp.addComponent<Anim_ColorTo>();
  anim.targetColor = Color(1, 0, 0, 1);
  anim.time = 1.0f;
  anim.easetype = Ease::Linear;
  anim.looptype = LoopType::None;
  runFor(3.0f);
  EXPECT_EQ(light.color, Color(1, 0, 0, 1));
  EXPECT_EQ(tweensOn(lamp), 0);
}

// The x parts, 7 and 3, must have no effect. Height rises by 0.5 in 2 s from where the crate
// started, 1 to 1.5, and then returns.
TEST_F(DecorativeTweens, LevitateFloatsByTheYOfItsVectors) {
  GameObject& crate = make("crate");
  crate.transform().setPosition({2, 1, 3});
  auto& anim = crate.addComponent<Anim_Levitate>();
  anim.time = {7.0f, 2.0f};
  anim.direction = {3.0f, 0.5f};
  expectSamples(w, {{1, 1.25f}, {2, 1.5f}, {3, 1.25f}, {4, 1.0f}, {6, 1.5f}},
                [&] { return crate.transform().position().y; }, 1e-4f);
  EXPECT_EQ(crate.transform().position().x, 2.0f);
  EXPECT_EQ(crate.transform().position().z, 3.0f);
}

// Just the target is built from the world height: the way back ends at the local height the crate
// started from, 1.
TEST_F(DecorativeTweens, LocalLevitateTakesItsTargetFromTheWorldHeight) {
  GameObject& shelf = make("shelf");
  shelf.transform().setPosition({0, 3, 0});
  GameObject& crate = make("crate", &shelf.transform());
  crate.transform().setLocalPosition({0, 1, 0});
  auto& anim = crate.addComponent<Anim_Levitate>();
  anim.time = {0, 2.0f};
  anim.direction = {0, 0.5f};
  anim.isLocal = true;
  runFor(2.0f);
  EXPECT_FLOAT_EQ(crate.transform().localPosition().y, 4.5f);  // world 4 + 0.5, set as local
  EXPECT_FLOAT_EQ(crate.transform().position().y, 7.5f);
  runFor(2.0f);
  EXPECT_FLOAT_EQ(crate.transform().localPosition().y, 1.0f);
}

// A pass of zero length has to wait for the next frame, because starting its successor at once
// would keep the frame from ending. As a pass is a full turn, the fan reads 0 after any whole
// number of them.
TEST_F(DecorativeTweens, UnusableSettingsMoveNothingAndNeverStall) {
  GameObject& crate = make("crate");
  crate.transform().setPosition({1, 2, 3});
  crate.addComponent<Anim_Levitate>();  // no time, no height
  GameObject& fan = make("fan");
  auto& spin = fan.addComponent<Anim_Rotate>();
  spin.rotateLoopTime = 0.0f;  // a pass per frame, each a full turn
  runFor(1.0f);
  EXPECT_EQ(crate.transform().position(), Vector3(1, 2, 3));
  EXPECT_NEAR(angleBetween(fan.transform().eulerAngles().z, 0.0f), 0.0f, 0.05f);
  EXPECT_EQ(tweensOn(fan), 1) << "one pass waiting for the next frame, not a loop within one";
  EXPECT_TRUE(w->log().lines().empty());
}

// The sample at 0.5 s tells the two ways apart: the long way to 350 would stand at 175 there, the
// short way at -5, read as 355. At 1 s both would read 350.
TEST_F(DecorativeTweens, RotateLoopSwingsTheShorterWay) {
  struct SwingCase {
    const char* name;
    Vector3 angles;
    std::vector<Sample> yaw;
  };
  const SwingCase cases[] = {
      {"a quarter turn and back", {0, 90, 0}, {{0.5f, 45}, {1, 90}, {2, 0}, {3, 90}}},
      {"350 degrees is 10 the other way", {0, 350, 0}, {{0.5f, 355}, {1, 350}, {2, 0}}},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld local;
    GameObject& door = local->createObject("door");
    door.addComponent<Anim_RotateLoop>().angles = c.angles;
    expectSamples(local, c.yaw, [&] { return door.transform().eulerAngles().y; }, 0.05f, angleBetween);
  }
}

// Unlike the spin, the scale swing outlives the disabling of its component: it is at 1.25 after
// 0.5 s and still reaches 1.5 at 1 s.
TEST_F(DecorativeTweens, OneShotsStartOnceAndKeepGoingWhenDisabled) {
  GameObject& crate = make("crate");
  auto& anim = crate.addComponent<Anim_Scale>();
  runFor(0.5f);
  anim.setEnabled(false);
  runFor(0.5f);
  EXPECT_NEAR(crate.transform().localScale().x, 1.5f, 1e-4f);
  anim.setEnabled(true);
  runFor(0.5f);  // no second tween from 1.5: the swing goes on back down
  EXPECT_NEAR(crate.transform().localScale().x, 1.25f, 1e-4f);
  EXPECT_EQ(tweensOn(crate), 1);
}

// Enum fields are stored as numbers: easetype 0 loads as InQuad and looptype 1 as Loop. At 1 s the
// 2 s pass is half done, which the easing makes a quarter of 90 degrees, 22.5, turned the other
// way because rotateLeft is false.
TEST_F(DecorativeTweens, SceneFilesSetTheFieldsAndRefuseUnknownEasingsAndLoops) {
  const auto good = test::writeFile(w.folder, "good.json", R"({"objects": [{"name": "fan", "components": [
      {"type": "Anim_Rotate", "fields": {"rotateLoopTime": 2, "rotateLeft": false, "easetype": 0, "addValue": 90}},
      {"type": "Anim_ColorTo", "fields": {"targetColor": [1, 0, 0, 1], "looptype": 1}}]}]})");
  w->loadSceneFileNow(good);
  GameObject* fan = w->find("fan");
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->getComponent<Anim_Rotate>()->easetype, Ease::InQuad);
  EXPECT_EQ(fan->getComponent<Anim_ColorTo>()->looptype, LoopType::Loop);
  runFor(1.0f);
  EXPECT_NEAR(angleBetween(fan->transform().eulerAngles().z, 360.0f - 22.5f), 0.0f, 0.05f);

  // Values one step outside the accepted ranges: 33 and -1 miss both ends of the easings, 3 the
  // upper end of the loop kinds.
  const struct {
    const char* component;
    const char* field;
    int value;
    const char* fault;
  } bad[] = {
      {"Anim_Scale", "easetype", 33, "expected a value from 0 to 32, found 33"},
      {"Anim_Rotate", "easetype", -1, "expected a value from 0 to 32, found -1"},
      {"Anim_ColorTo", "looptype", 3, "expected a value from 0 to 2, found 3"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(std::string(c.component) + "." + c.field);
    // The pieces leave a quote open for the next one to close, so together they make one object
    // with one component whose single field holds the bad value.
    const auto file = test::writeFile(w.folder, "bad.json",
                                      std::string(R"({"objects": [{"name": "x", "components": [{"type": ")") +
                                          c.component + R"(", "fields": {")" + c.field +
                                          "\": " + std::to_string(c.value) + "}}]}]}");
    try {
      w->loadSceneFileNow(file);
      // Reached when the load throws nothing; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      EXPECT_EQ(e.where(), std::string("objects[0].components[0].fields.") + c.field);
      EXPECT_THAT(e.fault(), HasSubstr(c.fault));
    }
  }
}

}  // namespace
}  // namespace furtif
