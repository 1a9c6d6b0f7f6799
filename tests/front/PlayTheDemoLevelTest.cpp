// The demo level in a hidden window, played through SDL's own events as a person plays it: the
// mouse held up the screen turns the player and fires shots that stop at the cover in front,
// the camera shakes, and keys 1 and 2 switch the weapon and the selector display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "common/GameCamera.h"
#include "game/GameManager.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "player/PlayerBehavior.h"
#include "player/Proyectile_Simple.h"
#include "tests/front/FrontFixture.h"
#include "tests/front/SdlEvents.h"

namespace furtif::test {
namespace {

class PlayTheDemoLevel : public FrontFixture {
 protected:
  void SetUp() override { openDemoLevel(); }
  GameObject& object(const char* path) { return *(*world)->find(path); }
  PlayerBehavior& player() { return *object("Player").getComponent<PlayerBehavior>(); }
  int liveShots() {
    int count = 0;
    for (GameObject* o : (*world)->objects()) count += o->getComponent<Proyectile_Simple>() != nullptr;
    return count;
  }
  int gunshots() {
    int count = 0;
    for (const ClipPlay& play : (*world)->service<Audio>().recentPlays()) count += play.clip == "gunshot";
    return count;
  }
};

TEST_F(PlayTheDemoLevel, TheHeldMouseAimsAndFiresAndTheCoverStopsTheShots) {
  // Window point (320, 60): straight up the screen from the player, outside the joystick's corner.
  pushMouse(SDL_MOUSEBUTTONDOWN, 320, 60);
  bool shook = false;
  int mostShotsAlive = 0;
  for (int frame = 0; frame < 90; ++frame) {
    run(1);
    shook = shook || object("CameraRig").getComponent<GameCamera>()->shaking();
    mostShotsAlive = std::max(mostShotsAlive, liveShots());
  }
  pushMouse(SDL_MOUSEBUTTONUP, 320, 60);
  run(1);
  // Up the screen is world +x: the player faces it (its local +x).
  const Vector3 facing = object("Player").transform().right();
  EXPECT_NEAR(facing.x, 1.0f, 0.01f);
  EXPECT_GE(gunshots(), 3) << "a shot each 0.4 s while the button is held";
  EXPECT_TRUE(shook);
  EXPECT_EQ(mostShotsAlive, 1) << "each shot ends at the cover 4 units ahead, long before its 3 s";
}

TEST_F(PlayTheDemoLevel, KeysOneAndTwoSwitchTheWeaponAndTheSelector) {
  pushKey(SDL_KEYDOWN, SDLK_1);
  pushKey(SDL_KEYUP, SDLK_1);
  run(2);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::KNIFE);
  EXPECT_TRUE(object("HUD/Selectors/Sel_knife").activeSelf());
  EXPECT_FALSE(object("HUD/Selectors/Sel_gun").activeSelf());
  pushKey(SDL_KEYDOWN, SDLK_2);
  pushKey(SDL_KEYUP, SDLK_2);
  run(2);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::PISTOL);
  EXPECT_TRUE(object("HUD/Selectors/Sel_gun").activeSelf());
  EXPECT_FALSE(object("HUD/Selectors/Sel_knife").activeSelf());
}

}  // namespace
}  // namespace furtif::test
