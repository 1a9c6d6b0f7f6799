/*
 * Moves the target camera a fixed share of the way to the player each frame, then jolts it at
 * random while the shake timer runs. The static `ToggleShake` reaches the live component through
 * `myslf`, set in `awake`.
 */
#include "common/GameCamera.h"

#include "platform/World.h"

namespace furtif {

namespace {

constexpr float followFactor = 0.05f;
constexpr float shakeReach = 0.5f;

}  // namespace

void GameCamera::reflect(Reflector<GameCamera>& r) {
  r.field("targetCamera", &GameCamera::targetCamera);
  r.state("shakeDelay", &GameCamera::shakeDelay);
  r.state("lastShakeTime", &GameCamera::lastShakeTime);
}

void GameCamera::awake() { myslf = refTo(this); }

void GameCamera::onDestroy() {
  // Clears the reference only if it is still this camera's, so a camera that awoke later stays
  // registered.
  if (myslf.raw() == this) myslf = nullptr;
}

void GameCamera::ToggleShake(float shakeTime) {
  if (GameCamera* camera = myslf.get()) camera->shakeTimer.StartTimer(shakeTime);
}

void GameCamera::update() {
  follow();
  // Advanced before the test, so the frame in which the time runs out adds no jolt.
  shakeTimer.UpdateTimer();
  if (shakeTimer.IsActive()) UpdateShake();
}

void GameCamera::follow() {
  Transform* camera = targetCamera.get();
  const GameObject* player = world().findWithTag("Player");
  if (!camera || !player) return;
  const Vector3 current = camera->position();
  // From 10 units away the first step is 0.5 and the next 0.475.
  camera->setPosition(current + (player->transform().position() - current) * followFactor);
}

void GameCamera::UpdateShake() {
  Transform* camera = targetCamera.get();
  const float now = world().time().sinceStart();
  if (!camera || !(now > lastShakeTime + shakeDelay)) return;
  Random& random = world().random();
  const float a = random.range(-shakeReach, shakeReach);
  const float b = random.range(-shakeReach, shakeReach);
  camera->translate({a, b, 0.0f}, Space::Self);
  lastShakeTime = now;
}

FURTIF_COMPONENT(GameCamera)

}  // namespace furtif
