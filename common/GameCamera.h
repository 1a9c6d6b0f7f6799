// Keeps the level's camera over the player and shakes it on request.
//
// Each frame `targetCamera` (the camera or the rig carrying it) covers 5 % of the remaining
// distance to the first object tagged "Player" — per frame, whatever the frame time — and,
// while a shake runs, jolts sideways along its own axes at most every 0.03 s of game time.
// The jolts are never undone: the follow pulls the camera back.
#pragma once

#include <limits>

#include "common/Misc_Timer.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"

namespace furtif {

class GameCamera : public Component {
 public:
  static void reflect(Reflector<GameCamera>& r);

  Ref<Transform> targetCamera;

  // Starts a shake of `shakeTime` seconds, replacing any shake in progress; a negative value
  // ends the shake at once. Ignored when the level has no camera.
  static void ToggleShake(float shakeTime);
  // One shake step; the frame step calls it while the shake runs.
  void UpdateShake();

  bool shaking() const { return shakeTimer.IsActive(); }

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void follow();

  static inline Ref<GameCamera> myslf;
  Misc_Timer shakeTimer{*this};
  // Minimum time between two shake steps, seconds.
  float shakeDelay = 0.03f;
  // Time since start of the last shake step; the lowest float makes the first step immediate.
  float lastShakeTime = std::numeric_limits<float>::lowest();
};

}  // namespace furtif
