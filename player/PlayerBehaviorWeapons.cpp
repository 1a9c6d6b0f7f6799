// The weapon half of the player: selection (by shop number, by key, restored on start), touch
// fire, attacks, the knife's delayed hit test and the noise that brings guards.
#include <string>

#include "ai/NPC_Enemy.h"
#include "common/GameCamera.h"
#include "game/GameManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "player/PlayerBehavior.h"

namespace furtif {

namespace {

// With the table's knife time of 0.2 s the strike falls due together with `AttackOver`; with the
// key's 0.4 s it comes halfway through the attack.
constexpr float knifeHitDelay = 0.2f;
// Radius of the swept sphere, not the length of the sweep.
constexpr float knifeReach = 2.0f;
// The weapon keys' own attack times differ from the shop's.
constexpr float knifeKeyAttackTime = 0.4f;
// The table gives the pistol 0.4 s and the knife 0.2 s, so by key the pistol attacks faster and
// the knife slower than by shop number.
constexpr float pistolKeyAttackTime = 0.3f;

// A missing object, another tag and a missing component all give null, so callers can pass in a
// ray's result without checking it first.
NPC_Enemy* enemyOf(const RaycastHit& hit) {
  GameObject* object = hit.gameObject();
  if (!object || !object->compareTag("Enemy")) return nullptr;
  return object->getComponent<NPC_Enemy>();
}

}  // namespace

// An unknown number or a weapon not owned leaves the current weapon, the display and the
// preferences untouched.
void PlayerBehavior::SetWeapon(int choix) {
  const WeaponStats* stats = weaponOfChoix(choix);
  if (!stats) return;
  if (stats->type != PlayerWeaponType::KNIFE &&
      world().prefs().getString("Armes").find(stats->name) == std::string::npos) {
    return;
  }
  // Choosing the weapon already held changes nothing, not even the attack time: a knife drawn by
  // key keeps its 0.4 s.
  if (stats->type == currentWeapon) return;
  selectWeapon(*stats);
}

// Storing the name in "lastArme" is what lets `restoreWeapon` find this weapon at the next start.
// A missing animator skips only the model's part.
void PlayerBehavior::selectWeapon(const WeaponStats& stats) {
  currentWeapon = stats.type;
  if (Animator* model = animator.get()) {
    model->setTrigger("WeaponChange");
    model->setInteger("WeaponType", stats.anim);
  }
  attackTime = stats.attackTime;
  GameManager::SelectWeapon(stats.type);
  world().prefs().setString("lastArme", stats.name);
}

void PlayerBehavior::SetWeapon(PlayerWeaponType weaponType) {
  if (weaponType != currentWeapon) {
    currentWeapon = weaponType;
    Animator* model = animator.get();
    if (model) model->setTrigger("WeaponChange");
    // Other types change `currentWeapon` but keep the previous attack time, animation value and
    // stored name. The test also guards the dereference below: `NONE` has no table row, while the
    // knife and the pistol do.
    const bool keyWeapon = weaponType == PlayerWeaponType::KNIFE || weaponType == PlayerWeaponType::PISTOL;
    if (keyWeapon) {
      const WeaponStats& stats = *weaponStats(weaponType);
      attackTime = weaponType == PlayerWeaponType::KNIFE ? knifeKeyAttackTime : pistolKeyAttackTime;
      if (model) model->setInteger("WeaponType", stats.anim);
      world().prefs().setString("lastArme", stats.name);
    }
  }
  GameManager::SelectWeapon(weaponType);
}

// Goes through the shop number, so the ownership check and the table's attack time apply: "ak47"
// becomes 3 and is selected only if owned. Blank text gives the knife; an unknown name selects
// nothing.
void PlayerBehavior::restoreWeapon() {
  amreChoix = world().prefs().getString("lastArme");
  if (const std::optional<PlayerWeaponType> stored = weaponStored(amreChoix)) SetWeapon(weaponStats(*stored)->choix);
}

// With both keys pressed in one frame the pistol is selected last and stays.
void PlayerBehavior::readWeaponKeys() {
  const Input& input = world().service<Input>();
  if (input.keyDown(keys::Alpha1)) SetWeapon(PlayerWeaponType::KNIFE);
  if (input.keyDown(keys::Alpha2)) SetWeapon(PlayerWeaponType::PISTOL);
}

void PlayerBehavior::UnJoystick() {
  if (!zoneHit) return;
  const std::optional<Touch> touch = aimingTouch();
  if (!touch || currentWeapon == PlayerWeaponType::NONE) return;
  // A finger that has only just touched down does not fire yet; it must be seen moving or resting
  // first.
  const bool held = touch->phase == TouchPhase::Moved || touch->phase == TouchPhase::Stationary;
  if (!held || !attackTimer.IsFinished() || !zoneHit) return;
  Attack(true);
  if (currentWeapon != PlayerWeaponType::KNIFE) MakeSound(gunClip);
}

// Ignores the cool-down but restarts it through `Attack`, so a press also holds back touch fire.
void PlayerBehavior::HitButtonA() {
  if (currentWeapon == PlayerWeaponType::NONE) return;
  Attack(true);
  if (currentWeapon != PlayerWeaponType::KNIFE) MakeSound(gunClip);
}

void PlayerBehavior::Attack(bool attaque) {
  if (!attaque) return;
  if (const WeaponStats* stats = weaponStats(currentWeapon)) fire(*stats);
  setAnimatorBool("Attack", true);
  // Drops the end scheduled by an earlier attack. With 0.4 s attacks at 0 and 0.3 s, the flag
  // would otherwise go off at 0.4 s, in the middle of the second attack, instead of at 0.7 s.
  cancelInvoke("AttackOver");
  invoke("AttackOver", attackTime);
  attackTimer.StartTimer(attackTime);
}

void PlayerBehavior::fire(const WeaponStats& stats) {
  // The knife leaves here, before the camera shake and the noise, so a stab alerts no guard.
  if (stats.projectiles == 0) {
    // Earlier hit tests still run: two quick stabs strike twice.
    invoke("DoHitTest", knifeHitDelay);
    return;
  }
  GameCamera::ToggleShake(stats.shakeSeconds);
  const GameObject* original = (stats.bazookaProjectile ? proyectileBazooka : proyectileTemplate).get();
  for (int pellet = 0; pellet < stats.projectiles; ++pellet) {
    if (original) spawnProjectile(*original, stats);
  }
  // One flag serves all weapons: after the first warning, a missing template of another weapon is
  // not logged.
  if (!original && !reportedNoTemplate) {
    world().log().warning("player: " + std::string(stats.name) + " has no projectile template; its shots fire nothing");
    reportedNoTemplate = true;
  }
  // Reached even when no projectile could be made, so guards still hear the attack.
  AlertEnemies(stats.noiseRadius);
}

void PlayerBehavior::spawnProjectile(const GameObject& original, const WeaponStats& stats) {
  const Transform& muzzle = gunPivot ? *gunPivot : transform();
  GameObject& shot = world().instantiate(original, muzzle.position(), muzzle.rotation());
  Transform& flight = shot.transform();
  // Must come before the spread, since `lookAt` sets the rotation anew and would wipe out the
  // turn. Without a crosshair the shot keeps the muzzle's rotation.
  if (const GameObject* crosshair = mousePointer.get()) flight.lookAt(crosshair->transform().position());
  Random& random = world().random();
  switch (stats.spread) {
    case WeaponSpread::None:
      break;
    case WeaponSpread::UniformFloat:
      flight.rotate({0.0f, random.range(-stats.spreadDegrees, stats.spreadDegrees), 0.0f});
      break;
    case WeaponSpread::WholeDegrees: {
      // Integer bounds select the whole-number draw: 20 degrees gives -20 to 19. Each of the
      // shotgun's five pellets draws its own turn.
      const int limit = static_cast<int>(stats.spreadDegrees);
      flight.rotate({0.0f, static_cast<float>(random.range(-limit, limit)), 0.0f});
      break;
    }
  }
}

// Only plays the clip; guards react to `AlertEnemies`, not to this sound.
void PlayerBehavior::MakeSound(const std::string& originalClip) {
  world().service<Audio>().playClipAtPoint(originalClip, transform().position());
}

void PlayerBehavior::AlertEnemies(int radius) {
  const Transform& pivot = hitTestPivot ? *hitTestPivot : transform();
  const Vector3 playerPosition = transform().position();
  // Recorded before the sweep, so a noise counts even when no guard is in range.
  lastNoise_ = {playerPosition, radius};
  ++noisesMade_;
  const std::vector<RaycastHit> hits =
      world().service<Physics>().sphereCastAll(pivot.position(), static_cast<float>(radius), pivot.up());
  for (const RaycastHit& hit : hits) {
    if (NPC_Enemy* enemy = enemyOf(hit)) enemy->SetAlertPos(playerPosition);
  }
}

// Works in two steps: the sweep collects enemies near the pivot's up line, then a ray towards each
// one decides the strike. Damage goes to the enemy the ray meets, which may be a different one
// from the enemy swept.
void PlayerBehavior::DoHitTest() {
  const Transform& pivot = hitTestPivot ? *hitTestPivot : transform();
  Physics& physics = world().service<Physics>();
  const Vector3 origin = pivot.position();
  const std::vector<RaycastHit> swept = physics.sphereCastAll(origin, knifeReach, pivot.up());
  for (const RaycastHit& hit : swept) {
    if (!enemyOf(hit)) continue;
    // The first collider on the line to the enemy decides: a wall in between saves it.
    const Vector3 toEnemy = hit.hitObject()->transform().position() - transform().position();
    if (NPC_Enemy* struck = enemyOf(physics.raycast(origin, toEnemy))) struck->Damage();
  }
}

void PlayerBehavior::AttackOver() { setAnimatorBool("Attack", false); }

// Without an animator this does nothing, so attacks and death still run their course.
void PlayerBehavior::setAnimatorBool(std::string_view name, bool value) {
  if (Animator* model = animator.get()) model->setBool(name, value);
}

}  // namespace furtif
