// The player: moves with the joystick's axes, aims and fires with a second finger, switches
// weapons, attacks, makes noise that draws guards, and dies from one hit.
//
// One class in three files: the controller (start-up, frame step, touch aim) here in
// PlayerBehavior.cpp, the weapons and attacks in PlayerBehaviorWeapons.cpp, being hurt in
// PlayerBehaviorDamage.cpp. Right after a revive the level holds two players; the new one moves
// to "Respawn" and removes the dead one together with the old "Canvas" and "GestionMenu".
// While the manager's `deadLife` is set the player cannot be hurt; 3 s later both flags clear.
#pragma once

#include <optional>
#include <string>

#include "common/Misc_Timer.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "platform/ui/Rect.h"
#include "player/PlayerWeaponType.h"

namespace furtif {

class Animator;
class Rigidbody;

class PlayerBehavior : public Component {
 public:
  static void reflect(Reflector<PlayerBehavior>& r);

  // Seconds of the current grace period; 0 outside one.
  float timer = 0.0f;
  Ref<Rigidbody> myRigidBody;
  // Shot sound of every firearm.
  std::string gunClip;
  // Units per second at an axis value of 1.
  float moveSpeed = 10.0f;
  // Origin and sweep axis (its up) of the knife hit test and of the noise.
  Ref<Transform> hitTestPivot;
  // Muzzle: where projectiles appear.
  Ref<Transform> gunPivot;
  // The aiming crosshair, found on start by tag "MouseCrosshair".
  Ref<GameObject> mousePointer;
  Ref<GameObject> proyectileTemplate;
  Ref<GameObject> proyectileBazooka;
  Ref<Animator> animator;
  // Touch aiming and touch fire are on.
  bool zoneHit = false;
  // The weapon name read from "lastArme" on start.
  std::string amreChoix;

 private:
  // Length of one attack and of the touch-fire cool-down after it.
  float attackTime = 0.4f;

 public:
  // The movement joystick's screen area (pixels, origin lower left).
  Rect bottomLeft;
  // Grace period: the player cannot be hurt.
  bool deadLife = false;
  // 1 switches touch aiming and touch fire on.
  int JoystickNumber = 0;

  // ---- Controller ------------------------------------------------------------------------
  void UpdateAim();
  void zoneHitTrue() { zoneHit = true; }
  void zoneHitFalse() { zoneHit = false; }

  // ---- Weapons ----------------------------------------------------------------------------
  // By shop number 0..6, if owned; the knife always is.
  void SetWeapon(int choix);
  // Without ownership check (the weapon keys); always refreshes the selector display.
  void SetWeapon(PlayerWeaponType weaponType);
  void Attack(bool attaque);
  // The on-screen attack button: attacks on every press, cool-down or not.
  void HitButtonA();
  // Touch fire: attacks while the aiming finger rests or moves, once per cool-down.
  void UnJoystick();
  void MakeSound(const std::string& originalClip);
  // Every guard within `radius` of the hit-test pivot's up line comes to look at the player.
  void AlertEnemies(int radius);
  // The knife's strike, 0.2 s after the attack, from the pivot's pose at that moment.
  void DoHitTest();
  void AttackOver();

  // ---- Damage -----------------------------------------------------------------------------
  // One hit kills, outside the grace period.
  void DamagePlayer();

  PlayerWeaponType weapon() const { return currentWeapon; }
  float attackSeconds() const { return attackTime; }
  const Misc_Timer& cooldown() const { return attackTimer; }

  // The last noise the player made, for the display (no rule reads it): where, how far it
  // carried, and how many noises so far, so that a reader can tell a new one from the last.
  struct Noise {
    Vector3 position{0.0f};
    int radius = 0;
  };
  const Noise& lastNoise() const { return lastNoise_; }
  long long noisesMade() const { return noisesMade_; }

 protected:
  void start() override;
  void update() override;

 private:
  GameObject* takeOverFromDeadPlayer(GameObject& deadPlayer, GameObject& newPlayer);
  void updateGracePeriod();
  void moveFromAxes();
  // The finger that aims and fires this frame; none when the touch read does not exist.
  std::optional<Touch> aimingTouch() const;
  void readWeaponKeys();
  void restoreWeapon();
  void selectWeapon(const WeaponStats& stats);
  void fire(const WeaponStats& stats);
  void spawnProjectile(const GameObject& original, const WeaponStats& stats);
  void setAnimatorBool(std::string_view name, bool value);
  // Logs once per object that a tagged object the player relies on is missing.
  GameObject* findTagged(std::string_view tag);

  PlayerWeaponType currentWeapon = PlayerWeaponType::NONE;
  Misc_Timer attackTimer{*this};
  bool reportedNoTemplate = false;
  Noise lastNoise_;
  long long noisesMade_ = 0;
};

}  // namespace furtif
