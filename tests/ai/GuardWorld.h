// The guards' test level (tests/fixtures/scenes/guards.json) with a real navigation mesh and real
// physics: guards are spawned from its "Guard" template and set up before they start.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "ai/NPC_Enemy.h"
#include "platform/World.h"
#include "tests/support/TestWorld.h"

namespace furtif::test {

inline constexpr float guardFrame = 0.02f;

struct GuardSetup {
  NPC_WeaponType weapon = NPC_WeaponType::KNIFE;
  NPC_EnemyState idle = NPC_EnemyState::IDLE_STATIC;
};

class GuardWorld {
 public:
  explicit GuardWorld(std::uint32_t seed = 1);

  World& world() { return *w; }
  void run(int frames) { w.run(frames, guardFrame); }
  // Frames until `done` holds (checked after each frame), at most `maxFrames`; -1 if never.
  template <class Done>
  int runUntil(int maxFrames, Done done) {
    for (int i = 1; i <= maxFrames; ++i) {
      run(1);
      if (done()) return i;
    }
    return -1;
  }

  // A guard at `position` (its centre, 1 above the floor) facing `yaw` degrees; it starts in
  // the next frame.
  NPC_Enemy& spawn(Vector3 position, float yaw, GuardSetup setup = {});
  GameObject& player();
  // Puts the player `ahead` along the guard's forward and `aside` to its right, at chest height.
  void placePlayerBefore(const NPC_Enemy& guard, float ahead, float aside = 0.0f);
  void placePlayer(Vector3 position);
  // Field or working state of `component`, read through reflection as a dump writes it.
  static Json stateOf(const Component& component, const std::string& name);

  TestWorld w;
};

}  // namespace furtif::test
