/*
 * Tests the easing curves and the tween service that moves, turns, scales and colours objects over
 * game time. The curves are checked as plain functions, against a table of points and at both
 * ends. The service is checked in a real world stepped by hand: a test starts a tween, runs a
 * known number of frames and compares the object with the value worked out for that moment. Frames
 * are mostly an eighth of a second, so a pass of half a second ends exactly on its fourth frame. A
 * probe component counts the completion calls, which reach it by name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "tests/support/TestWorld.h"

namespace furtif {

// Receives completion calls; "Again" chains another quarter turn like a spinning decoration.
class TweenProbe : public Component {
 public:
  // A tween's oncomplete gives only a string, so the operation names here must match the ones the
  // tests pass.
  static void reflect(Reflector<TweenProbe>& r) {
    r.operation("Done", &TweenProbe::Done);
    r.operation("Again", &TweenProbe::Again);
  }
  int done = 0;
  int again = 0;
  void Done() { ++done; }
  // Names itself as the completion call of the tween it starts, so the turning goes on for as long
  // as the world is stepped.
  void Again() {
    ++again;
    world().service<Tweens>().rotateAdd(gameObject(), TweenArgs().z(90.0f).time(0.5f).oncomplete("Again"));
  }
};
FURTIF_COMPONENT(TweenProbe)

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

// "easeOutBounce", "spring", "linear", "punch": the easing's name for the case's test name.
std::string easeName(Ease ease) {
  static constexpr const char* families[] = {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ"};
  static constexpr const char* kinds[] = {"In", "Out", "InOut"};
  static constexpr const char* later[] = {"linear", "spring", "easeInBounce", "easeOutBounce", "easeInOutBounce",
                                         "easeInBack", "easeOutBack", "easeInOutBack", "easeInElastic",
                                         "easeOutElastic", "easeInOutElastic", "punch"};
  const int value = static_cast<int>(ease);
  if (value < 21) return std::string("ease") + kinds[value % 3] + families[value / 3];
  return later[value - 21];
}

// GoogleTest finds this by its name and the argument's type, and uses it to show a case in its
// messages.
void PrintTo(const EaseCase& c, std::ostream* out) { *out << easeName(c.ease) << " at " << c.t; }

class Easings : public ::testing::TestWithParam<EaseCase> {};

TEST_P(Easings, FollowTheirFormulas) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(easeValue(c.ease, c.t), c.expected, 1e-5f) << "ease " << static_cast<int>(c.ease) << " at " << c.t;
}

const EaseCase easeCases[] = {
        EaseCase{Ease::InQuad, 0.5f, 0.25f}, EaseCase{Ease::OutQuad, 0.5f, 0.75f},
        EaseCase{Ease::InOutQuad, 0.25f, 0.125f}, EaseCase{Ease::InCubic, 0.5f, 0.125f},
        EaseCase{Ease::OutCubic, 0.5f, 0.875f}, EaseCase{Ease::InOutCubic, 0.25f, 0.0625f},
        EaseCase{Ease::InQuart, 0.5f, 0.0625f}, EaseCase{Ease::OutQuart, 0.5f, 0.9375f},
        EaseCase{Ease::InOutQuart, 0.25f, 0.03125f}, EaseCase{Ease::InQuint, 0.5f, 0.03125f},
        EaseCase{Ease::OutQuint, 0.5f, 0.96875f}, EaseCase{Ease::InOutQuint, 0.75f, 0.984375f},
        EaseCase{Ease::InSine, 0.5f, 1.0f - std::cos(pi / 4.0f)}, EaseCase{Ease::OutSine, 0.5f, std::sin(pi / 4.0f)},
        EaseCase{Ease::InOutSine, 0.25f, (1.0f - std::cos(pi / 4.0f)) / 2.0f},
        EaseCase{Ease::InExpo, 0.5f, 0.03125f}, EaseCase{Ease::OutExpo, 0.5f, 0.96875f},
        EaseCase{Ease::InOutExpo, 0.25f, 0.015625f}, EaseCase{Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        EaseCase{Ease::OutCirc, 0.5f, std::sqrt(0.75f)}, EaseCase{Ease::InOutCirc, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
        EaseCase{Ease::Linear, 0.3f, 0.3f}, EaseCase{Ease::Spring, 0.5f, 1.0510158f},
        EaseCase{Ease::Spring, 0.25f, 0.6633367f}, EaseCase{Ease::InBounce, 0.5f, 0.234375f},
        EaseCase{Ease::OutBounce, 0.5f, 0.765625f}, EaseCase{Ease::InOutBounce, 0.25f, 0.1171875f},
        EaseCase{Ease::InBack, 0.5f, -0.0876975f}, EaseCase{Ease::OutBack, 0.5f, 1.0876975f},
        EaseCase{Ease::InOutBack, 0.25f, -0.0996818f}, EaseCase{Ease::InElastic, 0.5f, -0.015625f},
        EaseCase{Ease::OutElastic, 0.5f, 1.015625f}, EaseCase{Ease::InOutElastic, 0.75f, 0.9880306f},
        EaseCase{Ease::Punch, 0.1f, 0.4330127f}, EaseCase{Ease::Punch, 0.5f, -0.0270633f},
        // Out of range is clamped.
        EaseCase{Ease::InQuad, 2.0f, 1.0f}, EaseCase{Ease::OutQuad, -1.0f, 0.0f}};

// A second case of the same easing is told apart by where it is taken: "spring_at_0_25".
INSTANTIATE_TEST_SUITE_P(Tween, Easings, ::testing::ValuesIn(easeCases), [](const auto& info) {
  std::string name = easeName(info.param.ease);
  // Only the cases before this one are searched, so the first of an easing keeps the plain name
  // and later ones get a suffix. GoogleTest needs the names within a suite to be unique.
  const bool repeated = std::any_of(easeCases, easeCases + info.index,
                                    [&](const EaseCase& c) { return c.ease == info.param.ease; });
  if (!repeated) return name;
  std::string at = std::to_string(info.param.t);
  // to_string gives six decimals, so 0.25 arrives as "0.250000" and is cut to "0.25". Characters
  // not allowed in a test name then become underscores: "0_25". A whole number keeps its point, so
  // 2 ends as "2_".
  at.erase(at.find_last_not_of('0') + 1);
  for (char& ch : at) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + "_at_" + at;
});

// Punch swings out and comes back, so it is the one easing that ends at 0. The loop runs over the
// enum's values and so also takes in easings that have no case in the table.
TEST(Easings, AllStartAtZeroAndEndAtOneButPunchReturns) {
  for (int i = 0; i < easeCount; ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_NEAR(easeValue(ease, 0.0f), 0.0f, 1e-6f) << i;
    EXPECT_NEAR(easeValue(ease, 1.0f), ease == Ease::Punch ? 0.0f : 1.0f, 1e-6f) << i;
  }
}

// Frames of 0.125 s: sums stay exact in binary floats.
constexpr float dt = 0.125f;

// GoogleTest builds a new fixture for each test, so every test starts with an empty world and no
// tweens.
class Tweening : public ::testing::Test {
 protected:
  GameObject& make(const char* name) { return w->createObject(name); }
  Tweens& tweens() { return w->service<Tweens>(); }
  // Element i is the world height after i + 1 frames, that is at (i + 1) × 0.125 s; the height
  // before the first frame is not in the list.
  std::vector<float> heightsOver(GameObject& object, int frames) {
    std::vector<float> heights;
    for (int i = 0; i < frames; ++i) {
      w.run(1, dt);
      heights.push_back(object.transform().position().y);
    }
    return heights;
  }

  test::TestWorld w;
};

TEST_F(Tweening, PingPongWaitsTheDelayBeforeEveryPass) {
  GameObject& box = make("box");
  // The delay takes 2 frames and a pass 4, so each direction fills 6 samples. No easing is named,
  // and the expected heights rise in equal steps.
  tweens().moveTo(box, TweenArgs().y(1.0f).time(0.5f).delay(0.25f).looptype(LoopType::PingPong));
  EXPECT_THAT(heightsOver(box, 16), ::testing::ElementsAre(0, 0, 0.25f, 0.5f, 0.75f, 1,  // delay, up
                                                           1, 1, 0.75f, 0.5f, 0.25f, 0,    // delay, down
                                                           0, 0, 0.25f, 0.5f));
  EXPECT_EQ(tweens().count(box), 1);
}

TEST_F(Tweening, LoopRestartsFromTheStartAfterTheDelay) {
  GameObject& box = make("box");
  box.transform().setPosition({3, 0, 0});
  // Delay and pass take 2 frames each. The fifth sample is still 1, inside the second delay; the
  // sixth, at 0.75 s, is where the second pass begins, back at 0.
  tweens().moveTo(box, TweenArgs().y(1.0f).time(0.25f).delay(0.25f).looptype(LoopType::Loop));
  // The value holds through the delay and jumps back to the start as the next pass begins.
  EXPECT_THAT(heightsOver(box, 9), ::testing::ElementsAre(0, 0, 0.5f, 1, 1, 0, 0.5f, 1, 1));
  EXPECT_EQ(box.transform().position().x, 3.0f);  // axes not named keep their value
}

TEST_F(Tweening, OnePassEndsWithItsCompletionCallByName) {
  GameObject& box = make("box");
  auto& probe = box.addComponent<TweenProbe>();
  tweens().scaleTo(box, TweenArgs().scale({2, 2, 2}).time(0.5f).easetype(Ease::InQuad).oncomplete("Done"));
  w.run(2, dt);
  EXPECT_FLOAT_EQ(box.transform().localScale().x, 1.25f);  // 1 + 1 × 0.5²
  // The third of four frames: the call must not come before the pass has ended.
  w.run(1, dt);
  EXPECT_EQ(probe.done, 0);
  w.run(1, dt);
  // Compared exactly: the last frame must set the target itself and not a value close to it.
  EXPECT_EQ(box.transform().localScale(), Vector3(2.0f));
  EXPECT_EQ(probe.done, 1);
  EXPECT_EQ(tweens().count(box), 0);
  // Further frames must not repeat the completion call.
  w.run(4, dt);
  EXPECT_EQ(probe.done, 1);
}

TEST_F(Tweening, CompletionCallsChainPassesWithoutAGap) {
  GameObject& spinner = make("spinner");
  auto& probe = spinner.addComponent<TweenProbe>();
  // The first turn is started here; the probe starts the following ones from inside the completion
  // call.
  tweens().rotateAdd(spinner, TweenArgs().z(90.0f).time(0.5f).oncomplete("Again"));
  w.run(6, dt);  // 0.75 s: one pass done, the next half way
  EXPECT_EQ(probe.again, 1);
  const Vector3 euler = spinner.transform().localEulerAngles();
  // 90 degrees from the first pass and 45 from half of the second. If the chained tween lost one
  // frame at the change, this would be 112.5.
  EXPECT_NEAR(euler.z, 135.0f, 1e-3f);
  w.run(10, dt);  // 2 s in all: four quarter turns
  EXPECT_EQ(probe.again, 4);
  const Quaternion q = spinner.transform().localRotation();
  // A quaternion and its negative are the same rotation, and a full turn may end on either, hence
  // the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(q, Quaternion(1, 0, 0, 0))), 1.0f, 1e-4f);  // a full turn
}

TEST_F(Tweening, StopEndsEveryTweenOfTheObjectWhereItStands) {
  GameObject& box = make("box");
  auto& probe = box.addComponent<TweenProbe>();
  tweens().scaleTo(box, TweenArgs().scale({3, 3, 3}).time(1.0f).oncomplete("Done"));
  tweens().moveTo(box, TweenArgs().x(4.0f).time(1.0f));
  w.run(2, dt);
  tweens().stop(box);
  EXPECT_EQ(tweens().count(box), 0);
  // Ten frames are 1.25 s, longer than the tweens would have lasted, so a tween that survived the
  // stop would show in the checks below.
  w.run(10, dt);
  // Both stopped a quarter of the way: 1 + 2 × 0.25 = 1.5 for the scale and 4 × 0.25 = 1 for the
  // position.
  EXPECT_FLOAT_EQ(box.transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(box.transform().position().x, 1.0f);
  EXPECT_EQ(probe.done, 0);
}

TEST_F(Tweening, ANewTweenOfTheSameKindReplacesTheRunningOne) {
  GameObject& label = make("label");
  tweens().scaleTo(label, TweenArgs().scale({1, 1, 1}).time(0.25f).delay(0.1f).easetype(Ease::Spring));
  // The scale is changed between the two calls, so the second tween has to start from 2.5, while
  // the first was started at 1.
  label.transform().setLocalScale(Vector3(2.5f));
  tweens().scaleTo(label, TweenArgs().scale({1, 1, 1}).time(0.25f).delay(0.1f).easetype(Ease::Spring));
  EXPECT_EQ(tweens().count(label), 1);
  w.run(1, 0.02f);
  EXPECT_EQ(label.transform().localScale(), Vector3(2.5f));  // still in the delay
  // 41 frames of 0.02 s make 0.82 s, well past the 0.35 s of delay and pass.
  w.run(40, 0.02f);
  EXPECT_NEAR(label.transform().localScale().x, 1.0f, 1e-5f);
}

TEST_F(Tweening, RotateToTakesTheShorterWay) {
  GameObject& door = make("door");
  door.transform().setEulerAngles({0, 350, 0});
  tweens().rotateTo(door, TweenArgs().rotation({0, 10, 0}).time(0.5f));
  w.run(2, dt);
  const float y = door.transform().eulerAngles().y;
  // Half way from 350 to 10 is 0, which may read as slightly above 0 or just under 360; the
  // minimum folds both to the distance from 0. The long way round would be at 180 here.
  EXPECT_NEAR(std::min(y, 360.0f - y), 0.0f, 1e-3f);  // through 0, not through 180
}

TEST_F(Tweening, IslocalMovesTheLocalPosition) {
  GameObject& parent = make("parent");
  parent.transform().setPosition({0, 5, 0});
  GameObject& child = w->createObject("child", &parent.transform());
  tweens().moveTo(child, TweenArgs().y(1.0f).time(0.25f).islocal(true));
  w.run(2, dt);
  EXPECT_FLOAT_EQ(child.transform().localPosition().y, 1.0f);
  // The parent's 5 plus the local 1. Without islocal the target would be a world height of 1.
  EXPECT_FLOAT_EQ(child.transform().position().y, 6.0f);
}

TEST_F(Tweening, ColorToPaintsRenderersLightsAndGraphicsOfTheWholeTree) {
  GameObject& root = make("lamp");
  auto& renderer = root.addComponent<MeshRenderer>();
  renderer.setSharedMaterial(std::make_shared<Material>("shared", Color(0, 0, 1, 1)));
  GameObject& bulb = w->createObject("bulb", &root.transform());
  auto& light = bulb.addComponent<Light>();
  light.color = Color(0, 0, 0, 1);
  GameObject& label = w->createObject("label", &bulb.transform());
  auto& image = label.addComponent<Image>();
  // Taken before the tween starts, to check afterwards that the material set above was not
  // painted.
  const auto shared = renderer.sharedMaterial();

  tweens().colorTo(root, TweenArgs().color(Color(1, 0, 0, 1)).time(1.0f));
  w.run(4, dt);
  // After 4 of 8 frames each colour is half way from its own start to red: blue gives (0.5, 0,
  // 0.5) and the black light (0.5, 0, 0). The image's values show that it started white.
  EXPECT_EQ(renderer.material().color(), Color(0.5f, 0, 0.5f, 1));
  EXPECT_EQ(light.color, Color(0.5f, 0, 0, 1));
  EXPECT_EQ(image.color, Color(1, 0.5f, 0.5f, 1));
  EXPECT_EQ(shared->color(), Color(0, 0, 1, 1));  // other users of the material are untouched
}

TEST_F(Tweening, PausedGameAndInactiveObjectsHoldTheirTweens) {
  GameObject& box = make("box");
  tweens().moveTo(box, TweenArgs().x(1.0f).time(0.5f));
  w->time().setTimeScale(0.0f);
  // Four frames would complete the move if time were running. The same holds for the inactive
  // stretch below, so each hold is tested on its own.
  w.run(4, dt);
  EXPECT_EQ(box.transform().position().x, 0.0f);
  w->time().setTimeScale(1.0f);
  box.setActive(false);
  w.run(4, dt);
  EXPECT_EQ(box.transform().position().x, 0.0f);
  box.setActive(true);
  w.run(2, dt);
  // Only the last two frames count, half of the pass: the tween resumes where it was held and does
  // not catch up.
  EXPECT_FLOAT_EQ(box.transform().position().x, 0.5f);
}

TEST_F(Tweening, ADestroyedTargetDropsItsTween) {
  GameObject& box = make("box");
  // A ping-pong tween does not end by itself, so it is still running when its object is destroyed.
  tweens().moveTo(box, TweenArgs().x(1.0f).time(0.5f).looptype(LoopType::PingPong));
  w.run(1, dt);
  w->destroy(box);
  w.run(3, dt);  // the tween meets a dead handle and goes; nothing touches freed memory
  GameObject& other = make("other");
  EXPECT_EQ(tweens().count(other), 0);
}

TEST_F(Tweening, BadKeywordTablesAreLoggedAndStartNothing) {
  GameObject& box = make("box");
  // These three calls are refused for a missing target value, an unknown easing and an unknown
  // loop type. 33 is the first number past the names listed in easeName, which end at 32.
  tweens().scaleTo(box, TweenArgs().time(1.0f));
  tweens().moveTo(box, TweenArgs().x(1.0f).easetype(33));
  tweens().moveTo(box, TweenArgs().x(1.0f).looptype(3));
  EXPECT_EQ(tweens().count(box), 0);
  // An unknown completion name is logged too, but the tween still starts, so the count becomes 1.
  tweens().moveTo(box, TweenArgs().x(1.0f).oncomplete("Nope"));
  EXPECT_EQ(tweens().count(box), 1);
  const auto& lines = w->log().lines();
  // An ASSERT, because the checks below index the four lines and must not run on a shorter log.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("scale-to on 'box': needs \"scale\""));
  EXPECT_THAT(lines[1], ::testing::HasSubstr("unknown easetype 33"));
  EXPECT_THAT(lines[2], ::testing::HasSubstr("unknown looptype 3"));
  EXPECT_THAT(lines[3], ::testing::HasSubstr("no component has an operation 'Nope'"));
}

}  // namespace
}  // namespace furtif
