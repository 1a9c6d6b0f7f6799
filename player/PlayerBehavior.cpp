/*
 * Starts the player and runs its frame step: movement from the input axes, touch fire and aim,
 * weapon keys and the grace period after a revive. `start` picks the body to steer, fills the
 * references and flags that the frame step reads, and restores the stored weapon last. `update`
 * settles the grace period first, then moves, fires, aims, reads the keys and advances the
 * cool-down. The manager's `deadLife` is shared with `DamagePlayer`, which reads it to count a
 * death once; the grace period ends by clearing it.
 */
#include "player/PlayerBehavior.h"

#include <cmath>
#include <string>

#include "game/GameManager.h"
#include "platform/AnimationControllers.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/GameOptions.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"
#include "platform/VirtualInput.h"
#include "platform/World.h"

namespace furtif {

namespace {

constexpr float gracePeriodSeconds = 3.0f;
// Holds back touch fire alone: `HitButtonA` attacks without asking the timer.
constexpr float firstCooldownSeconds = 0.1f;
constexpr float pi = 3.1415927f;

// The model holds the first weapon of the table with its animation value.
const bool heldWeaponsRegistered = [] {
  // Table order matters for rows that share an animation value: 3 belongs to gun, mitraillette and
  // silencieux, so the model holds the gun; 2 belongs to ak47 and shotgun, so it holds the ak47.
  for (const WeaponStats& stats : weaponTable) AnimationControllers::addHeldWeapon("Player", stats.anim, stats.name);
  return true;
}();

// The movement joystick's corner, from the screen height alone.
Rect joystickCorner(float height) { return {-180.0f, height / 200.0f, height / 1.2f, height / 1.5f}; }

}  // namespace

// `Attack` and `fire` schedule "AttackOver" and "DoHitTest" by these same strings, so a rename has
// to be made in both places.
void PlayerBehavior::reflect(Reflector<PlayerBehavior>& r) {
  r.field("timer", &PlayerBehavior::timer);
  r.field("myRigidBody", &PlayerBehavior::myRigidBody);
  r.field("gunClip", &PlayerBehavior::gunClip);
  r.field("moveSpeed", &PlayerBehavior::moveSpeed);
  r.field("hitTestPivot", &PlayerBehavior::hitTestPivot);
  r.field("gunPivot", &PlayerBehavior::gunPivot);
  r.field("mousePointer", &PlayerBehavior::mousePointer);
  r.field("proyectileTemplate", &PlayerBehavior::proyectileTemplate);
  r.field("proyectileBazooka", &PlayerBehavior::proyectileBazooka);
  r.field("animator", &PlayerBehavior::animator);
  r.field("zoneHit", &PlayerBehavior::zoneHit);
  r.field("amreChoix", &PlayerBehavior::amreChoix);
  r.state("attackTime", &PlayerBehavior::attackTime);
  r.field("bottomLeft", &PlayerBehavior::bottomLeft);
  r.field("deadLife", &PlayerBehavior::deadLife);
  r.field("JoystickNumber", &PlayerBehavior::JoystickNumber);
  r.state("currentWeapon", &PlayerBehavior::currentWeapon);
  r.operation("UpdateAim", &PlayerBehavior::UpdateAim);
  r.operation("zoneHitTrue", &PlayerBehavior::zoneHitTrue);
  r.operation("zoneHitFalse", &PlayerBehavior::zoneHitFalse);
  // The cast picks the shop-number overload; the bare name would be ambiguous between the two
  // `SetWeapon` methods.
  r.operation("SetWeapon", static_cast<void (PlayerBehavior::*)(int)>(&PlayerBehavior::SetWeapon));
  r.operation("HitButtonA", &PlayerBehavior::HitButtonA);
  r.operation("UnJoystick", &PlayerBehavior::UnJoystick);
  r.operation("DoHitTest", &PlayerBehavior::DoHitTest);
  r.operation("AttackOver", &PlayerBehavior::AttackOver);
  r.operation("DamagePlayer", &PlayerBehavior::DamagePlayer);
}

void PlayerBehavior::start() {
  World& w = world();
  const std::vector<GameObject*> players = w.findAllWithTag("Player");
  GameObject* body = players.empty() ? &gameObject() : players.front();
  if (players.size() == 2) {
    // The new player is the one starting now, whichever the engine lists first.
    const bool firstIsNew = players[0] == &gameObject();
    body = takeOverFromDeadPlayer(*players[firstIsNew ? 1 : 0], *players[firstIsNew ? 0 : 1]);
  }
  myRigidBody = refTo(body->getComponent<Rigidbody>());
  if (GameObject* crosshair = findTagged("MouseCrosshair")) mousePointer = refTo(crosshair);
  attackTimer.StartTimer(firstCooldownSeconds);
  deadLife = false;
  // Worked out once, from the height at start: 1080 gives the rectangle values -180, 5.4, 900 and
  // 720.
  bottomLeft = joystickCorner(static_cast<float>(w.screen().height));
  // The layout chosen in the options menu, once chosen, replaces the level's.
  if (w.prefs().hasKey(options::layoutKey)) JoystickNumber = w.prefs().getInt(options::layoutKey);
  restoreWeapon();
}

// Without a "Respawn" object the new player stays where it is, and the takeover goes on after a
// warning.
GameObject* PlayerBehavior::takeOverFromDeadPlayer(GameObject& deadPlayer, GameObject& newPlayer) {
  World& w = world();
  if (GameObject* respawn = findTagged("Respawn")) newPlayer.transform().setPosition(respawn->transform().position());
  w.destroy(deadPlayer);
  // Found before anything is destroyed: destruction waits for the end of the frame.
  for (std::string_view tag : {"Canvas", "GestionMenu"}) {
    if (GameObject* old = findTagged(tag)) w.destroy(*old);
  }
  zoneHit = true;
  return &newPlayer;
}

GameObject* PlayerBehavior::findTagged(std::string_view tag) {
  GameObject* found = world().findWithTag(tag);
  if (!found) world().log().warning("player: no object tagged \"" + std::string(tag) + "\" in the scene");
  return found;
}

void PlayerBehavior::update() {
  updateGracePeriod();
  Rigidbody* body = myRigidBody.get();
  // Read before `moveFromAxes` replaces the velocity, so the animation follows the motion the body
  // really had on entering this frame.
  if (Animator* model = animator.get(); model && body) model->setFloat("Speed", glm::length(body->velocity()));
  moveFromAxes();
  if (JoystickNumber == 1) {
    // Firing comes before aiming: a shot heads for the crosshair as it stood before this frame's
    // `UpdateAim`.
    UnJoystick();
    UpdateAim();
  }
  readWeaponKeys();
  attackTimer.UpdateTimer();
}

void PlayerBehavior::updateGracePeriod() {
  GameManager* manager = GameManager::myslf.get();
  // The reset makes the next grace period count from 0 again.
  if (!manager || !manager->deadLife) {
    timer = 0.0f;
    return;
  }
  deadLife = true;
  setEnabled(true);
  timer += world().time().delta();
  if (timer >= gracePeriodSeconds) {
    deadLife = false;
    manager->deadLife = false;
  }
}

void PlayerBehavior::moveFromAxes() {
  Rigidbody* body = myRigidBody.get();
  if (!body) return;
  // The whole velocity is replaced each frame, the vertical part with 0. At `moveSpeed` 10, h = 0
  // and v = 1 give (10, 0, 0); h = 1 and v = 0 give (0, 0, -10).
  const VirtualInput& input = world().service<VirtualInput>();
  const float h = input.axis("Horizontal");
  const float v = input.axis("Vertical");
  // Screen up is world +x, screen right is world -z.
  body->setVelocity({v * moveSpeed, 0.0f, -h * moveSpeed});
}

std::optional<Touch> PlayerBehavior::aimingTouch() const {
  const Input& input = world().service<Input>();
  if (input.touchCount() == 0) return std::nullopt;
  // The first finger aims unless it rests in the joystick's corner; then the second one does. A
  // single finger on the joystick gives index 1 with a count of 1, so nothing aims.
  const int index = bottomLeft.contains(input.touch(0).position) ? 1 : 0;
  if (index >= input.touchCount()) return std::nullopt;
  return input.touch(index);
}

void PlayerBehavior::UpdateAim() {
  if (!zoneHit) return;
  const std::optional<Touch> touch = aimingTouch();
  Camera* camera = Camera::main(world());
  if (!touch || !camera) return;
  const Vector3 w = camera->screenToWorldPoint({touch->position.x, touch->position.y, 0.0f});
  Transform& self = transform();
  const Vector3 here = self.position();
  if (GameObject* crosshair = mousePointer.get()) crosshair->transform().setPosition({w.x, here.y, w.z});
  // Turns the player's own +x axis towards the finger: a point straight along +x gives 0, and one
  // along +z gives atan2(1, 0), 90 degrees, negated to -90.
  const float yaw = std::atan2(w.z - here.z, w.x - here.x) * -180.0f / pi;
  self.setEulerAngles({0.0f, yaw, 0.0f});
}

FURTIF_COMPONENT(PlayerBehavior)

}  // namespace furtif
