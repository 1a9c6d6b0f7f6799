/*
 * Pushes synthetic SDL events, runs frames and checks what the world's Input service then reports
 * as touches, key presses and axes. Events pushed between two runs are taken together by the next
 * one, so the order of pushes and runs decides which frame sees what. Presses on a UI button and
 * the front end's own keys are expected to stay out of the game's input. The key code mapping is
 * checked on its own, without a world.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "front/SdlInput.h"
#include "platform/Input.h"
#include "tests/front/ClickCounter.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"

namespace furtif::test {
namespace {

class SdlInputTest : public FrontFixture {
 protected:
  void SetUp() override {
    FrontFixture::SetUp();
    // A skip in the base SetUp only returns from that call, so without this check the scene would
    // still be opened.
    if (IsSkipped()) return;
    open("Ui.json");
    run(1);
  }
  Input& input() { return (*world)->service<Input>(); }
  std::vector<Touch> touches() {
    auto span = input().touches();
    return {span.begin(), span.end()};
  }
};

// The 320 x 240 window: window point (x, y) is screen pixel (x + 0.5, 240 - y - 0.5).
TEST_F(SdlInputTest, LeftMouseButtonIsFingerZeroThroughEveryPhase) {
  pushMouse(SDL_MOUSEBUTTONDOWN, 10, 230);
  run(1);
  ASSERT_EQ(touches().size(), 1u);
  EXPECT_EQ(touches()[0].fingerId, 0);
  EXPECT_EQ(touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(touches()[0].position, Vector2(10.5f, 9.5f));
  // With no new event, the held finger stays listed and goes from Began to Stationary.
  run(1);
  EXPECT_EQ(touches()[0].phase, TouchPhase::Stationary);
  pushMouse(SDL_MOUSEMOTION, 20, 220);
  run(1);
  EXPECT_EQ(touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(touches()[0].position, Vector2(20.5f, 19.5f));
  pushMouse(SDL_MOUSEBUTTONUP, 20, 220);
  run(1);
  // An ended touch stays listed for this one frame and is gone after the next run.
  EXPECT_EQ(touches()[0].phase, TouchPhase::Ended);
  run(1);
  EXPECT_TRUE(touches().empty());
}

TEST_F(SdlInputTest, MotionWithoutTheButtonAndOtherButtonsAreNoTouch) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 50;
  move.motion.y = 50;
  SDL_PushEvent(&move);
  SDL_Event right{};
  right.type = SDL_MOUSEBUTTONDOWN;
  right.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&right);
  run(1);
  EXPECT_TRUE(touches().empty());
}

TEST_F(SdlInputTest, RealTouchesGetTheirOwnFingerIds) {
  pushFinger(SDL_FINGERDOWN, 1001, 0.25f, 0.75f);
  pushFinger(SDL_FINGERDOWN, 1002, 0.5f, 0.5f);
  run(1);
  ASSERT_EQ(touches().size(), 2u);
  EXPECT_EQ(touches()[0].fingerId, 1);
  // 0.25 * 320 = 80 across; y is flipped, (1 - 0.75) * 240 = 60, without the mouse's half-pixel
  // shift.
  EXPECT_EQ(touches()[0].position, Vector2(80.0f, 60.0f));
  EXPECT_EQ(touches()[1].fingerId, 2);
  pushFinger(SDL_FINGERUP, 1001, 0.25f, 0.75f);
  pushFinger(SDL_FINGERMOTION, 1002, 0.6f, 0.5f);
  run(1);
  // The lifted finger still holds index 0 here; after the next run it is dropped, 1002 moves to
  // index 0 and the new finger comes second.
  EXPECT_EQ(touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(touches()[1].phase, TouchPhase::Moved);
  // The freed id is the next touch's.
  pushFinger(SDL_FINGERDOWN, 1003, 0.1f, 0.1f);
  run(1);
  ASSERT_EQ(touches().size(), 2u);
  EXPECT_EQ(touches()[1].fingerId, 1);
  EXPECT_EQ(touches()[1].phase, TouchPhase::Began);
}

TEST_F(SdlInputTest, APressOnAButtonIsNoGameTouch) {
  pushMouse(SDL_MOUSEBUTTONDOWN, 80, 120);
  run(1);
  EXPECT_TRUE(touches().empty());
  pushMouse(SDL_MOUSEMOTION, 85, 120);
  pushMouse(SDL_MOUSEBUTTONUP, 85, 120);
  run(1);
  EXPECT_TRUE(touches().empty());
  EXPECT_EQ((*world)->find("Counter")->getComponent<ClickCounter>()->count, 1);
}

TEST_F(SdlInputTest, KeysGiveKeyDownEventsByCodeAndNameAndTheAxes) {
  pushKey(SDL_KEYDOWN, SDLK_1);
  // Pressed and released before the same frame, the key must still count as down in it.
  pushKey(SDL_KEYUP, SDLK_1);
  pushKey(SDL_KEYDOWN, SDLK_d);
  pushKey(SDL_KEYDOWN, SDLK_UP);
  run(1);
  EXPECT_TRUE(input().keyDown(keys::Alpha1));
  EXPECT_TRUE(input().keyDown("1"));
  EXPECT_TRUE(input().keyDown(keys::RightArrow)) << "D moves right, as the right arrow";
  EXPECT_EQ(input().axis("Horizontal"), 1.0f);
  EXPECT_EQ(input().axis("Vertical"), 1.0f);
  run(1);
  EXPECT_FALSE(input().keyDown(keys::Alpha1)) << "down for one frame only";
  EXPECT_EQ(input().axis("Horizontal"), 1.0f) << "still held";
  pushKey(SDL_KEYDOWN, SDLK_LEFT);
  pushKey(SDL_KEYUP, SDLK_UP);
  pushKey(SDL_KEYDOWN, SDLK_s);
  run(1);
  // D was not released, so left and right cancel out; up was, so S alone gives -1.
  EXPECT_EQ(input().axis("Horizontal"), 0.0f);
  EXPECT_EQ(input().axis("Vertical"), -1.0f);
}

TEST_F(SdlInputTest, FrontEndKeysStayWithTheFrontEnd) {
  pushKey(SDL_KEYDOWN, SDLK_F3);
  run(1);
  EXPECT_TRUE(front->debugOverlay());
  // F1 + 2 is the game code of F3, which must not reach the game once the overlay has taken it.
  EXPECT_FALSE(input().keyDown(keys::F1 + 2));
}

TEST(GameKeyCode, FollowsTheGamesCodes) {
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_r, 'r'}, {SDLK_1, 49}, {SDLK_2, 50}, {SDLK_ESCAPE, keys::Escape}, {SDLK_SPACE, keys::Space},
      {SDLK_UP, keys::UpArrow}, {SDLK_LEFT, keys::LeftArrow}, {SDLK_KP_0, keys::Keypad0},
      {SDLK_KP_9, keys::Keypad0 + 9}, {SDLK_F12, keys::F1 + 11}, {SDLK_LSHIFT, keys::LeftShift},
      {SDLK_PRINTSCREEN, -1}};
  for (auto [sdl, game] : cases) EXPECT_EQ(front::gameKeyCode(sdl), game) << SDL_GetKeyName(sdl);
}

}  // namespace
}  // namespace furtif::test
