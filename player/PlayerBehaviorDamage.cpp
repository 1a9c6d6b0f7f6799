// Being hurt: one hit kills, outside the grace period after a revive.
#include "common/GameCamera.h"
#include "game/GameManager.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Rigidbody.h"
#include "player/PlayerBehavior.h"

namespace furtif {

namespace {
constexpr float deathShakeSeconds = 0.3f;
}  // namespace

void PlayerBehavior::DamagePlayer() {
  if (deadLife) return;
  setAnimatorBool("Dead", true);
  if (Collider* collider = gameObject().getComponent<Collider>()) collider->setEnabled(false);
  setEnabled(false);
  if (Rigidbody* body = myRigidBody.get()) body->isKinematic = true;
  // The manager's flag stays set from the death on, so a second hit in this life is not counted.
  GameManager* manager = GameManager::myslf.get();
  if (manager && !manager->deadLife) GameManager::RegisterPlayerDeath();
  GameCamera::ToggleShake(deathShakeSeconds);
}

}  // namespace furtif
