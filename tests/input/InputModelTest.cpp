// The input model: what sources push between frames becomes one frame's touches, keys, axes
// and screen at the start of the next frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/InputService.h"
#include "engine/scene/SceneError.h"
#include "engine/sim/Script.h"
#include "platform/VirtualInput.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::HasSubstr;

// "id:Phase@x,y" for each touch of the frame, space separated.
std::string describe(std::span<const Touch> touches) {
  // Indexed by the value of TouchPhase, so the order here must match the enum's.
  static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  std::ostringstream out;
  for (const Touch& t : touches) {
    // Nothing has been written before the first touch, so the space goes only between touches.
    if (out.tellp() > 0) out << ' ';
    out << t.fingerId << ':' << names[static_cast<int>(t.phase)] << '@' << t.position.x << ',' << t.position.y;
  }
  return out.str();
}

// One scenario: its frames run in order in a single world, so each frame builds on the fingers
// left by the one before.
struct TouchCase {
  const char* name;
  // What the source pushes before each frame, and what that frame then reads.
  std::vector<std::pair<std::function<void(InputService&)>, std::string>> frames;
};

TEST(InputModel, TouchPhasesFollowTheFingers) {
  using In = InputService&;
  // A finger shows one phase per frame, and what doesn't fit waits. Down and up in one gap give
  // Began, then Ended a frame later. In the case that lifts and touches again, up, down at 9,9 and
  // move to 8,8 arrive together: the frame reads Ended@1,1, and the move is folded into the
  // waiting touch, so the next reads Began@8,8. Moves within one gap merge too, with the last
  // position winning.
  const std::vector<TouchCase> cases = {
      {"a drag",
       {{[](In in) { in.fingerDown(0, {10, 20}); }, "0:Began@10,20"},
        {[](In) {}, "0:Stationary@10,20"},
        {[](In in) { in.fingerMove(0, {15, 20}); in.fingerMove(0, {30, 25}); }, "0:Moved@30,25"},
        {[](In in) { in.fingerUp(0, Vector2{31, 26}); }, "0:Ended@31,26"},
        {[](In) {}, ""}}},
      {"a tap between two frames is still seen",
       {{[](In in) { in.fingerDown(3, {5, 5}); in.fingerUp(3); }, "3:Began@5,5"},
        {[](In) {}, "3:Ended@5,5"},
        {[](In) {}, ""}}},
      {"moves before the first frame keep Began",
       {{[](In in) { in.fingerDown(0, {1, 1}); in.fingerMove(0, {2, 2}); }, "0:Began@2,2"}}},
      {"fingers keep the order in which they went down",
       {{[](In in) { in.fingerDown(7, {1, 1}); }, "7:Began@1,1"},
        {[](In in) { in.fingerDown(2, {2, 2}); }, "7:Stationary@1,1 2:Began@2,2"},
        {[](In in) { in.fingerUp(7); }, "7:Ended@1,1 2:Stationary@2,2"},
        {[](In) {}, "2:Stationary@2,2"}}},
      {"a cancel shows once",
       {{[](In in) { in.fingerDown(0, {1, 1}); }, "0:Began@1,1"},
        {[](In in) { in.fingerCancel(0); }, "0:Canceled@1,1"},
        {[](In) {}, ""}}},
      {"lifting and touching again with the same finger takes two frames",
       {{[](In in) { in.fingerDown(0, {1, 1}); }, "0:Began@1,1"},
        {[](In in) { in.fingerUp(0); in.fingerDown(0, {9, 9}); in.fingerMove(0, {8, 8}); }, "0:Ended@1,1"},
        {[](In) {}, "0:Began@8,8"}}},
      {"a stray move or lift of a finger that is not down does nothing",
       {{[](In in) { in.fingerMove(4, {1, 1}); in.fingerUp(5); in.fingerCancel(6); }, ""}}},
      {"losing focus lifts every finger",
       {{[](In in) { in.fingerDown(0, {1, 1}); in.fingerDown(1, {2, 2}); }, "0:Began@1,1 1:Began@2,2"},
        {[](In in) { in.releaseAll(); }, "0:Ended@1,1 1:Ended@2,2"}}},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so no finger stays down from the one before.
    test::TestWorld w;
    InputService& input = InputService::of(*w);
    for (std::size_t frame = 0; frame < c.frames.size(); ++frame) {
      // The push comes before the frame that is to read it; after run(1) it would show one frame
      // late.
      c.frames[frame].first(input);
      w.run(1);
      EXPECT_EQ(describe(input.touches()), c.frames[frame].second) << "frame " << frame;
    }
  }
}

TEST(InputModel, TouchesAreCopiesAndOutOfRangeIsAnError) {
  test::TestWorld w;
  InputService& input = InputService::of(*w);
  input.fingerDown(0, {1, 2});
  w.run(1);
  // Taken while the finger is at 1,2 in its first frame. The later move to 5,5 must not reach this
  // copy.
  Touch copy = input.touch(0);
  input.fingerMove(0, {5, 5});
  w.run(1);
  EXPECT_EQ(copy.position, Vector2(1, 2));
  EXPECT_EQ(copy.phase, TouchPhase::Began);
  // One finger is down, so 0 is the only valid index.
  EXPECT_THROW(input.touch(1), std::out_of_range);
  EXPECT_THROW(input.touch(-1), std::out_of_range);
}

TEST(InputModel, KeysGoDownForOneFrameAndStayHeldUntilReleased) {
  test::TestWorld w;
  InputService& input = InputService::of(*w);
  // A tap reads as down for one frame and not as held, while keyPressed gives both and stays held
  // until keyReleased.
  input.keyTapped(keys::Alpha1);
  input.keyPressed('d');
  w.run(1);
  // Alpha1 has code 49, the character '1', so the code and the name "1" ask for the same key.
  EXPECT_TRUE(input.keyDown(49));
  EXPECT_TRUE(input.keyDown("1"));
  EXPECT_FALSE(input.keyDown("[1]"));  // the keypad's 1 is another key
  EXPECT_FALSE(input.keyHeld(49));
  EXPECT_TRUE(input.keyDown("d"));
  EXPECT_TRUE(input.keyHeld('d'));
  w.run(1);
  EXPECT_FALSE(input.keyDown(49));
  EXPECT_FALSE(input.keyDown("d"));
  EXPECT_TRUE(input.keyHeld('d'));
  input.keyReleased('d');
  w.run(1);
  EXPECT_FALSE(input.keyHeld('d'));
  // An unknown name reads as not down and doesn't throw.
  EXPECT_FALSE(input.keyDown("no such key"));
}

TEST(InputModel, KeyboardAxesFromArrowsAndWasd) {
  struct Case {
    std::vector<int> held;
    float horizontal;
    float vertical;
  };
  // Opposite directions cancel, as 'a' with the right arrow gives -1 + 1 = 0. Two keys for the
  // same direction still give 1 and not 2.
  for (const Case& c : {Case{{}, 0, 0}, Case{{'d'}, 1, 0}, Case{{keys::LeftArrow}, -1, 0},
                        Case{{'a', keys::RightArrow}, 0, 0}, Case{{'d', keys::RightArrow}, 1, 0},
                        Case{{'w'}, 0, 1}, Case{{keys::DownArrow, 'a'}, -1, -1}, Case{{'s', keys::UpArrow}, 0, 0}}) {
    test::TestWorld w;
    InputService& input = InputService::of(*w);
    for (int code : c.held) input.keyPressed(code);
    w.run(1);
    EXPECT_EQ(input.axis("Horizontal"), c.horizontal);
    EXPECT_EQ(input.axis("Vertical"), c.vertical);
    // This axis can be read, with 0 as its value, although setDeviceAxis refuses its name.
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);
  }
}

// A gamepad's stick adds to the keys, the sum clamped; focus loss centres it; it replays.
TEST(InputModel, DeviceAxesAddToTheKeysAndReplay) {
  nlohmann::json recorded{{"actions", nlohmann::json::array()}};
  test::TestWorld w;
  InputService& input = InputService::of(*w);
  input.setRecorder([&](const nlohmann::json& action) { recorded["actions"].push_back(action); });
  input.setDeviceAxis("Horizontal", 0.5f);
  EXPECT_EQ(input.axis("Horizontal"), 0.0f) << "at the next frame";
  w.run(1);
  EXPECT_EQ(input.axis("Horizontal"), 0.5f);
  input.keyPressed('d');
  // Out of range on purpose: it reads back as -1.
  input.setDeviceAxis("Vertical", -7.0f);
  w.run(1);
  // The stick's 0.5 and the key's 1 make 1.5, which is clamped to 1.
  EXPECT_EQ(input.axis("Horizontal"), 1.0f);
  EXPECT_EQ(input.axis("Vertical"), -1.0f);
  // NaN centres the axis, so it can't spread into movement computed from it.
  input.setDeviceAxis("Vertical", std::nanf(""));
  w.run(1);
  EXPECT_EQ(input.axis("Vertical"), 0.0f);
  EXPECT_THROW(input.setDeviceAxis("Mouse X", 1.0f), std::invalid_argument);
  input.setDeviceAxis("Vertical", 0.25f);
  // Comes after the new 0.25 and before any frame, so it must drop a value still waiting as well
  // as the held 'd' and the earlier 0.5 on Horizontal.
  input.releaseAll();
  w.run(1);
  EXPECT_EQ(input.axis("Horizontal"), 0.0f);
  EXPECT_EQ(input.axis("Vertical"), 0.0f);

  test::TestWorld replay;
  // A script refuses stick values outside -1 to 1, so the recording parses only if the -7 and the
  // NaN above were stored as values in range.
  const Script script = Script::parse(recorded, "recorded.json");
  // Only the first frame is replayed, which holds just the Horizontal 0.5.
  script.runFrame(1, *replay);
  replay->step(0.02f);
  EXPECT_EQ(InputService::of(*replay).axis("Horizontal"), 0.5f);
}

TEST(InputModel, ScreenChangesTakeEffectAtTheNextFrame) {
  test::TestWorld w;
  InputService& input = InputService::of(*w);
  input.setScreenSize(1920, 1080);
  input.setOrientation(DeviceOrientation::FaceUp);
  // The size from before the change, still in force because no frame has run.
  EXPECT_EQ(w->screen().width, 1280);
  w.run(1);
  EXPECT_EQ(w->screen().width, 1920);
  EXPECT_EQ(w->screen().height, 1080);
  EXPECT_EQ(w->screen().orientation, DeviceOrientation::FaceUp);
  input.setScreenSize(0, 0);  // minimised
  // One bad side drops the whole size: the width stays 1920 and doesn't become 640.
  input.setScreenSize(640, -1);
  w.run(1);
  EXPECT_EQ(w->screen().width, 1920);
  EXPECT_EQ(w->screen().height, 1080);
}

TEST(InputModel, KeyNames) {
  // Single characters map to their character code, 'r' being 114. Names are lower case, so "R" is
  // unknown and gives -1.
  EXPECT_EQ(keyCodeFromName("r"), 114);
  EXPECT_EQ(keyCodeFromName("2"), 50);
  EXPECT_EQ(keyCodeFromName("up"), keys::UpArrow);
  EXPECT_EQ(keyCodeFromName("[2]"), keys::Keypad0 + 2);
  EXPECT_EQ(keyCodeFromName("R"), -1);
  EXPECT_EQ(keyCodeFromName(""), -1);
  // Names and codes must convert both ways, since recordings and scripts refer to keys by either.
  // The sums reach the last function key and the keypad's 9.
  for (int code : {49, 114, keys::Space, keys::LeftArrow, keys::F1 + 11, keys::Keypad0 + 9}) {
    EXPECT_EQ(keyCodeFromName(keyName(code)), code) << code;
  }
}

TEST(VirtualInputRegistry, AxesAddToTheKeyboardAndKeepTheirValue) {
  test::TestWorld w;
  auto& registry = w->service<VirtualInput>();
  EXPECT_EQ(registry.axis("Horizontal"), 0.0f);
  registry.setAxis("Horizontal", 0.5f);
  InputService::of(*w).keyPressed('d');
  // Three frames, to show that a virtual axis keeps its value until it is set again.
  w.run(3);
  EXPECT_EQ(registry.virtualAxis("Horizontal"), 0.5f);
  // The key's 1 is added to 0.5 without a clamp, unlike the device axes of the input service,
  // whose sum stops at 1.
  EXPECT_EQ(registry.axis("Horizontal"), 1.5f);
  EXPECT_EQ(registry.axis("Vertical"), 0.0f);
  // A name that is not a keyboard axis works as well, and reads back just what was set.
  registry.setAxis("Throttle", -0.25f);
  EXPECT_EQ(registry.axis("Throttle"), -0.25f);
}

TEST(VirtualInputRegistry, AButtonRaisedInAFrameReadsDownForTheWholeNextFrame) {
  test::TestWorld w;
  auto& registry = w->service<VirtualInput>();
  w.run(1);
  // Raised after frame 1 has run, so it reads as down in frame 2 and is gone by frame 3. Every
  // reader in frame 2 sees the same answer, whatever the order of the components.
  registry.raiseButtonDown("Horizontal");  // as a component would, during a frame
  EXPECT_FALSE(registry.buttonDown("Horizontal"));
  w.run(1);
  EXPECT_TRUE(registry.buttonDown("Horizontal"));
  EXPECT_FALSE(registry.buttonDown("Vertical"));
  w.run(1);
  EXPECT_FALSE(registry.buttonDown("Horizontal"));
}

// Script actions feed the same model.
std::vector<std::string> runScript(const std::string& json, int frames, test::TestWorld& w) {
  const Script script = Script::parse(nlohmann::json::parse(json), "input.json");
  std::vector<std::string> seen;
  // Frames count from 1, as they do in the scripts.
  for (long long frame = 1; frame <= frames; ++frame) {
    // Must come before the step: the actions are pushed into the input model, which takes them up
    // when the frame starts.
    script.runFrame(frame, *w);
    w->step(0.02f);
    auto& input = InputService::of(*w);
    // A frame's text is its touches, then " r" or " 1" for a key that went down in it, then " H"
    // while Horizontal is not 0.
    seen.push_back(describe(input.touches()) + (input.keyDown("r") ? " r" : "") +
                   (input.keyDown(49) ? " 1" : "") + (input.axis("Horizontal") != 0 ? " H" : ""));
  }
  return seen;
}

TEST(InputScript, TouchesKeysAndScreen) {
  test::TestWorld w;
  // A key action without "action" is a tap, and a phase may be a name or its number, 0 being
  // Began. An Ended or Canceled touch may leave out its position and keeps the last one.
  auto seen = runScript(R"({"actions": [
    {"frame": 1, "do": "touch", "id": 0, "x": 100, "y": 50, "phase": "Began"},
    {"frame": 1, "do": "key", "key": "r"},
    {"frame": 2, "do": "key", "code": 49},
    {"frame": 2, "do": "key", "key": "d", "action": "down"},
    {"frame": 3, "do": "touch", "id": 0, "x": 120, "y": 50, "phase": "Moved"},
    {"frame": 3, "do": "touch", "id": 1, "x": 5, "y": 6, "phase": 0},
    {"frame": 4, "do": "key", "key": "d", "action": "up"},
    {"frame": 5, "do": "touch", "id": 0, "phase": "Ended"},
    {"frame": 5, "do": "touch", "id": 1, "phase": "Canceled"},
    {"frame": 6, "do": "screen", "width": 1920, "height": 1080, "orientation": "Portrait"},
    {"frame": 7, "do": "orientation", "orientation": "FaceDown"},
    {"frame": 7, "do": "axis", "name": "Vertical", "value": 0.75}
  ]})", 7, w);
  // 'd' goes down in frame 2 and up in frame 4, so H shows in frames 2 and 3. Finger 0 ends at
  // 120,50, where the move of frame 3 left it. Frames 6 and 7 have no touches.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:Began@100,50 r", "0:Stationary@100,50 1 H", "0:Moved@120,50 1:Began@5,6 H",
                                            "0:Stationary@120,50 1:Stationary@5,6", "0:Ended@120,50 1:Canceled@5,6",
                                            "", ""}));
  EXPECT_EQ(w->screen().width, 1920);
  // Frame 7's orientation replaces the Portrait of frame 6 and leaves the screen size alone.
  EXPECT_EQ(w->screen().orientation, DeviceOrientation::FaceDown);
  // The "axis" action sets a virtual axis, whereas "stick" sets a device axis of the input
  // service.
  EXPECT_EQ(w->service<VirtualInput>().axis("Vertical"), 0.75f);
}

TEST(InputScript, BadActionsNameTheirPlace) {
  struct Case {
    const char* action;
    const char* message;
  };
  // Each message is only a part of the full text. Where it gives a place, indexes count from 0: in
  // ["a", "y"] the wrong button is buttons[1].
  for (const Case& c : {
           Case{R"({"frame": 1, "do": "touch", "phase": "Began", "x": 1})", "missing \"y\""},
           Case{R"({"frame": 1, "do": "touch", "phase": "Stationary", "x": 1, "y": 2})", "takes no position"},
           Case{R"({"frame": 1, "do": "touch", "phase": "Pressed", "x": 1, "y": 2})", "expected one of Began"},
           Case{R"({"frame": 1, "do": "touch", "phase": 7, "x": 1, "y": 2})", "actions[0].phase"},
           Case{R"({"frame": 1, "do": "key", "key": "ctrl"})", "unknown key name 'ctrl'"},
           Case{R"({"frame": 1, "do": "key", "key": "r", "code": 114})", "exactly one"},
           Case{R"({"frame": 1, "do": "key", "key": "r", "action": "hold"})", "actions[0].action"},
           Case{R"({"frame": 1, "do": "screen", "width": 0, "height": 10})", "actions[0].width"},
           Case{R"({"frame": 1, "do": "orientation", "orientation": "Sideways"})", "FaceDown"},
           Case{R"({"frame": 1, "do": "ad", "result": "Watched"})", "Finished"},
           Case{R"({"frame": 1, "do": "touch", "phase": "Began", "x": 1, "y": 2, "pressure": 1})", "pressure"},
           Case{R"({"frame": 1, "do": "stick", "name": "Mouse X", "value": 1})", "expected Horizontal or Vertical"},
           Case{R"({"frame": 1, "do": "stick", "name": "Vertical", "value": 1.5})", "from -1 to 1"},
           Case{R"({"frame": 1, "do": "pad", "leftStick": [0.5]})", "actions[0].leftStick: expected [x, y]"},
           Case{R"({"frame": 1, "do": "pad", "rightStick": [0, 1.5]})", "actions[0].rightStick[1]: expected a number from -1 to 1"},
           Case{R"({"frame": 1, "do": "pad", "leftStick": [0, "up"]})", "actions[0].leftStick[1]"},
           Case{R"({"frame": 1, "do": "pad", "buttons": "a"})", "expected a list of button names"},
           Case{R"({"frame": 1, "do": "pad", "buttons": ["a", "y"]})", "actions[0].buttons[1]: expected one of a, b, x"},
           Case{R"({"frame": 1, "do": "pad", "stick": [0, 0]})", "unknown key 'stick'"},
       }) {
    SCOPED_TRACE(c.action);
    try {
      // The action is wrapped as the only one in a script, so its place is actions[0]. Parsing
      // alone must refuse it, before any frame runs.
      Script::parse(nlohmann::json::parse(std::string(R"({"actions": [)") + c.action + "]}"), "input.json");
      // Reached only if parse returned without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      EXPECT_THAT(e.what(), HasSubstr("input.json"));
    }
  }
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// What the front end records replays headless to the same touches and keys.
TEST(InputScript, ARecordedSessionReplaysToTheSameInput) {
  // Has the shape of a script from the start, so it can go to Script::parse as it is.
  nlohmann::json recorded{{"actions", nlohmann::json::array()}};
  std::vector<std::string> live;
  {
    test::TestWorld w;
    InputService& input = InputService::of(*w);
    input.setRecorder([&](const nlohmann::json& action) { recorded["actions"].push_back(action); });
    // One feed per frame. The empty third one records nothing, yet the replay must still show
    // finger 0 as Stationary and 'd' as held there. The fourth lifts finger 0 as finger 1 goes
    // down, giving "0:Ended@120,55 1:Began@3,4". The fractions 100.5 and 50.25 are exact in
    // binary, so they should come back unchanged.
    const std::vector<std::function<void()>> feeds = {
        [&] { input.fingerDown(0, {100.5f, 50.25f}); input.keyTapped('r'); },
        [&] { input.fingerMove(0, {120, 55}); input.keyPressed('d'); input.setScreenSize(800, 600); },
        [&] {},
        [&] { input.fingerUp(0); input.fingerDown(1, {3, 4}); input.keyReleased('d'); },
        [&] { input.fingerCancel(1); input.setOrientation(DeviceOrientation::Portrait); }};
    for (const auto& feed : feeds) {
      // Fed before the step, the same point at which runFrame pushes its actions in the replay;
      // otherwise the two would be a frame apart.
      feed();
      w->step(0.02f);
      // Asks for 'd' as held and not as down, so a lost release would show in frames 4 and 5.
      live.push_back(describe(input.touches()) + (input.keyDown("r") ? " r" : "") + (input.keyHeld('d') ? " d" : ""));
    }
  }
  test::TestWorld replay;
  const Script script = Script::parse(recorded, "recorded.json");
  std::vector<std::string> replayed;
  // Must equal the number of feeds above, or the two lists differ in length.
  for (long long frame = 1; frame <= 5; ++frame) {
    script.runFrame(frame, *replay);
    replay->step(0.02f);
    auto& input = InputService::of(*replay);
    replayed.push_back(describe(input.touches()) + (input.keyDown("r") ? " r" : "") + (input.keyHeld('d') ? " d" : ""));
  }
  EXPECT_EQ(replayed, live);
  // Screen changes are not part of the frame texts, so they are checked on their own here.
  EXPECT_EQ(replay->screen().width, 800);
  EXPECT_EQ(replay->screen().orientation, DeviceOrientation::Portrait);
}

}  // namespace
}  // namespace furtif
