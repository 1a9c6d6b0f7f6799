// The floating knobs on a 1920 x 1080 screen with a canvas of scale 1, so canvas units, screen
// pixels and world units coincide and the knob's travel is 107 pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/input/InputService.h"
#include "input/LeftJoystick.h"
#include "input/NewJoystick.h"
#include "platform/VirtualInput.h"
#include "platform/ui/Canvas.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using Feed = std::function<void(InputService&)>;

// Lets a frame pass with no new event. A finger that is already down stays down, which is how the
// tests hold a touch still.
Feed none() { return [](InputService&) {}; }
Feed down(int id, float x, float y) { return [=](InputService& in) { in.fingerDown(id, {x, y}); }; }
Feed move(int id, float x, float y) { return [=](InputService& in) { in.fingerMove(id, {x, y}); }; }
Feed up(int id) { return [=](InputService& in) { in.fingerUp(id); }; }
Feed cancel(int id) { return [=](InputService& in) { in.fingerCancel(id); }; }
Feed turn(DeviceOrientation o) { return [=](InputService& in) { in.setOrientation(o); }; }
Feed resize(int w, int h) { return [=](InputService& in) { in.setScreenSize(w, h); }; }
// Puts several events into one frame, in the order given, before the knob gets to run. The inner
// function keeps its own copy of the list, because the argument is gone by the time the frame is
// played.
Feed all(std::vector<Feed> feeds) {
  return [feeds](InputService& in) {
    for (const Feed& f : feeds) f(in);
  };
}

constexpr Vector2 restPixel{260.0f, 240.0f};  // anchored (-700, -300) from the screen centre

template <class Knob>
struct Rig {
  // The screen gets its size before the canvas and the knob exist, so the first layout is already
  // made for 1920 x 1080. The knob component goes on last, after the RectTransform and Image on
  // the same object. Without a canvas the parent is still created, so only the Canvas component is
  // absent.
  explicit Rig(Vector2 anchored = restPixel - Vector2(960, 540), bool withCanvas = true) {
    w->screen().width = 1920;
    w->screen().height = 1080;
    GameObject& root = w->createObject("Canvas");
    if (withCanvas) root.addComponent<Canvas>();
    GameObject& object = w->createObject("Knob", &root.transform());
    rect = &object.addComponent<RectTransform>();
    rect->setAnchoredPosition(anchored);
    image = &object.addComponent<Image>();
    knob = &object.addComponent<Knob>();
  }
  // The events go in before the world runs, so the knob answers them in this same frame. At 0.02 s
  // a frame, 50 frames make one second; the glide and fade numbers below rest on that.
  void frame(const Feed& feed) {
    feed(InputService::of(*w));
    w.run(1, 0.02f);
  }
  // Reads what the knob published to the rest of the game, not the knob's own fields, so a
  // deflection that is computed but never passed on would fail.
  Vector2 axes() const {
    auto& registry = w.world->template service<VirtualInput>();
    return {registry.virtualAxis("Horizontal"), registry.virtualAxis("Vertical")};
  }
  Vector2 knobPixel() const { return Vector2(knob->transform().position()); }

  // Owns the objects the pointers below refer to, so those are valid only as long as the rig. It
  // is mutable because axes() is const and still has to fetch a service through it.
  mutable test::TestWorld w;
  RectTransform* rect = nullptr;
  Image* image = nullptr;
  Knob* knob = nullptr;
};

// One frame: what is fed in, then what must hold once that frame has run. held is the opposite of
// the knob's released().
struct Step {
  Feed feed;
  Vector2 axes;
  bool held;
};

struct KnobCase {
  const char* name;
  std::vector<Step> steps;
};

// Each case gets a new rig, so no finger, deflection or rest position carries over from the case
// before. Within a case the steps build on each other, and the checks do not stop at the first
// failure, so one run shows every frame that differs.
template <class Knob>
void runCases(const std::vector<KnobCase>& cases) {
  for (const KnobCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig<Knob> rig;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      rig.frame(c.steps[i].feed);
      EXPECT_NEAR(rig.axes().x, c.steps[i].axes.x, 1e-5f) << "frame " << i;
      EXPECT_NEAR(rig.axes().y, c.steps[i].axes.y, 1e-5f) << "frame " << i;
      EXPECT_EQ(!rig.knob->released(), c.steps[i].held) << "frame " << i;
    }
  }
}

const Vector2 zero{0.0f, 0.0f};
const Vector2 right1{1.0f, 0.0f};

// NewJoystick ignores a lone finger in a rectangle from x -180 to 720 and from y 5.4 to 545.4,
// which is why 719 is inside and 720, y 546 and y 5 are outside. Deflection is the distance from
// where the touch began over 107: 53.5 pixels give 0.5, and 2000 pixels would give 18.7 but stop
// at 1.05.
TEST(NewJoystick, TouchSequencesPublishTheirDeflection) {
  // How the knob is let go depends on where the last finger was. Lifted outside the rectangle at
  // (1107, 500), it zeroes the axes in that frame. Lifted inside at (100, 100), it is ignored like
  // any lone touch there, and the axes stay at 1 until the next frame, the first with no touch at
  // all. A cancelled touch also needs that extra frame.
  runCases<NewJoystick>({
      {"no touch publishes zero", {{none(), zero, false}, {none(), zero, false}}},
      {"a lone touch just inside the lower-left rectangle is ignored",
       {{down(0, 719, 100), zero, false}, {move(0, 719, 300), zero, false}}},
      {"just outside on the right", {{down(0, 720, 100), zero, true}}},
      {"just above", {{down(0, 100, 546), zero, true}}},
      {"just below", {{down(0, 100, 5), zero, true}}},
      {"far right and far up are capped at 1.05",
       {{down(0, 1000, 500), zero, true},
        {move(0, 3000, 500), {1.05f, 0}, true},
        {move(0, 1000, 3000), {0, 1.05f}, true},
        {move(0, 1000 + 53.5f, 500), {0.5f, 0}, true}}},
      {"a finger held still keeps its deflection, lifting it zeroes",
       {{down(0, 1000, 500), zero, true},
        {move(0, 1107, 500), right1, true},
        {none(), right1, true},
        {none(), right1, true},
        {up(0), zero, false},
        {none(), zero, false}}},
      {"a cancelled touch keeps the knob until no finger is left",
       {{down(0, 1000, 500), zero, true},
        {move(0, 1107, 500), right1, true},
        {cancel(0), right1, true},
        {none(), zero, false}}},
      {"a finger dragged into the rectangle holds the knob until it lifts",
       {{down(0, 1000, 500), zero, true},
        {move(0, 1107, 500), right1, true},
        {move(0, 100, 100), right1, true},
        {up(0), right1, true},
        {none(), zero, false}}},
      {"a second finger in the rectangle leaves the first in charge",
       {{down(0, 1000, 500), zero, true},
        {all({down(1, 100, 100), move(0, 1107, 500)}), right1, true},
        {cancel(0), right1, true},
        {none(), right1, true},  // only finger 1 is left, inside: nothing changes
        {up(1), right1, true},
        {none(), zero, false}}},
      {"three fingers freeze the knob",
       {{down(0, 1000, 500), zero, true},
        {move(0, 1107, 500), right1, true},
        {all({down(1, 1500, 800), down(2, 1600, 800)}), right1, true},
        {move(0, 1000, 600), right1, true}}},
      {"the second of two fingers drives when the first is inside",
       {{all({down(0, 100, 100), down(1, 1000, 500)}), zero, true},
        {move(1, 1000, 607), {0, 1}, true}}},
      {"two fingers inside first thing take the knob with the all-zero record",
       {{all({down(0, 100, 100), down(1, 200, 200)}), zero, true}}},
  });
}

TEST(NewJoystick, TheKnobFollowsTheFingerWithinItsReach) {
  Rig<NewJoystick> rig;
  rig.frame(none());
  EXPECT_EQ(rig.knobPixel(), restPixel);
  // The left edge lies off the screen; -180 + 900 puts the right edge at 720, and 5.4 + 540 puts
  // the top at 545.4.
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.x, -180.0f);
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.y, 5.4f);
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.width, 900.0f);
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.height, 540.0f);
  // On landing, the knob jumps to the finger, and this point becomes the centre that deflection is
  // measured from.
  rig.frame(down(0, 1000, 500));
  EXPECT_EQ(rig.knobPixel(), Vector2(1000, 500));
  rig.frame(move(0, 1000, 3000));
  // The finger is 2500 pixels up, but the knob stops at 500 + 112.35 = 612.35, the same cap as the
  // axis.
  EXPECT_NEAR(rig.knobPixel().y, 500 + 1.05f * 107, 1e-3f);
  rig.frame(up(0));
  // Released: one step of the glide home, 10 per second x 0.02 s.
  Vector2 expected = glm::mix(Vector2(1000, 500 + 1.05f * 107), restPixel, 0.2f);
  // The glide starts in the very frame of the lift and covers 20% of the way: x goes from 1000 to
  // 852, y from 612.35 to 537.88.
  EXPECT_NEAR(rig.knobPixel().x, expected.x, 1e-3f);
  EXPECT_NEAR(rig.knobPixel().y, expected.y, 1e-3f);
}

TEST(NewJoystick, TwoFingersInsideRetakeTheKnobWhereTheStoredTouchBegan) {
  Rig<NewJoystick> fresh;
  // No touch has been stored yet, so the knob is taken at the start point of an empty record, (0,
  // 0), and not at either finger.
  fresh.frame(all({down(0, 100, 100), down(1, 200, 200)}));
  EXPECT_EQ(fresh.knobPixel(), Vector2(0, 0));  // the canvas's lower-left corner

  Rig<NewJoystick> rig;
  rig.frame(down(0, 1000, 500));
  // Here finger 0 has left a record that began at (1000, 500). With both fingers inside the
  // rectangle the knob goes back to that point, though neither finger is there now.
  rig.frame(all({move(0, 100, 100), down(1, 200, 200)}));
  EXPECT_FALSE(rig.knob->released());
  EXPECT_EQ(rig.knobPixel(), Vector2(1000, 500));
}

TEST(NewJoystick, LeavingTheDeadZoneRaisesTheAxisButton) {
  Rig<NewJoystick> rig;
  auto& registry = rig.w->service<VirtualInput>();
  rig.frame(down(0, 1000, 500));
  // 10 / 107 is 0.093, below the 0.2 threshold.
  rig.frame(move(0, 1010, 500));  // 0.09: small, raised on every frame it stays
  // Each pass reads the event raised in the frame before. From the second pass on, the value
  // before that event was already 0.09, still under 0.2, so a finger that does not move goes on
  // raising it. Vertical is under 0.2 as well but stands at 0, and that raises nothing.
  for (int i = 0; i < 3; ++i) {
    rig.frame(none());
    EXPECT_TRUE(registry.buttonDown("Horizontal")) << i;
    EXPECT_FALSE(registry.buttonDown("Vertical")) << i;
  }
  // The value before this move was 0.09, so the event is raised and seen in the next frame. In
  // that next frame the previous value is 1, so no further event follows.
  rig.frame(move(0, 1107, 500));  // from 0.09 to 1: raised once more
  rig.frame(none());
  EXPECT_TRUE(registry.buttonDown("Horizontal"));
  rig.frame(none());
  EXPECT_FALSE(registry.buttonDown("Horizontal"));  // 1 the frame before: no longer
}

// The event is raised while the previous frame's value stood below 0.2: a steady 0.19 raises it
// on every frame, a steady 0.21 only on the frame it arrived in. Both axes, both signs.
TEST(NewJoystick, TheAxisButtonThresholdIsTwoTenthsOnEitherAxis) {
  struct Case {
    const char* axis;
    Vector2 direction;
    float deflection;
    bool raisedWhileSteady;
  };
  for (const Case& c : {Case{"Horizontal", {1, 0}, 0.19f, true}, Case{"Horizontal", {-1, 0}, 0.21f, false},
                        Case{"Vertical", {0, 1}, 0.19f, true}, Case{"Vertical", {0, -1}, 0.19f, true},
                        Case{"Vertical", {0, 1}, 0.21f, false}, Case{"Vertical", {0, -1}, 0.21f, false}}) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.deflection));
    Rig<NewJoystick> rig;
    auto& registry = rig.w->service<VirtualInput>();
    // 0.19 is 20.33 pixels from the start and 0.21 is 22.47, so the two sides of the threshold are
    // about two pixels apart.
    const Vector2 at = Vector2(1000, 500) + c.direction * (c.deflection * 107.0f);
    rig.frame(down(0, 1000, 500));
    rig.frame(move(0, at.x, at.y));
    EXPECT_NEAR(std::abs(c.axis[0] == 'H' ? rig.axes().x : rig.axes().y), c.deflection, 1e-4f);
    // An event raised in one frame is read in the next.
    rig.frame(none());
    // True for every case, since the value before the move was 0. Only the second read, whose
    // event depends on the steady value, tells 0.19 from 0.21.
    EXPECT_TRUE(registry.buttonDown(c.axis));  // from 0
    rig.frame(none());
    EXPECT_EQ(registry.buttonDown(c.axis), c.raisedWhileSteady);
  }
}

TEST(NewJoystick, ATurnOrResizeDuringADragLetsGoButKeepsTheDeflection) {
  for (const Feed& change : {turn(DeviceOrientation::FaceUp), turn(DeviceOrientation::Portrait), resize(1280, 720)}) {
    Rig<NewJoystick> rig;
    rig.frame(down(0, 1000, 500));
    rig.frame(move(0, 1107, 500));
    rig.frame(change);
    EXPECT_TRUE(rig.knob->released());
    EXPECT_EQ(rig.axes(), right1);
    EXPECT_EQ(rig.w->log().lines().back(), "Recalculating the layout");
    // An exact match shows the knob did not glide: one glide step would still leave it 80% of the
    // way out.
    EXPECT_EQ(rig.rect->anchoredPosition(), restPixel - Vector2(960, 540));  // snapped home
    // Finger 0 is still down, but the relayout cut its tie to the knob, so moving it neither
    // changes the axes nor takes the knob again.
    rig.frame(move(0, 1300, 500));
    EXPECT_EQ(rig.axes(), right1);  // the same finger no longer drives
    EXPECT_TRUE(rig.knob->released());
    // The old deflection outlives even the lift; the first frame that has no touch at all clears
    // it.
    rig.frame(up(0));
    EXPECT_EQ(rig.axes(), right1);
    rig.frame(none());
    EXPECT_EQ(rig.axes(), zero);
  }
}

// With its rest at anchored (0, 0), the knob does not snap home on the turn, as the one in the
// test above does. The relayout takes its present place, (1000, 500), as the new rest. A glide
// back to the centre would show at once: a single step would move x by 8 pixels, and the tolerance
// is a thousandth.
TEST(NewJoystick, AKnobRestingAtTheCanvasCentreRecordsItsRestAgainAtEachRelayout) {
  Rig<NewJoystick> rig(Vector2(0, 0));
  rig.frame(down(0, 1000, 500));
  rig.frame(turn(DeviceOrientation::FaceDown));
  rig.frame(up(0));
  rig.frame(none());
  rig.frame(none());
  EXPECT_NEAR(rig.knobPixel().x, 1000, 1e-3f);  // its new rest is where the drag left it
  EXPECT_NEAR(rig.knobPixel().y, 500, 1e-3f);
}

TEST(NewJoystick, TheGlideHomeRunsOnUnscaledTime) {
  Rig<NewJoystick> rig;
  // Game time stands still from here on, so a glide on scaled time would leave the knob at 1000.
  rig.w->time().setTimeScale(0.0f);
  rig.frame(down(0, 1000, 500));
  rig.frame(up(0));
  EXPECT_NEAR(rig.knobPixel().x, glm::mix(1000.0f, restPixel.x, 0.2f), 1e-3f);
  // Each frame leaves 80% of the distance, so after 61 steps the 740 pixels have shrunk to about a
  // thousandth of a pixel.
  for (int i = 0; i < 60; ++i) rig.frame(none());
  EXPECT_NEAR(rig.knobPixel().x, restPixel.x, 1e-2f);
}

TEST(NewJoystick, AutoHideFadesAndABackgroundThatFollowsMovesTheRest) {
  Rig<NewJoystick> rig;
  // The background is a sibling of the knob under the canvas, so moving one does not drag the
  // other along.
  GameObject& base = rig.w->createObject("Base", &rig.knob->transform().parent()->gameObject().transform());
  base.addComponent<RectTransform>();
  Image& background = base.addComponent<Image>();
  rig.knob->autoHide = true;
  rig.knob->KnobBackground = refTo(&background);
  rig.knob->knobBackgroundFollowKnob = true;
  rig.frame(none());
  rig.frame(none());
  EXPECT_LT(rig.image->fadeAlpha(), 1.0f);
  EXPECT_LT(background.fadeAlpha(), 1.0f);
  rig.frame(down(0, 1000, 500));
  EXPECT_EQ(Vector2(background.transform().position()), Vector2(1000, 500));
  for (int i = 0; i < 30; ++i) rig.frame(none());  // held 0.6 s: faded in
  EXPECT_FLOAT_EQ(rig.image->fadeAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(background.fadeAlpha(), 1.0f);
  rig.frame(move(0, 1107, 500));
  rig.frame(up(0));
  // With the lift frame this makes 61 fade steps, ending near 0.54. One unbroken fade over 2 s
  // would have reached 0.39 by then, so the check tells the restarting fade from a plain one.
  for (int i = 0; i < 60; ++i) rig.frame(none());
  EXPECT_NEAR(rig.knobPixel().x, 1000, 1e-2f);  // home is where the drag began
  // The fade-out is asked for again on every frame without a touch, so each frame restarts it
  // from where it stands: 1% of the way per 0.02 s frame.
  EXPECT_NEAR(rig.image->fadeAlpha(), std::pow(0.99f, 61.0f), 0.02f);
}

// The start-up fade-out takes 5 s whatever fadeOutDuration says; a release fades over
// fadeOutDuration. A lone finger in the lower-left rectangle keeps the knob from being taken
// or released, so nothing replaces the start-up fade.
TEST(NewJoystick, TheStartUpFadeTakesFiveSecondsAndAReleaseFadeOutDuration) {
  for (const float fadeOut : {2.0f, 1.0f}) {
    SCOPED_TRACE(fadeOut);
    Rig<NewJoystick> rig;
    rig.knob->autoHide = true;
    rig.knob->fadeOutDuration = fadeOut;
    // This frame and the 49 that follow make one second, a fifth of the start-up fade, hence 0.8.
    // The same value is expected for both durations; a fade over fadeOutDuration would stand at
    // 0.5 or 0 instead.
    rig.frame(down(9, 100, 100));
    for (int i = 1; i < 50; ++i) rig.frame(none());  // 1 s of the 5 s
    EXPECT_NEAR(rig.image->fadeAlpha(), 0.8f, 0.005f);
    rig.frame(up(9));
    // Finger 0 lands in the frame right after the lift, outside the rectangle, so it takes the
    // knob and starts the fade-in.
    rig.frame(down(0, 1000, 500));
    for (int i = 0; i < 30; ++i) rig.frame(none());  // faded in
    ASSERT_FLOAT_EQ(rig.image->fadeAlpha(), 1.0f);
    rig.frame(up(0));
    rig.frame(none());
    // Each frame without a touch restarts the fade from where it stands: 0.02 s of fadeOut each.
    EXPECT_NEAR(rig.image->fadeAlpha(), std::pow(1.0f - 0.02f / fadeOut, 2.0f), 0.002f);
  }
}

TEST(NewJoystick, WithoutItsPartsItSaysWhatIsMissingAndPublishesNothing) {
  Rig<NewJoystick> noCanvas(restPixel, false);
  noCanvas.frame(down(0, 1000, 500));
  EXPECT_THAT(noCanvas.w->log().lines(),
              ::testing::Contains(::testing::HasSubstr("canvas not found, put this object as children of an canvas.")));
  EXPECT_EQ(noCanvas.axes(), zero);

  // A bare world, because Rig gives every knob its RectTransform and Image. This object has
  // neither.
  test::TestWorld w;
  GameObject& canvas = w->createObject("Canvas");
  canvas.addComponent<Canvas>();
  w->createObject("Knob", &canvas.transform()).addComponent<NewJoystick>();
  w.run(1);
  EXPECT_THAT(w->log().lines(), ::testing::Contains(::testing::HasSubstr("Specify the object of the knob")));
}

// The reverse of NewJoystick: the rectangle is where a touch counts. A lone finger that slides out
// of it zeroes the axes and frees the knob in that same frame, where NewJoystick would hold on to
// its last deflection.
TEST(LeftJoystick, OnlyTouchesInItsRectangleTakeIt) {
  runCases<LeftJoystick>({
      {"a touch inside takes it", {{down(0, 100, 100), zero, true}, {move(0, 207, 100), right1, true}}},
      {"a lone touch outside lets go at once",
       {{down(0, 100, 100), zero, true},
        {move(0, 207, 100), right1, true},
        {move(0, 1000, 100), zero, false}}},
      {"a touch outside never takes it", {{down(0, 1000, 100), zero, false}}},
      {"of two fingers the one inside drives",
       {{all({down(0, 1500, 800), down(1, 100, 100)}), zero, true}, {move(1, 100, 207), {0, 1}, true}}},
  });
  Rig<LeftJoystick> rig;
  // The rectangle is read only after a frame has run.
  rig.frame(none());
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.width, 1080.0f);
  EXPECT_FLOAT_EQ(rig.knob->bottomLeft.height, 720.0f);
}

}  // namespace
}  // namespace furtif
