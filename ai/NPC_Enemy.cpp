/*
 * Drives a guard through idling, inspecting a reported spot and attacking. SetState installs a
 * state's init, update and end handlers, and update runs the installed one once a frame. A report
 * through SetTargetPos leads from idle to INSPECT; a ray that has met the player for long enough
 * leads on to ATTACK, which schedules one strike and returns to INSPECT, and an ended wait there
 * leads back to idleState. Agent, animator, weapon pivot and projectile may each be absent: the
 * steps that need one are skipped. start must run first, since it records the home position and
 * weapon figures the states read.
 */
#include "ai/NPC_Enemy.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "ai/NPC_PatrolNode.h"
#include "game/GameManager.h"
#include "platform/AnimationControllers.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/NavMeshAgent.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "player/PlayerBehavior.h"

namespace furtif {

namespace {

// What a guard's model holds, named as the player's weapons are.
const bool heldWeaponsRegistered = [] {
  // The lambda runs once, when the constant is initialised. Its integer keys are the same casts
  // that SetWeapon sends the animator as WeaponType, so both follow the enumeration if its values
  // change.
  AnimationControllers::addHeldWeapon("Guard", static_cast<int>(NPC_WeaponType::KNIFE), "couteau");
  AnimationControllers::addHeldWeapon("Guard", static_cast<int>(NPC_WeaponType::RIFLE), "ak47");
  AnimationControllers::addHeldWeapon("Guard", static_cast<int>(NPC_WeaponType::SHOTGUN), "shotgun");
  return true;
}();

constexpr float reachedDistance = 1.5f;

constexpr float roamSpeed = 7.0f;
constexpr float patrolSpeed = 6.0f;
constexpr float inspectSpeed = 16.0f;

constexpr float roamRayLength = 50.0f;
// A roaming target nearer than this is a wall in the face: the guard bounces off it instead.
constexpr float roamMinAhead = 3.0f;

constexpr float inspectWaitSeconds = 2.0f;
constexpr float inspectFirstTurnSeconds = 1.0f;
// Seconds the inspect ray must have met the player, over the guard's whole life, before it attacks.
constexpr float sightToAttackSeconds = 0.2f;

constexpr float knifeReach = 2.0f;
constexpr float rifleSpreadDegrees = 7.5f;
constexpr int shotgunPellets = 5;
// Whole degrees from -15 to 14.
constexpr int shotgunSpreadLow = -15;
constexpr int shotgunSpreadHigh = 15;

constexpr float corpseHeight = 0.2f;
constexpr int killPoints = 100;

// Chains longer than this are cut: a scene cannot make a patrol walk forever through its nodes.
constexpr int maxPatrolNodes = 4096;

const NPC_WeaponStats* weaponStatsOf(NPC_WeaponType type) {
  for (const NPC_WeaponStats& stats : npcWeaponTable) {
    if (stats.type == type) return &stats;
  }
  return nullptr;
}

// The tag is read from the collider's own object, so an untagged child collider of the player does
// not count.
bool isPlayer(const RaycastHit& hit) { return hit.collider && hit.collider->gameObject().compareTag("Player"); }

}  // namespace

void NPC_Enemy::reflect(Reflector<NPC_Enemy>& r) {
  r.field("navMeshAgent", &NPC_Enemy::navMeshAgent);
  r.field("npcAnimator", &NPC_Enemy::npcAnimator);
  r.field("proyectileTemplate", &NPC_Enemy::proyectileTemplate);
  r.field("deadEnemy", &NPC_Enemy::deadEnemy);
  r.field("gunClip", &NPC_Enemy::gunClip);
  r.field("shotGunClip", &NPC_Enemy::shotGunClip);
  r.field("alertClip", &NPC_Enemy::alertClip);
  r.field("weaponType", &NPC_Enemy::weaponType);
  r.field("idleState", &NPC_Enemy::idleState);
  r.field("hitTestLayer", &NPC_Enemy::hitTestLayer);
  r.field("weaponPivot", &NPC_Enemy::weaponPivot);
  r.field("patrolNode", &NPC_Enemy::patrolNode);
  r.state("currentState", &NPC_Enemy::currentState);
  r.state("timer", &NPC_Enemy::timer);
  r.state("targetPos", &NPC_Enemy::targetPos);
  r.state("startingPos", &NPC_Enemy::startingPos);
  r.state("weaponRange", &NPC_Enemy::weaponRange);
  r.state("weaponActionTime", &NPC_Enemy::weaponActionTime);
  r.state("weaponTime", &NPC_Enemy::weaponTime);
  r.state("idleWaiting", &NPC_Enemy::idleWaiting);
  r.state("idleMoving", &NPC_Enemy::idleMoving);
  r.state("inspectWait", &NPC_Enemy::inspectWait);
  r.state("actionDone", &NPC_Enemy::actionDone);
  r.state("nextPatrolNode", &NPC_Enemy::nextPatrolNode);

  r.operation("AttackAction", &NPC_Enemy::AttackAction);
  r.operation("EndAttack", &NPC_Enemy::EndAttack);
  r.operation("Damage", &NPC_Enemy::Damage);
  // Values outside the enumeration are ignored.
  r.operation("SetState", [](NPC_Enemy& e, int state) {
    const auto [lowest, highest] = enumRange(NPC_EnemyState{});
    if (state >= lowest && state <= highest) e.SetState(static_cast<NPC_EnemyState>(state));
  });
}

// ---- Missing parts ---------------------------------------------------------------------------

void NPC_Enemy::reportMissing(MissingPart part, std::string_view field) {
  // Each part is one bit of reportedMissing, so a guard logs a missing part once although the
  // accessors below ask for it again whenever it is needed.
  if (reportedMissing & part) return;
  reportedMissing |= part;
  world().log().warning(gameObject().path() + ": NPC_Enemy has no " + std::string(field) +
                        "; what needs it is skipped");
}

NavMeshAgent* NPC_Enemy::agent() {
  NavMeshAgent* found = navMeshAgent.get();
  if (!found) reportMissing(AGENT, "navMeshAgent");
  return found;
}

Animator* NPC_Enemy::animator() {
  Animator* found = npcAnimator.get();
  if (!found) reportMissing(ANIMATOR, "npcAnimator");
  return found;
}

// ---- State machine ---------------------------------------------------------------------------

const NPC_Enemy::StateHandlers* NPC_Enemy::handlersOf(NPC_EnemyState state) {
  static constexpr StateHandlers idleStatic{&NPC_Enemy::StateInit_IdleStatic, &NPC_Enemy::StateUpdate_IdleStatic,
                                            &NPC_Enemy::StateEnd_IdleStatic};
  static constexpr StateHandlers idleRoamer{&NPC_Enemy::StateInit_IdleRoamer, &NPC_Enemy::StateUpdate_IdleRoamer,
                                            &NPC_Enemy::StateEnd_IdleRoamer};
  static constexpr StateHandlers idlePatrol{&NPC_Enemy::StateInit_IdlePatrol, &NPC_Enemy::StateUpdate_IdlePatrol,
                                            &NPC_Enemy::StateEnd_IdlePatrol};
  static constexpr StateHandlers inspect{&NPC_Enemy::StateInit_Inspect, &NPC_Enemy::StateUpdate_Inspect,
                                         &NPC_Enemy::StateEnd_Inspect};
  static constexpr StateHandlers attack{&NPC_Enemy::StateInit_Attack, &NPC_Enemy::StateUpdate_Attack,
                                        &NPC_Enemy::StateEnd_Attack};
  switch (state) {
    case NPC_EnemyState::IDLE_STATIC: return &idleStatic;
    case NPC_EnemyState::IDLE_ROAMER: return &idleRoamer;
    case NPC_EnemyState::IDLE_PATROL: return &idlePatrol;
    case NPC_EnemyState::INSPECT: return &inspect;
    case NPC_EnemyState::ATTACK: return &attack;
    default: return nullptr;
  }
}

void NPC_Enemy::SetState(NPC_EnemyState newState) {
  // Asking for the current state does nothing, which lets SetTargetPos ask for INSPECT on every
  // sighting without restarting the inspection's wait.
  if (newState == currentState) return;
  if (_endState) (this->*_endState)();
  // States without handlers keep the installed ones and run the installed init again.
  if (const StateHandlers* handlers = handlersOf(newState)) {
    _initState = handlers->init;
    _updateState = handlers->update;
    _endState = handlers->end;
  }
  if (_initState) (this->*_initState)();
  // Written last: while the end and init handlers run, currentState still names the old state, and
  // a SetState made from inside an init would have its value overwritten here.
  currentState = newState;
}

bool NPC_Enemy::HasReachedMyDestination() const {
  const NavMeshAgent* moving = navMeshAgent.get();
  // Without an agent the guard is where it is going.
  if (!moving) return true;
  // Measured in three dimensions, so height counts: a destination 1.2 away on the floor and 1.0
  // higher is about 1.56 off and not yet reached.
  return glm::distance(transform().position(), moving->destination()) <= reachedDistance;
}

void NPC_Enemy::start() {
  // Despite its name, true means the guard is still alive: Damage acts only while it is true and
  // then clears it.
  deadEnemy = true;
  // Taken before SetState, because the init of IDLE_STATIC sends the guard to startingPos.
  startingPos = transform().position();
  SetWeapon();
  SetState(idleState);
  GameManager::AddToEnemyCount();
}

void NPC_Enemy::update() {
  if (killed()) return;
  if (_updateState) (this->*_updateState)();
  Animator* model = npcAnimator.get();
  const NavMeshAgent* moving = navMeshAgent.get();
  if (model && moving) model->setFloat("Speed", glm::length(moving->velocity()));
}

void NPC_Enemy::SetWeapon() {
  if (Animator* model = animator()) {
    model->setTrigger("WeaponChange");
    model->setInteger("WeaponType", static_cast<int>(weaponType));
  }
  const NPC_WeaponStats* stats = weaponStatsOf(weaponType);
  // A type the table lacks leaves all three at zero: the inspect ray then has no length and a
  // strike no delay.
  weaponRange = stats ? stats->range : 0.0f;
  weaponActionTime = stats ? stats->actionTime : 0.0f;
  weaponTime = stats ? stats->attackTime : 0.0f;
}

// ---- Reports from the sensor, the player and the projectiles ---------------------------------

void NPC_Enemy::SetTargetPos(Vector3 newPos) {
  if (killed()) return;
  // Stored during ATTACK as well, so the inspection that follows the strike heads for the newest
  // sighting.
  targetPos = newPos;
  if (currentState != NPC_EnemyState::ATTACK) SetState(NPC_EnemyState::INSPECT);
}

void NPC_Enemy::SetAlertPos(Vector3 newPos) {
  // Tests the guard's idle role, not its current state: a standing guard ignores alerts even in
  // the middle of an inspection, while its own sensor's sightings reach it through SetTargetPos.
  if (idleState == NPC_EnemyState::IDLE_STATIC) return;
  SetTargetPos(newPos);
}

void NPC_Enemy::Damage() {
  // Lets only the first hit through. Two projectiles landing in one frame would otherwise score
  // twice and take two guards off the count.
  if (deadEnemy) {
    if (NavMeshAgent* moving = agent()) moving->setVelocity(Vector3(0.0f));
    Animator* model = animator();
    if (model) model->setBool("Dead", true);
    const GameManager* manager = GameManager::myslf.get();
    if (!(manager && manager->activePubFinish)) GameManager::AddScore(killPoints);
    // A model on an object of its own is detached before the guard's object is destroyed, so that
    // the body stays behind. A model on the guard's own object goes with it.
    if (model && &model->gameObject() != &gameObject()) {
      Transform& corpse = model->transform();
      corpse.setParent(nullptr, true);
      Vector3 lying = corpse.position();
      lying.y = corpseHeight;
      corpse.setPosition(lying);
    }
    GameManager::RemoveEnemy();
    // A strike already scheduled must not land from a dead guard later this frame.
    cancelInvoke();
    world().destroy(gameObject());
  }
  deadEnemy = false;
}

void NPC_Enemy::EndAttack() { SetState(NPC_EnemyState::INSPECT); }

void NPC_Enemy::MakeSound(const std::string& clip) {
  if (Audio* audio = world().findService<Audio>()) audio->playClipAtPoint(clip, transform().position());
}

// ---- IDLE_STATIC: walk home and stand there --------------------------------------------------

void NPC_Enemy::StateInit_IdleStatic() {
  // Every idle init clears this, so the alarm can sound again only for an engagement that begins
  // after the guard has returned to idling.
  alerted = false;
  if (NavMeshAgent* moving = agent()) {
    // No speed is set here, so after an inspection the guard walks home at inspectSpeed.
    moving->setDestination(startingPos);
    moving->resume();
  }
}

void NPC_Enemy::StateUpdate_IdleStatic() {}

void NPC_Enemy::StateEnd_IdleStatic() {}

// ---- IDLE_ROAMER: walk ahead for 2-4 s, wait and look round for 2.5-6.5 s --------------------

void NPC_Enemy::StateInit_IdleRoamer() {
  alerted = false;
  if (NavMeshAgent* moving = agent()) moving->speed = roamSpeed;
  idleTimer.StartTimer(world().random().range(2.0f, 4.0f));
  RandomRotate();
  AdvanceIdle();
  idleWaiting = false;
  idleMoving = true;
}

void NPC_Enemy::StateUpdate_IdleRoamer() {
  idleTimer.UpdateTimer();
  if (idleMoving) {
    if (HasReachedMyDestination()) AdvanceIdle();
  } else if (idleWaiting) {
    idleRotateTimer.UpdateTimer();
    if (idleRotateTimer.IsFinished()) {
      RandomRotate();
      idleRotateTimer.StartTimer(world().random().range(1.5f, 3.25f));
    }
  }
  if (idleTimer.IsFinished()) {
    Random& random = world().random();
    if (idleMoving) {
      if (NavMeshAgent* moving = agent()) moving->stop();
      const float wait = random.range(2.5f, 6.5f);
      // The first look round comes halfway through the wait: with a wait of 5 s it is at 2.5 s,
      // and later ones follow 1.5 to 3.25 s apart while time remains.
      idleRotateTimer.StartTimer(wait * 0.5f);
      idleTimer.StartTimer(wait);
    } else if (idleWaiting) {
      idleTimer.StartTimer(random.range(2.0f, 4.0f));
      AdvanceIdle();
    }
    // Saved first because both flags depend on it. Exactly one of them is true in this state:
    // walking gives waiting, waiting gives walking.
    const bool wasMoving = idleMoving;
    idleWaiting = wasMoving;
    idleMoving = !wasMoving;
  }
}

void NPC_Enemy::StateEnd_IdleRoamer() {}

void NPC_Enemy::RandomRotate() {
  Random& random = world().random();
  // An integer range leaves out its upper bound, so angle is 45 to 179 and side is 0 or 1. An
  // angle of 60 with side 0 turns the guard by -60 degrees about its up axis.
  const int angle = random.range(45, 180);
  const int side = random.range(0, 2);
  transform().rotate({0.0f, static_cast<float>(side == 0 ? -angle : angle), 0.0f}, Space::Self);
}

void NPC_Enemy::AdvanceIdle() {
  Physics& physics = world().service<Physics>();
  const Vector3 origin = transform().position();
  RaycastHit hit = physics.raycast(origin, transform().forward(), roamRayLength, hitTestLayer);
  // Also when nothing is ahead: the empty record's point is the world origin, its normal zero.
  if (hit.distance < roamMinAhead) {
    // The way to the wall is mirrored about its normal. A wall 2 ahead along +z facing back
    // (normal -z) turns (0, 0, 2) into (0, 0, -2); one standing at 45 degrees sends the guard off
    // sideways.
    const Vector3 bounced = glm::reflect(hit.point - origin, hit.normal);
    hit = physics.raycast(origin, bounced, roamRayLength, hitTestLayer);
  }
  if (NavMeshAgent* moving = agent()) {
    moving->resume();
    // The destination is a point on the surface hit, and coming within reachedDistance of it ends
    // the leg.
    moving->setDestination(hit.point);
  }
}

// ---- IDLE_PATROL: the waypoint chain, node by node -------------------------------------------

void NPC_Enemy::StateInit_IdlePatrol() {
  alerted = false;
  NavMeshAgent* moving = agent();
  if (moving) moving->speed = patrolSpeed;
  // The first patrol starts at the chain's head; a patrol resumed after an inspection at the
  // node nearest to the guard.
  NPC_PatrolNode* node = nextPatrolNode ? nearestPatrolNode() : patrolNode.get();
  if (node) headForPatrolNode(node);
}

void NPC_Enemy::StateUpdate_IdlePatrol() {
  const NPC_PatrolNode* heading = nextPatrolNode.get();
  if (!heading || !HasReachedMyDestination()) return;
  headForPatrolNode(patrolNodeAfter(*heading));
}

void NPC_Enemy::StateEnd_IdlePatrol() {}

void NPC_Enemy::headForPatrolNode(NPC_PatrolNode* node) {
  nextPatrolNode = refTo(node);
  NavMeshAgent* moving = agent();
  if (!node || !moving) return;
  moving->resume();
  moving->setDestination(node->GetPosition());
}

NPC_PatrolNode* NPC_Enemy::patrolNodeAfter(const NPC_PatrolNode& node) const {
  NPC_PatrolNode* next = node.nextNode.get();
  // The end of the chain leads back to its head: in A, B, C the guard goes from C to A.
  return next ? next : patrolNode.get();
}

NPC_PatrolNode* NPC_Enemy::nearestPatrolNode() const {
  const Vector3 here = transform().position();
  std::vector<const NPC_PatrolNode*> visited;
  NPC_PatrolNode* nearest = nullptr;
  float nearestDistance = std::numeric_limits<float>::infinity();
  for (NPC_PatrolNode* node = patrolNode.get(); node && static_cast<int>(visited.size()) < maxPatrolNodes;
       node = node->nextNode.get()) {
    // Stops a chain that loops back on itself: A, B, C, then B again ends the walk after three
    // nodes.
    if (std::find(visited.begin(), visited.end(), node) != visited.end()) break;
    visited.push_back(node);
    const float distance = glm::distance(here, node->GetPosition());
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = node;
    }
  }
  return nearest;
}

// ---- INSPECT: walk to the target, look round, attack what is ahead ---------------------------

void NPC_Enemy::StateInit_Inspect() {
  if (NavMeshAgent* moving = agent()) {
    moving->speed = inspectSpeed;
    moving->resume();
  }
  inspectTimer.StopTimer();
  inspectWait = false;
}

void NPC_Enemy::StateUpdate_Inspect() {
  // inspectWait latches: the timers start once on arrival and are not restarted while the guard
  // stands there, even if targetPos moves on.
  if (HasReachedMyDestination() && !inspectWait) {
    inspectWait = true;
    inspectTimer.StartTimer(inspectWaitSeconds);
    inspectTurnTimer.StartTimer(inspectFirstTurnSeconds);
  }
  // Repeated every frame because SetTargetPos can move targetPos during an inspection without
  // running the init again.
  if (NavMeshAgent* moving = agent()) moving->setDestination(targetPos);
  // Only as long as the weapon's range, so a guard attacks what stands straight ahead and within
  // reach.
  const RaycastHit hit =
      world().service<Physics>().raycast(transform().position(), transform().forward(), weaponRange, hitTestLayer);
  if (isPlayer(hit)) {
    timer += world().time().delta();
    // At 0.03 s a frame the seventh frame on the player brings the sum to 0.21 and starts the
    // attack. The sum is not reset, so from then on a single frame is enough.
    if (timer > sightToAttackSeconds) SetState(NPC_EnemyState::ATTACK);
  }
  // Also right after the switch to ATTACK: an ended wait still sends the guard back to idle.
  if (inspectWait) {
    inspectTimer.UpdateTimer();
    inspectTurnTimer.UpdateTimer();
    if (inspectTurnTimer.IsFinished()) {
      RandomRotate();
      // A further turn fits into the 2 s wait only if its draw is at most about 1 s, as the first
      // comes at 1 s.
      inspectTurnTimer.StartTimer(world().random().range(0.5f, 1.25f));
    }
    if (inspectTimer.IsFinished()) SetState(idleState);
  }
}

void NPC_Enemy::StateEnd_Inspect() {}

// ---- ATTACK: stand, strike or shoot once, then inspect again ---------------------------------

void NPC_Enemy::StateInit_Attack() {
  if (NavMeshAgent* moving = agent()) {
    moving->stop();
    moving->setVelocity(Vector3(0.0f));
  }
  if (Animator* model = animator()) model->setBool("Attack", true);
  // Leaving ATTACK does not cancel a strike that is still pending, so it can land during INSPECT.
  // Entering ATTACK again drops it and starts its delay afresh, which keeps at most one pending.
  cancelInvoke("AttackAction");
  invoke("AttackAction", weaponActionTime);
  // Separate from the strike's delay: this one decides how long the guard stays in ATTACK.
  attackActionTimer.StartTimer(weaponTime);
  actionDone = false;
  soundAlert();
}

// A rifleman re-enters ATTACK every few frames; one alarm per engagement is what the player hears.
void NPC_Enemy::soundAlert() {
  if (alerted) return;
  alerted = true;
  MakeSound(alertClip);
}

void NPC_Enemy::StateUpdate_Attack() {
  attackActionTimer.UpdateTimer();
  if (!actionDone && attackActionTimer.IsFinished()) {
    SetState(NPC_EnemyState::INSPECT);
    actionDone = true;
  }
}

void NPC_Enemy::StateEnd_Attack() {
  if (Animator* model = animator()) model->setBool("Attack", false);
}

void NPC_Enemy::AttackAction() {
  if (killed()) return;
  const Transform* pivot = weaponPivot.get();
  if (!pivot) {
    reportMissing(PIVOT, "weaponPivot");
    return;
  }
  Random& random = world().random();
  switch (weaponType) {
    case NPC_WeaponType::KNIFE:
      strikeWithKnife(*pivot);
      break;
    case NPC_WeaponType::RIFLE:
      fire(*pivot, random.range(-rifleSpreadDegrees, rifleSpreadDegrees));
      MakeSound(gunClip);
      break;
    case NPC_WeaponType::SHOTGUN:
      for (int i = 0; i < shotgunPellets; ++i) {
        fire(*pivot, static_cast<float>(random.range(shotgunSpreadLow, shotgunSpreadHigh)));
        MakeSound(shotGunClip);
      }
      break;
  }
}

void NPC_Enemy::strikeWithKnife(const Transform& pivot) {
  const std::vector<RaycastHit> hits =
      world().service<Physics>().sphereCastAll(pivot.position(), knifeReach, pivot.forward());
  // Every hit is taken as a Ref first: a damaged player may take objects with it.
  std::vector<Ref<PlayerBehavior>> struck;
  for (const RaycastHit& hit : hits) {
    if (isPlayer(hit)) struck.push_back(refTo(hit.collider->gameObject().getComponent<PlayerBehavior>()));
  }
  for (const Ref<PlayerBehavior>& player : struck) {
    // Resolved only now, so a player that an earlier blow removed is skipped, as is an object
    // without a PlayerBehavior.
    if (PlayerBehavior* target = player.get()) target->DamagePlayer();
  }
}

void NPC_Enemy::fire(const Transform& pivot, float spreadDegrees) {
  const GameObject* shot = proyectileTemplate.get();
  if (!shot) {
    reportMissing(PROJECTILE, "proyectileTemplate");
    return;
  }
  GameObject& fired = world().instantiate(*shot, pivot.position(), pivot.rotation());
  // Turned about the projectile's own up axis, after it took the pivot's rotation, so the spread
  // adds to the pivot's aim and tilts with it.
  fired.transform().rotate({0.0f, spreadDegrees, 0.0f}, Space::Self);
}

FURTIF_COMPONENT(NPC_Enemy)

}  // namespace furtif
