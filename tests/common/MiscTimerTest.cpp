/*
 * Runs a table of timer scripts, each in a fresh world with one component that owns the timer.
 * Before a world step the test sets the time scale and hands the owner its calls; the owner
 * carries them out during its update, when the frame's game time is current, and the test then
 * reads the timer. The timer's state carries over between the frames of a case, so their order
 * matters.
 */
#include "common/Misc_Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Component.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

enum class Op { Start, Update, Stop };

struct Call {
  Op op;
  float target = 0.0f;
};

// The two flags are separate because a stopped timer has both false; no case expects both true.
struct Expected {
  bool active;
  bool finished;
  float value;
};

// One frame of the world: its time scale and real frame time, what the owner does with its
// timer in its frame step, and how the timer reads afterwards.
struct Frame {
  float timeScale;
  float realDelta;
  // Carried out in order, which decides the count: with 0.25 s frames, start then update reads
  // 0.25, while update then start reads 0.
  std::vector<Call> calls;
  Expected after;
};

struct TimerCase {
  const char* name;
  std::vector<Frame> frames;
};

// Drives its timer from its own frame step, as the game's owners do.
class TimerTestOwner : public Component {
 public:
  Misc_Timer timer{*this};
  // Replaced before each step; an empty list leaves the timer without an update for that frame.
  std::vector<Call> thisFrame;

 protected:
  void update() override {
    for (const Call& call : thisFrame) {
      switch (call.op) {
        case Op::Start: timer.StartTimer(call.target); break;
        case Op::Update: timer.UpdateTimer(); break;
        case Op::Stop: timer.StopTimer(); break;
      }
    }
  }
};

FURTIF_COMPONENT(TimerTestOwner)

constexpr Call start(float target) { return {Op::Start, target}; }
constexpr Call update{Op::Update};
constexpr Call stop{Op::Stop};
constexpr Expected running(float value) { return {true, false, value}; }
// Takes a value because finishing keeps the count reached, unlike stopping, which resets it to 0.
constexpr Expected finished(float value) { return {false, true, value}; }
constexpr Expected stopped{false, false, 0.0f};

// Frame times and targets are sums of powers of two, so counts meet targets exactly and show that
// the end needs strictly more than the target: with a target of 0.5, counts of 0.25 and 0.5 still
// run and 0.75 finishes. The same rule keeps a zero-length run going while the time scale is 0. In
// the last case 0.25 s at half speed adds 0.125, then a 1 s frame adds only the frame cap.
const TimerCase timerCases[] = {
    {"a new timer is finished at 0, and updating it changes nothing",
     {{1, 0.25f, {}, finished(0)}, {1, 0.25f, {update}, finished(0)}}},
    {"a zero-length run ends at the first frame with time",
     {{1, 0.25f, {start(0), update}, finished(0.25f)}}},
    {"a zero-length run survives frames without time",
     {{0, 0.25f, {start(0), update}, running(0)},
      {0, 0.25f, {update}, running(0)},
      {1, 0.25f, {update}, finished(0.25f)}}},
    {"a count equal to the target keeps running; the total is kept, not clamped",
     {{1, 0.25f, {start(0.5f)}, running(0)},
      {1, 0.25f, {update}, running(0.25f)},
      {1, 0.25f, {update}, running(0.5f)},
      {1, 0.25f, {update}, finished(0.75f)},
      {1, 0.25f, {update}, finished(0.75f)}}},
    {"a negative start ends a running timer at once and keeps its count",
     {{1, 0.25f, {start(1), update}, running(0.25f)},
      {1, 0.25f, {start(-1)}, finished(0.25f)},
      {1, 0.25f, {update}, finished(0.25f)}}},
    {"starting a running timer restarts it from 0",
     {{1, 0.25f, {start(1), update}, running(0.25f)},
      {1, 0.25f, {update, start(1)}, running(0)},
      {1, 0.25f, {update}, running(0.25f)}}},
    {"a stopped timer is neither running nor finished, and updates leave it so",
     {{1, 0.25f, {start(1), update}, running(0.25f)},
      {1, 0.25f, {stop}, stopped},
      {1, 0.25f, {update}, stopped}}},
    {"stopping a finished timer clears finished",
     {{1, 0.25f, {stop}, stopped}}},
    {"the count follows the time scale and the frame cap",
     {{0.5f, 0.25f, {start(10), update}, running(0.125f)},
      {1, 1.0f, {update}, running(0.125f + Time::maxFrameDelta)}}},
};

TEST(MiscTimer, FollowsTheOwnersFrames) {
  for (const TimerCase& c : timerCases) {
    SCOPED_TRACE(c.name);
    test::TestWorld world;
    auto& owner = world->createObject("Owner").addComponent<TimerTestOwner>();
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      const Frame& frame = c.frames[i];
      world->time().setTimeScale(frame.timeScale);
      owner.thisFrame = frame.calls;
      // The owner's update runs inside this step, so the checks below see the timer after all of
      // the frame's calls.
      world->step(frame.realDelta);
      EXPECT_EQ(owner.timer.IsActive(), frame.after.active);
      EXPECT_EQ(owner.timer.IsFinished(), frame.after.finished);
      EXPECT_FLOAT_EQ(owner.timer.GetValue(), frame.after.value);
    }
  }
}

}  // namespace
}  // namespace furtif
