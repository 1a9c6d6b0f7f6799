// Game time: summed without drift over long runs, time scale kept sane, and a frame's physics
// steps bounded however much scaled time it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/Reflection.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

class FixedStepCounter : public Component {
 public:
  int steps = 0;

 protected:
  void fixedUpdate() override { ++steps; }
};

}  // namespace

FURTIF_COMPONENT(FixedStepCounter)

namespace {

TEST(GameTime, ThirtyMinutesOfFramesAddUpWithoutDrift) {
  test::TestWorld w;
  for (int i = 0; i < 100000; ++i) w->step(1.0f / 60.0f);
  // A float sum read 1668.66 here.
  EXPECT_NEAR(w->time().sinceStart(), 100000.0 / 60.0, 0.01);
  EXPECT_NEAR(w->time().unscaledSinceStart(), 100000.0 / 60.0, 0.01);
}

TEST(GameTime, TimeScaleStaysBetweenZeroAndItsMaximum) {
  struct Case {
    float asked;
    float kept;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{0.5f, 0.5f}, Case{1e38f, Time::maxTimeScale}, Case{inf, Time::maxTimeScale},
                        Case{-1.0f, 0.0f}, Case{std::nanf(""), 0.0f}}) {
    SCOPED_TRACE(c.asked);
    Time time;
    time.setTimeScale(c.asked);
    EXPECT_EQ(time.timeScale(), c.kept);
  }
}

TEST(GameTime, AFrameRunsAtMostItsCapOfPhysicsSteps) {
  test::TestWorld w;
  auto& counter = w->createObject("counter").addComponent<FixedStepCounter>();
  w->step(0.02f);  // starts it
  counter.steps = 0;
  w->time().setTimeScale(1e38f);
  w->step(Time::maxFrameDelta);
  EXPECT_EQ(counter.steps, Time::maxFixedStepsPerFrame);
  // What was dropped does not carry into the next frame.
  w->time().setTimeScale(1.0f);
  counter.steps = 0;
  w->step(0.02f);
  EXPECT_EQ(counter.steps, 1);
}

// `furtif sim` frames may be long: their physics runs in full, so a ball falls as far in one frame
// of 2 s as in 100 frames of 0.02 s.
TEST(GameTime, SimFramesNeverDropPhysicsTime) {
  test::TempFolder folder;
  const auto scene = test::writeFile(
      folder, "ball.json",
      R"({"objects": [{"name": "Ball", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]})");
  for (const auto& [dt, frames] : {std::pair<std::string, std::string>{"2", "1"}, {"0.02", "100"}}) {
    SCOPED_TRACE(dt);
    const std::string dump = (folder / ("dump" + dt + ".json")).string();
    const auto result = test::runFurtif({"sim", "--scene", scene.string(), "--dt", dt, "--frames", frames, "--quiet",
                                         "--prefs", (folder / "prefs.sqlite3").string(), "--dump", dump});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto world = nlohmann::json::parse(test::readText(dump));
    // Free fall for 2 s: 0.5 g t^2 = 19.6 m.
    EXPECT_NEAR(world["objects"][0]["position"][1].get<double>(), -19.6, 0.6);
  }
}

}  // namespace
}  // namespace furtif
