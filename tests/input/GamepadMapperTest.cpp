// The gamepad as the headless engine reads it, in a real level: sticks walk and aim through the
// input model, buttons act once as they go down, the front end's menu hand comes first, and a
// recorded pad replays to the same world.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/GamepadMapper.h"
#include "engine/input/InputService.h"
#include "engine/sim/Script.h"
#include "engine/sim/WorldDump.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "player/PlayerBehavior.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Each test hands whole pad snapshots, built by pad(), to the GamepadMapper with setState, steps
// the world, and reads the result from the InputService, the player, the audio log or a fake menu.
// The mapper acts on the difference between one snapshot and the one before, so a button left out
// of a snapshot counts as released. Stick and finger changes show only after a frame has run,
// while menu requests and the pause act during setState itself. The last test records the
// snapshots and plays them back in a second world.
PadState pad(Vector2 left, Vector2 right = {0.0f, 0.0f}, std::initializer_list<PadButton> buttons = {}) {
  PadState state{left, right, 0};
  for (PadButton button : buttons) state.hold(button);
  return state;
}

TEST(GamepadMapper, StickReadingsLoseTheDeadZone) {
  struct Case {
    Vector2 raw;
    Vector2 live;
  };
  // The dead zone is 0.2 of the stick's length and the rest is stretched back to 0..1: 0.6 gives
  // (0.6 - 0.2) / 0.8 = 0.5. Length is capped at 1 with the direction kept, so (1, 1) becomes
  // (0.707, 0.707). A component that is not finite counts as 0, which leaves 0.5 on the other axis
  // and gives 0.3 / 0.8 = 0.375.
  for (const Case& c : {Case{{0.15f, 0.0f}, {0.0f, 0.0f}}, Case{{0.2f, 0.0f}, {0.0f, 0.0f}},
                        Case{{0.0f, -0.6f}, {0.0f, -0.5f}}, Case{{1.0f, 0.0f}, {1.0f, 0.0f}},
                        Case{{1.0f, 1.0f}, {std::sqrt(0.5f), std::sqrt(0.5f)}}, Case{{NAN, 0.5f}, {0.0f, 0.375f}},
                        Case{{INFINITY, 0.0f}, {0.0f, 0.0f}}, Case{{-3.0f, 0.0f}, {-1.0f, 0.0f}}}) {
    SCOPED_TRACE(testing::Message() << c.raw.x << ", " << c.raw.y);
    const Vector2 live = GamepadMapper::live(c.raw);
    EXPECT_NEAR(live.x, c.live.x, 1e-5f);
    EXPECT_NEAR(live.y, c.live.y, 1e-5f);
  }
}

class PadInLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both values go in before the level loads. The replay world in the last test needs the same
    // two, or its player would start out differently from the recorded one.
    w->prefs().setString("Armes", "couteaugun");
    w->prefs().setString("lastArme", "gun");
    w->loadSceneFileNow(test::asset("scenes/DemoLevel.json"));
    // This is frame 1, so the tests' own frames start at 2.
    w.run(1, dt);
  }
  GameObject& player() { return *w->findWithTag("Player"); }
  PlayerBehavior& behavior() { return *player().getComponent<PlayerBehavior>(); }
  GamepadMapper& mapper() { return GamepadMapper::of(*w); }
  InputService& input() { return InputService::of(*w); }
  // Callers compare this with a count taken earlier, since the list may already hold shots from
  // before.
  int gunshots() {
    int count = 0;
    for (const ClipPlay& play : w->service<Audio>().recentPlays()) count += play.clip == "gunshot";
    return count;
  }

  static constexpr float dt = 1.0f / 60.0f;
  test::TestWorld w;
};

TEST_F(PadInLevel, TheLeftStickWalksAndAnIdlePadLeavesOtherSticksAlone) {
  const float startZ = player().transform().position().z;
  mapper().setState(pad({1.0f, 0.0f}));
  // Twenty frames are a third of a second, so the player must walk faster than 3 units per second
  // to pass.
  w.run(20, dt);
  EXPECT_FLOAT_EQ(input().axis("Horizontal"), 1.0f);
  EXPECT_LT(player().transform().position().z, startZ - 1.0f) << "screen right is world -z";
  mapper().setState(pad({0.1f, 0.0f}));
  w.run(1, dt);
  EXPECT_EQ(input().axis("Horizontal"), 0.0f) << "within the dead zone";

  // A script's "stick" action, the pad untouched since: the pad does not centre it again.
  input().setDeviceAxis("Vertical", 0.5f);
  // Several frames, so that a mapper writing its axes every frame, and not just on a change, would
  // be caught.
  w.run(5, dt);
  EXPECT_EQ(input().axis("Vertical"), 0.5f);
}

TEST_F(PadInLevel, TheRightStickHoldsTwoFingersThatAimAndFireThenLiftBoth) {
  const int before = gunshots();
  const Vector3 standing = player().transform().position();
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 1.0f}));
  w.run(1, dt);
  ASSERT_EQ(input().touchCount(), 2);
  EXPECT_EQ(input().touch(0).fingerId, GamepadMapper::restingFinger) << "the rules aim with the second touch";
  EXPECT_EQ(input().touch(1).fingerId, GamepadMapper::aimingFinger);
  // One second of holding the stick, enough for at least two shots.
  w.run(60, dt);
  EXPECT_GE(gunshots(), before + 2);
  EXPECT_LT(glm::length(player().transform().position() - standing), 0.05f) << "the resting finger moves nobody";
  EXPECT_NEAR(player().transform().right().x, 1.0f, 0.02f) << "facing up the screen, world +x";

  // The NaN counts as 0 and the other axis is 0 too, so the stick falls inside the dead zone.
  mapper().setState(pad({0.0f, 0.0f}, {NAN, 0.0f}));
  // A lifted finger still reads as Ended for one frame, so the count reaches 0 only in the second.
  w.run(2, dt);
  EXPECT_EQ(input().touchCount(), 0) << "a stick that reads nothing lifts both";
}

TEST_F(PadInLevel, ButtonsActOnceAsTheyGoDown) {
  // A held over many frames attacks once.
  const int before = gunshots();
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::A}));
  w.run(40, dt);
  // A stays in the set, so only LB is new: the weapon changes and the shot count stays at before +
  // 1.
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::A, PadButton::LeftShoulder}));
  w.run(2, dt);
  EXPECT_EQ(gunshots(), before + 1);
  EXPECT_EQ(behavior().weapon(), PlayerWeaponType::KNIFE) << "LB, with A still held";

  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::RightShoulder}));
  w.run(2, dt);
  EXPECT_EQ(behavior().weapon(), PlayerWeaponType::PISTOL);

  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::Start}));
  w.run(1, dt);
  EXPECT_EQ(w->time().timeScale(), 0.0f) << "Start pauses";
  // Start has to be seen released before it can go down again. No frame is needed in between,
  // because presses are found from one setState to the next.
  mapper().setState(pad({0.0f, 0.0f}));
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::Start}));
  w.run(1, dt);
  EXPECT_GT(w->time().timeScale(), 0.0f) << "and resumes";
}

// What each button asks of the front end's menus, in play and with the ad card up.
class FakeMenu final : public PadMenu {
 public:
  bool cardShown() const override { return card; }
  void closeCard() override { asked += "close "; }
  // The step is logged as its enum number, so DpadUp gives "move0 " and DpadRight "move3 ".
  void moveFocus(MenuStep step) override { asked += "move" + std::to_string(static_cast<int>(step)) + " "; }
  void pressFocused() override { asked += "press "; }
  bool card = false;
  std::string asked;
};

TEST_F(PadInLevel, MenuButtonsGoToTheFrontEndsMenusAndTheCardTakesEveryButton) {
  struct Case {
    PadButton button;
    bool card;
    const char* asked;
    // Gunshots expected from the press, with the pistol in hand.
    int shots;
  };
  for (const Case& c : {Case{PadButton::DpadUp, false, "move0 ", 0}, Case{PadButton::DpadRight, false, "move3 ", 0},
                        Case{PadButton::X, false, "press ", 0}, Case{PadButton::A, false, "", 1},
                        Case{PadButton::B, false, "", 0}, Case{PadButton::A, true, "", 0},
                        Case{PadButton::B, true, "close ", 0}}) {
    SCOPED_TRACE(std::string(padButtonNames[static_cast<std::size_t>(c.button)]) + (c.card ? " card" : ""));
    FakeMenu menu;
    menu.card = c.card;
    mapper().setMenu(&menu);
    const int before = gunshots();
    mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {c.button}));
    w.run(30, dt);
    // Released between cases, so that the next case's button goes down anew.
    mapper().setState(pad({0.0f, 0.0f}));
    // The menu lives for one pass of the loop only, so the mapper must let go of it here.
    mapper().setMenu(nullptr);
    EXPECT_EQ(menu.asked, c.asked);
    EXPECT_EQ(gunshots() - before, c.shots) << "A attacks in play";
  }
  // Paused, A presses the focused control instead.
  FakeMenu menu;
  mapper().setMenu(&menu);
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::Start}));
  // No frame runs after Start, yet A already reaches the menu: the mapper sees the pause at once.
  mapper().setState(pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::A}));
  EXPECT_EQ(menu.asked, "press ");
  mapper().setMenu(nullptr);
}

// The pad is recorded as its changes of state; what it derives (fingers, axes, taps, presses)
// is not, and the replay derives the same.
TEST_F(PadInLevel, ARecordedPadReplaysToTheSameWorld) {
  nlohmann::json actions = nlohmann::json::array();
  nlohmann::json derived = nlohmann::json::array();
  mapper().setRecorder([&](const nlohmann::json& action) { actions.push_back(action); });
  // A second recorder on the input service catches anything the mapper feeds it that would be
  // recorded as well.
  input().setRecorder([&](const nlohmann::json& action) { derived.push_back(action); });
  const std::vector<std::pair<int, PadState>> session{
      {2, pad({0.7f, 0.7f})},
      {20, pad({0.0f, -1.0f}, {-1.0f, 0.2f})},
      {21, pad({0.0f, -1.0f}, {-1.0f, 0.2f})},  // no change: no action
      {40, pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::LeftShoulder})},
      {41, pad({0.0f, 0.0f}, {0.0f, 0.0f}, {PadButton::A})},
      {70, pad({0.0f, 0.0f})}};
  // Frame 1 has stepped already.
  for (int frame = 2; frame <= 90; ++frame) {
    for (const auto& [at, state] : session) {
      if (at == frame) mapper().setState(state);
    }
    w->step(dt);
  }
  // Six snapshots, but frame 21 repeats frame 20, which leaves the actions of frames 2, 20, 40, 41
  // and 70.
  EXPECT_EQ(actions.size(), 5u);
  EXPECT_EQ(actions[1]["frame"], 20);
  EXPECT_EQ(actions[1]["buttons"], nlohmann::json::array());
  EXPECT_EQ(actions[3]["buttons"], nlohmann::json::array({"a"}));
  // Were the derived input recorded too, a replay would apply it on top of what the pad derives
  // again.
  EXPECT_TRUE(derived.empty()) << derived.dump();
  const nlohmann::json played = dumpWorld(*w);

  test::TestWorld replay;
  replay->prefs().setString("Armes", "couteaugun");
  replay->prefs().setString("lastArme", "gun");
  replay->loadSceneFileNow(test::asset("scenes/DemoLevel.json"));
  const Script script = Script::parse({{"actions", actions}}, "pad.json");
  // Starts at 1, the frame that SetUp ran for the recorded world, so both worlds step 90 times
  // with the same dt.
  for (long long frame = 1; frame <= 90; ++frame) {
    script.runFrame(frame, *replay);
    replay->step(dt);
  }
  EXPECT_EQ(dumpWorld(*replay), played);
}

}  // namespace
}  // namespace furtif
