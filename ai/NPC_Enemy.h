// A guard: a small state machine that idles (stands, roams, patrols), inspects where the player
// was seen or heard, attacks with its weapon, and dies into a corpse when the player hits it.
//
// States install three handlers (init, update, end). SetState runs the old end handler, installs
// and runs the new init handler, and only then records the new state, so an init handler still
// sees the previous `currentState`. States without handlers (FIND_WEAPON, KNOCKED_OUT, DEAD, NONE)
// keep the handlers already installed. The sight sensor reports sightings through SetTargetPos,
// the player's noise through SetAlertPos; the player's knife and shots call Damage.
//
// Speeds: patrol 6, roam 7, inspect 16. Roaming walks 2-4 s and waits 2.5-6.5 s; an inspection
// waits 2 s on arrival; 0.2 s of the player in the inspect ray, summed over the guard's life,
// starts an attack. A patrolling guard walks its `patrolNode` chain node by node, starts again
// from the first node after the last, and after an inspection resumes at the node nearest to it.
// A part the level data left out (agent, animator, weapon pivot, projectile) is reported once in
// the log and what needs it is skipped. Once killed, the guard does nothing more in its last frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/Misc_Timer.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Reflection.h"

namespace furtif {

class Animator;
class NavMeshAgent;
class NPC_PatrolNode;

enum class NPC_EnemyState : int {
  IDLE_STATIC = 0,
  IDLE_ROAMER = 1,
  IDLE_PATROL = 2,
  INSPECT = 3,
  ATTACK = 4,
  FIND_WEAPON = 5,
  KNOCKED_OUT = 6,
  DEAD = 7,
  NONE = 8,
};
constexpr std::pair<int, int> enumRange(NPC_EnemyState) { return {0, 8}; }

enum class NPC_WeaponType : int { KNIFE = 0, RIFLE = 1, SHOTGUN = 2 };
constexpr std::pair<int, int> enumRange(NPC_WeaponType) { return {0, 2}; }

struct NPC_WeaponStats {
  NPC_WeaponType type;
  float range;       // length of the inspect ray that decides to attack
  float actionTime;  // seconds from entering ATTACK to the strike or shot
  float attackTime;  // seconds the ATTACK state lasts
};

inline constexpr NPC_WeaponStats npcWeaponTable[] = {
    {NPC_WeaponType::KNIFE, 1.0f, 0.2f, 0.4f},
    {NPC_WeaponType::RIFLE, 20.0f, 0.025f, 0.05f},
    {NPC_WeaponType::SHOTGUN, 20.0f, 0.35f, 0.75f},
};

class NPC_Enemy : public Component {
 public:
  static void reflect(Reflector<NPC_Enemy>& r);

  // A state handler: a parameterless operation of this enemy.
  using InitState = void (NPC_Enemy::*)();

  Ref<NavMeshAgent> navMeshAgent;
  // The model's controller; its object is a child of the enemy and becomes the corpse.
  Ref<Animator> npcAnimator;
  // Spawned by the rifle and the shotgun.
  Ref<GameObject> proyectileTemplate;
  // True while the enemy can still be killed.
  bool deadEnemy = false;
  std::string gunClip;
  std::string shotGunClip;
  // Sounded once when the guard starts attacking, and again only after it has gone back to idle.
  std::string alertClip;
  NPC_WeaponType weaponType = NPC_WeaponType::KNIFE;
  // Entered on start and after an inspection ends.
  NPC_EnemyState idleState = NPC_EnemyState::IDLE_ROAMER;
  // Layers hit by the roaming and inspect rays.
  LayerMask hitTestLayer = layers::defaultMask;
  // Origin and direction of attacks.
  Ref<Transform> weaponPivot;
  // First waypoint of the patrol chain, walked while `idleState` is IDLE_PATROL.
  Ref<NPC_PatrolNode> patrolNode;

  void SetState(NPC_EnemyState newState);
  // Within 1.5 of the agent's current destination.
  bool HasReachedMyDestination() const;
  // A sighting: inspect `newPos` unless attacking (the target moves in any case).
  void SetTargetPos(Vector3 newPos);
  // A noise: like a sighting, but a guard that stands at its post ignores it.
  void SetAlertPos(Vector3 newPos);
  // Kills the enemy once: corpse, score, enemy count, removal at the end of the frame.
  void Damage();
  // Ends an attack early (reachable by name for animation data).
  void EndAttack();
  void MakeSound(const std::string& clip);

  NPC_EnemyState state() const { return currentState; }
  Vector3 target() const { return targetPos; }
  // The waypoint a patrolling guard heads for, or null.
  NPC_PatrolNode* patrolTarget() const { return nextPatrolNode.get(); }

 protected:
  void start() override;
  void update() override;

 private:
  struct StateHandlers {
    InitState init;
    InitState update;
    InitState end;
  };
  static const StateHandlers* handlersOf(NPC_EnemyState state);

  void SetWeapon();
  void StateInit_IdleStatic();
  void StateUpdate_IdleStatic();
  void StateEnd_IdleStatic();
  void StateInit_IdleRoamer();
  void StateUpdate_IdleRoamer();
  void StateEnd_IdleRoamer();
  void StateInit_IdlePatrol();
  void StateUpdate_IdlePatrol();
  void StateEnd_IdlePatrol();
  void StateInit_Inspect();
  void StateUpdate_Inspect();
  void StateEnd_Inspect();
  void StateInit_Attack();
  void StateUpdate_Attack();
  void StateEnd_Attack();
  void AdvanceIdle();
  void RandomRotate();
  void AttackAction();
  void soundAlert();
  void strikeWithKnife(const Transform& pivot);
  void fire(const Transform& pivot, float spreadDegrees);

  // Patrols: the chain from `patrolNode`, walked node by node and started again from the first.
  void headForPatrolNode(NPC_PatrolNode* node);
  NPC_PatrolNode* nearestPatrolNode() const;
  NPC_PatrolNode* patrolNodeAfter(const NPC_PatrolNode& node) const;

  // A part the level data did not supply: the first time, a warning naming it; then silence.
  enum MissingPart : std::uint8_t { AGENT = 1, ANIMATOR = 2, PIVOT = 4, PROJECTILE = 8 };
  void reportMissing(MissingPart part, std::string_view field);
  NavMeshAgent* agent();
  Animator* animator();
  // After the first Damage: the guard no longer acts for the rest of its last frame.
  bool killed() const { return started() && !deadEnemy; }

  InitState _initState = nullptr;
  InitState _updateState = nullptr;
  InitState _endState = nullptr;
  NPC_EnemyState currentState = NPC_EnemyState::NONE;
  // Time the inspect ray has met the player over the enemy's whole life; never reset.
  float timer = 0.0f;
  Vector3 targetPos{0.0f};
  Vector3 startingPos{0.0f};
  float weaponRange = 0.0f;
  float weaponActionTime = 0.0f;
  float weaponTime = 0.0f;
  Misc_Timer idleTimer{*this};
  Misc_Timer idleRotateTimer{*this};
  bool idleWaiting = false;
  bool idleMoving = false;
  Misc_Timer inspectTimer{*this};
  Misc_Timer inspectTurnTimer{*this};
  bool inspectWait = false;
  Misc_Timer attackActionTimer{*this};
  bool actionDone = false;
  // The alert of the current engagement has sounded.
  bool alerted = false;
  Ref<NPC_PatrolNode> nextPatrolNode;
  std::uint8_t reportedMissing = 0;
};

}  // namespace furtif
