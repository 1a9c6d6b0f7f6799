// Keys as the options set them, a gamepad (SDL's virtual joystick, plugged in while the game
// runs), menus driven without a pointer, and what losing the window's focus does: all through
// SDL's own events, in a hidden window, as a person plays.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input/GamepadMapper.h"
#include "engine/scene/SceneLoader.h"
#include "engine/sim/WorldDump.h"
#include "front/SessionRecorder.h"
#include "front/Gamepads.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Transform.h"
#include "player/PlayerBehavior.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"
#include "tests/support/RunFurtif.h"

namespace furtif::test {
namespace {

// Queues the press and the release together, so both reach the game in the same frame; a tap must
// count although the key is already up when the frame steps.
void tapKey(SDL_Keycode key) {
  pushKey(SDL_KEYDOWN, key);
  pushKey(SDL_KEYUP, key);
}

// Window events share one SDL type and differ by the code in window.event, unlike the application
// events below, which have a type each. SDL copies the event into its queue, so a local is enough.
void pushWindowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  SDL_PushEvent(&event);
}

void pushAppEvent(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// Starts each test in the running demo level with the pistol in hand. The helpers look objects and
// services up on each call instead of keeping pointers, so they also work after a test has loaded
// another scene.
class DemoLevelControls : public FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // Without this return the level would be opened on a display already found to be unavailable.
    if (IsSkipped()) return;
    openDemoLevel();
  }
  // The path must exist in the current scene, since the result is dereferenced unchecked.
  GameObject& object(const char* path) { return *(*world)->find(path); }
  PlayerBehavior& player() { return *object("Player").getComponent<PlayerBehavior>(); }
  Input& input() { return (*world)->service<Input>(); }
  // Counts the gunshots among the recent plays, a true comparison adding 1. Tests take the count
  // before acting and compare the difference, so earlier shots do not matter.
  int gunshots() {
    int count = 0;
    for (const ClipPlay& play : (*world)->service<Audio>().recentPlays()) count += play.clip == "gunshot";
    return count;
  }
  bool paused() { return (*world)->time().timeScale() == 0.0f; }
};

TEST_F(DemoLevelControls, ARemappedKeyActsAndTheOldOneNoLongerDoes) {
  (*world)->prefs().setString("options.key.weapon1", "q");
  (*world)->prefs().setString("options.key.right", "l");
  // The level opens with the pistol chosen, so an unchanged weapon shows that the old key did
  // nothing.
  tapKey(SDLK_1);
  run(2);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::PISTOL) << "1 no longer takes the knife";
  EXPECT_FALSE(input().keyDown(keys::Alpha1));
  tapKey(SDLK_q);
  run(2);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::KNIFE);

  pushKey(SDL_KEYDOWN, SDLK_d);
  run(1);
  EXPECT_EQ(input().axis("Horizontal"), 0.0f) << "D was the right key's";
  pushKey(SDL_KEYUP, SDLK_d);
  pushKey(SDL_KEYDOWN, SDLK_l);
  // One frame is enough for the axis to reach its full value, and one more after the release
  // brings it back to 0.
  run(1);
  EXPECT_EQ(input().axis("Horizontal"), 1.0f);
  pushKey(SDL_KEYUP, SDLK_l);
  run(1);
  EXPECT_EQ(input().axis("Horizontal"), 0.0f);
}

// The listen preference names the action waiting for a key. The next key press is stored under
// that action and the preference is emptied, so later keys go to the game again.
TEST_F(DemoLevelControls, TheOptionsMenuTakesTheNextKeyForTheActionItWaitsFor) {
  (*world)->prefs().setString("options.key.listen", "weapon2");
  tapKey(SDLK_e);
  run(1);
  EXPECT_EQ((*world)->prefs().getString("options.key.weapon2"), "e");
  EXPECT_EQ((*world)->prefs().getString("options.key.listen"), "");
  EXPECT_FALSE(input().keyDown('e')) << "the key went to the options, not the game";
  // Escape gives up and keeps the keys.
  (*world)->prefs().setString("options.key.listen", "weapon2");
  tapKey(SDLK_ESCAPE);
  run(1);
  EXPECT_EQ((*world)->prefs().getString("options.key.weapon2"), "e");
  EXPECT_EQ((*world)->prefs().getString("options.key.listen"), "");
  tapKey(SDLK_e);
  run(2);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::PISTOL);
}

TEST_F(DemoLevelControls, AttackAndPauseKeysPressTheLevelsOwnButtons) {
  const int before = gunshots();
  // A tap fires a single shot, even though two frames run after it.
  tapKey(SDLK_SPACE);
  run(2);
  EXPECT_EQ(gunshots(), before + 1);
  tapKey(SDLK_p);
  run(1);
  EXPECT_TRUE(paused());
  EXPECT_TRUE(object("MenuNiveau/Pause").activeSelf());
  tapKey(SDLK_p);
  run(1);
  EXPECT_FALSE(paused());
}

// Each case starts with a finger and a key held in a running level, so the loop must release both
// and resume before the next case begins.
TEST_F(DemoLevelControls, LosingTheFocusReleasesFingersAndKeysAndPauses) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"focus lost", [] { pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},
      {"minimised", [] { pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); }},
      {"sent to the background", [] { pushAppEvent(SDL_APP_WILLENTERBACKGROUND); }},
  };
  for (const auto& [name, lose] : cases) {
    SCOPED_TRACE(name);
    pushMouse(SDL_MOUSEBUTTONDOWN, 320, 60);
    pushKey(SDL_KEYDOWN, SDLK_RIGHT);
    run(2);
    ASSERT_EQ(input().touchCount(), 1);
    ASSERT_EQ(input().axis("Horizontal"), 1.0f);
    lose();
    run(1);
    // The finger stays listed for one more frame in the Ended phase, which lets the game see the
    // release; it is gone only after the frames below.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input().axis("Horizontal"), 0.0f);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(object("MenuNiveau/Pause").activeSelf()) << "paused by the pause button's own path";
    // The keys let go in SDL too; the player resumes by hand.
    pushMouse(SDL_MOUSEBUTTONUP, 320, 60);
    pushKey(SDL_KEYUP, SDLK_RIGHT);
    tapKey(SDLK_p);
    run(2);
    ASSERT_FALSE(paused());
    EXPECT_EQ(input().touchCount(), 0);
  }
  // Already paused: losing the focus does not resume.
  tapKey(SDLK_p);
  // Pausing works as a toggle on the P key, so a focus loss that merely pressed it again would set
  // the level running here.
  run(1);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  run(1);
  EXPECT_TRUE(paused());
}

// A virtual gamepad, opened by the test so that it can move its sticks and press its buttons.
class VirtualPad {
 public:
  // Attaches a pad with as many axes and buttons as SDL's controller enums have, so their values
  // serve directly as indices. If attaching or opening fails, the stick stays null and ready() is
  // false.
  VirtualPad() {
    // A hidden window never has the focus, without which SDL holds a pad's input back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts subsystem initialisations, so the matching quit in the destructor leaves the
    // front end's own use of joysticks running.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device_ >= 0) stick_ = SDL_JoystickOpen(device_);
  }
  ~VirtualPad() {
    unplug();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  bool ready() const { return stick_ != nullptr; }
  // Values span -32768 to 32767, with 0 at the centre. The stick must be open, so tests assert
  // ready() first.
  void axis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(stick_, axis, value); }
  void button(SDL_GameControllerButton button, bool down) { SDL_JoystickSetVirtualButton(stick_, button, down); }
  // Closes the handle before detaching its device, then resets both fields. A test may thus unplug
  // the pad midway and the destructor's second call does nothing.
  void unplug() {
    if (stick_) SDL_JoystickClose(stick_);
    stick_ = nullptr;
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    device_ = -1;
  }

 private:
  // A negative index means that no device is attached, matching SDL's failure result.
  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

TEST_F(DemoLevelControls, AGamepadPluggedInMovesAimsFiresAndPauses) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ready()) << SDL_GetError();
  // The pad appears through SDL's events, which the front end handles while frames run, so it is
  // counted only after some have passed.
  run(2);
  EXPECT_EQ(front->gamepads().count(), 1) << "plugged in while the game runs";

  // Left stick right: screen right is world -z.
  const float startZ = object("Player").transform().position().z;
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  run(20);
  EXPECT_NEAR(GamepadMapper::of(**world).state().leftStick.x, 1.0f, 1e-4f) << "SDL's state reaches the mapper";
  EXPECT_NEAR(input().axis("Horizontal"), 1.0f, 1e-4f);
  // Twenty frames are a third of a second, in which the player must cover more than one unit.
  EXPECT_LT(object("Player").transform().position().z, startZ - 1.0f);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  run(2);
  EXPECT_EQ(input().axis("Horizontal"), 0.0f);

  // Right stick up the screen: a second finger aims and fires, as a held touch does.
  const int before = gunshots();
  // The position is taken after the left stick is centred, so any later movement could come only
  // from aiming.
  const Vector3 standing = object("Player").transform().position();
  // SDL's vertical axes grow downwards, so the lowest value is the stick pushed fully up.
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  // Sixty frames make one second, long enough for the held finger to fire repeatedly.
  run(60);
  EXPECT_GE(gunshots(), before + 2);
  EXPECT_LT(glm::length(object("Player").transform().position() - standing), 0.05f)
      << "the finger resting on the joystick's corner does not move the player";
  // The player faces along its transform's right vector, not its forward one, so that is the axis
  // compared with world +x.
  EXPECT_NEAR(object("Player").transform().right().x, 1.0f, 0.02f) << "facing up the screen, world +x";
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  run(2);
  EXPECT_EQ(input().touchCount(), 0) << "both fingers lifted";

  const int beforeA = gunshots();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  // The button is held across a frame because the pad is read as a state; pressing and releasing
  // before the frame would leave nothing to see.
  run(1);
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  run(2);
  EXPECT_EQ(gunshots(), beforeA + 1) << "A is the attack button";
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  run(1);
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  run(1);
  EXPECT_TRUE(paused());

  pad.unplug();
  run(2);
  EXPECT_EQ(front->gamepads().count(), 0);
}

// The focus starts hidden and appears with the first direction key. From then on arrows, letter
// keys and the D-pad move the same focus, and Return or A presses the control it is on.
TEST_F(DemoLevelControls, KeysAndTheDpadMoveTheFocusInTheMenuAndPressWhatItIsOn) {
  (*world)->loadSceneFileNow(asset("scenes/Menu.json"), 0);
  run(1);
  const auto focusedPath = [this] {
    const Component* focused = front->focus().focused();
    return focused ? focused->gameObject().path() : std::string("none");
  };
  EXPECT_FALSE(front->focus().shown());
  pushKey(SDL_KEYDOWN, SDLK_DOWN);
  run(1);
  EXPECT_EQ(focusedPath(), "UI/Niveaux/Liste") << "the first control, reading top to bottom";
  // All three taps are queued for a single frame, so each press must move the focus by itself:
  // three steps lead from Liste to Boutique.
  for (SDL_Keycode key : {SDLK_DOWN, SDLK_s, SDLK_DOWN}) tapKey(key);
  run(1);
  EXPECT_EQ(focusedPath(), "UI/Niveaux/Boutique");
  VirtualPad pad;
  ASSERT_TRUE(pad.ready()) << SDL_GetError();
  run(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  run(1);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  run(1);
  EXPECT_EQ(focusedPath(), "UI/Niveaux/Options");
  tapKey(SDLK_RETURN);
  run(2);
  EXPECT_TRUE(object("UI/Options").activeInHierarchy());
  EXPECT_FALSE(object("UI/Niveaux").activeInHierarchy());
  // Hidden controls no longer take the focus; A presses in menus.
  tapKey(SDLK_UP);
  run(1);
  // rfind with position 0 can match only at the start, so this tests that the path begins with the
  // options panel.
  EXPECT_EQ(focusedPath().rfind("UI/Options/", 0), 0u) << focusedPath();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  run(1);
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  run(1);
  EXPECT_TRUE(object("UI/Options").activeInHierarchy()) << "a setting changed, the panel stays";
}

// `play --script` feeds the pad between the front end's input and the step, as here: the pads
// in the machine (none) do not centre it again.
TEST_F(DemoLevelControls, AScriptedPadHoldsUntilARealPadMoves) {
  // The frame is spelled out instead of calling run(), because the state must be set after the
  // front end has read its input and before the world steps.
  front->beginFrame();
  PadState aiming;
  aiming.rightStick = {0.0f, 1.0f};
  GamepadMapper::of(**world).setState(aiming);
  (*world)->step(1.0f / 60.0f);
  front->endFrame();
  run(10);
  EXPECT_EQ(input().touchCount(), 2) << "the pad's two fingers are still down";
  // Ten more frames have polled the machine's pads by now, and the scripted state must have
  // survived them unchanged.
  EXPECT_EQ(GamepadMapper::of(**world).state(), aiming);
}

// A gamepad alone from the menu into the first level and on through it, recorded: the focus
// frame's presses and the pad's states replay headless to the same world.
TEST(PadOnlySession, FromTheMenuIntoTheFirstLevelAndItReplays) {
  // This test is built without the fixture because it needs a world that knows the build list,
  // where index 0 is the menu and 1 the first level.
  TestWorld world(1, loadBuildList(asset("scenes.json")));
  std::unique_ptr<front::FrontEnd> front;
  front::FrontEndOptions options;
  options.assets = asset("");
  options.window = {.title = "furtif test", .width = 640, .height = 360, .hidden = true, .vsync = false};
  options.sound = false;
  // With no fixture to skip for it, the test catches the missing display itself; GTEST_SKIP
  // returns from the test body here.
  try {
    front = std::make_unique<front::FrontEnd>(*world, options);
  } catch (const front::DisplayUnavailable& e) {
    GTEST_SKIP() << e.what();
  }
  // Recording begins before the scene loads and before any frame runs, so the script covers the
  // whole session.
  front->startRecording();
  world->loadSceneNow(0);
  // Counts the frames played, since the replay must run exactly as many to end in the same state.
  long long frames = 0;
  const auto run = [&](int count) {
    for (int i = 0; i < count; ++i, ++frames) {
      front->beginFrame();
      world->step(1.0f / 60.0f);
      front->endFrame();
    }
  };
  VirtualPad pad;
  ASSERT_TRUE(pad.ready()) << SDL_GetError();
  // Spends one frame with the button down and one with it up, so that repeated calls are seen as
  // separate presses.
  const auto press = [&](SDL_GameControllerButton button) {
    pad.button(button, true);
    run(1);
    pad.button(button, false);
    run(1);
  };
  run(2);
  const auto focused = [&] {
    const Component* control = front->focus().focused();
    return control ? control->gameObject().path() : std::string("none");
  };
  // Steps down until the wanted button has the focus, giving up after eight presses so that a
  // changed menu fails the assertion instead of looping.
  for (int tries = 0; tries < 8 && focused() != "UI/Niveaux/Nouvelle"; ++tries) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(focused(), "UI/Niveaux/Nouvelle");
  press(SDL_CONTROLLER_BUTTON_A);
  run(1);
  ASSERT_EQ(world->currentSceneIndex(), 1) << "A pressed the focused button";

  // Looked up only now, since the player belongs to the level that A has just loaded.
  GameObject* player = world->findWithTag("Player");
  ASSERT_NE(player, nullptr);
  const Vector3 start = player->transform().position();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up the screen: world +x
  run(30);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  run(30);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_GT(player->transform().position().x, start.x + 2.0f);
  EXPECT_EQ(world->time().timeScale(), 0.0f) << "Start paused";

  const nlohmann::json script = front->recorder()->script();
  const std::string text = script.dump();
  EXPECT_NE(text.find("\"pad\""), std::string::npos);
  // The replay derives stick and finger effects from the recorded pad states again, so recording
  // them too would apply them twice.
  EXPECT_EQ(text.find("\"stick\""), std::string::npos) << "the pad's own effects are not recorded";
  EXPECT_EQ(text.find("\"id\":91"), std::string::npos);
  // The dump is taken before anything else runs, at the very frame where the replay will stop.
  const nlohmann::json played = dumpWorld(*world);

  const auto file = world.folder / "pad.json";
  front->recorder()->write(file);
  const auto dump = world.folder / "replay.json";
  // Replays the script from scene 0 with its own preferences file, so nothing stored during play
  // can help the two worlds agree.
  const RunResult replay = runFurtif({"sim", "--scene", "0", "--frames", std::to_string(frames), "--prefs",
                                      (world.folder / "fresh.sqlite3").string(), "--script", file.string(), "--dump",
                                      dump.string(), "--quiet"});
  ASSERT_EQ(replay.status, 0) << replay.err;
  // Compares parsed JSON, so only the content of the dumps counts, not their formatting.
  EXPECT_EQ(nlohmann::json::parse(readText(dump.string())), played);
}

TEST_F(DemoLevelControls, TheStoredVolumeAndFullscreenApplyAtOnceAndF11IsStored) {
  (*world)->prefs().setString("options.masterVolume", "0.50");
  (*world)->prefs().setString("options.effectsVolume", "0.40");
  run(1);
  // The two stored settings multiply: 0.50 * 0.40 = 0.2.
  EXPECT_FLOAT_EQ(front->volume(), 0.2f);
  EXPECT_FALSE(front->window().fullscreen());
  (*world)->prefs().setInt("options.fullscreen", 1);
  run(1);
  EXPECT_TRUE(front->window().fullscreen());
  // F11 flips the mode and writes it back, so the stored 1 becomes 0 and the preference keeps
  // agreeing with the window.
  tapKey(SDLK_F11);
  run(1);
  EXPECT_FALSE(front->window().fullscreen());
  EXPECT_EQ((*world)->prefs().getInt("options.fullscreen"), 0);
}

}  // namespace
}  // namespace furtif::test
