// The guard's state machine in the guards' test level: real navigation mesh, real physics, a
// fixed frame of 0.02 s.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ai/NPC_Enemy.h"
#include "ai/NPC_PatrolNode.h"
#include "engine/scene/SceneError.h"
#include "game/GameManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/DebugDraw.h"
#include "platform/NavMeshAgent.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "player/PlayerBehavior.h"
#include "player/Proyectile_Simple.h"
#include "tests/ai/GuardWorld.h"
#include "tests/physics/PhysicsTestScene.h"

namespace furtif {
namespace {

using test::GuardSetup;
using test::GuardWorld;
using State = NPC_EnemyState;
using Weapon = NPC_WeaponType;

// Leaves height out: a guard's centre is about 1 above the floor while most targets are given at y
// = 0, which would otherwise add to each distance.
float flatDistance(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// A hit shows as the player's behaviour being switched off, so this stays true for as long as it
// is disabled, not just in the frame of the hit.
bool playerStruck(GuardWorld& g) { return !g.player().getComponent<PlayerBehavior>()->enabled(); }

// Dereferences the static reference without a check, so a world with a manager must be loaded
// first.
GameManager& manager() { return *GameManager::myslf.get(); }

int shotsInFlight(World& w) {
  const auto all = w.objects();
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const GameObject* o) {
    return o->getComponent<Proyectile_Simple>() != nullptr;
  }));
}

int playsOf(World& w, std::string_view clip) {
  const auto& plays = w.service<Audio>().recentPlays();
  return static_cast<int>(std::count_if(plays.begin(), plays.end(), [&](const ClipPlay& p) { return p.clip == clip; }));
}

// A guard that has started and is inspecting the place where it stands.
NPC_Enemy& inspectingInPlace(GuardWorld& g, Vector3 at, GuardSetup setup) {
  NPC_Enemy& guard = g.spawn(at, 0.0f, setup);
  // The first frame takes the guard from NONE into its idle state; a target set earlier would come
  // before that start-up.
  g.run(1);
  // The guard's own position as target leaves nothing to walk, so it inspects from where it stands
  // and keeps its yaw of 0.
  guard.SetTargetPos(guard.transform().position());
  return guard;
}

// ---- Start-up and state changes --------------------------------------------------------------

TEST(NPC_Enemy, StartUpAppliesTheWeaponEntersTheIdleStateAndCountsItself) {
  struct Case {
    Weapon weapon;
    float range, actionTime, time;
  };
  for (const Case& c : {Case{Weapon::KNIFE, 1.0f, 0.2f, 0.4f}, Case{Weapon::RIFLE, 20.0f, 0.025f, 0.05f},
                        Case{Weapon::SHOTGUN, 20.0f, 0.35f, 0.75f}}) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {c.weapon, State::IDLE_STATIC});
    // The weapon and the idle state are applied in the first frame, not on instantiation.
    EXPECT_EQ(guard.state(), State::NONE);
    g.run(1);
    EXPECT_EQ(guard.state(), State::IDLE_STATIC);
    EXPECT_TRUE(guard.deadEnemy);
    EXPECT_EQ(manager().enemies(), 1);
    const Animator& model = *guard.npcAnimator.get();
    EXPECT_EQ(model.getInteger("WeaponType"), static_cast<int>(c.weapon));
    EXPECT_TRUE(model.getTrigger("WeaponChange"));
    EXPECT_FLOAT_EQ(GuardWorld::stateOf(guard, "weaponRange").get<float>(), c.range);
    // The action time is the delay from the start of an attack to the strike, the weapon time the
    // length of the whole attack. For the knife at 0.02 s a frame these are 10 and 20 frames.
    EXPECT_FLOAT_EQ(GuardWorld::stateOf(guard, "weaponActionTime").get<float>(), c.actionTime);
    EXPECT_FLOAT_EQ(GuardWorld::stateOf(guard, "weaponTime").get<float>(), c.time);
  }
}

TEST(NPC_Enemy, SetStateWithTheCurrentStateRunsNeitherEndNorInit) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
  g.run(1);
  const Quaternion turned = guard.transform().rotation();
  // Rotation and destination are both kept because the roaming init changes them; if it ran a
  // second time, the comparisons below would show it.
  const Vector3 heading = guard.navMeshAgent->destination();
  guard.SetState(State::IDLE_ROAMER);
  EXPECT_EQ(guard.transform().rotation(), turned) << "the roaming init turns the guard";
  EXPECT_EQ(guard.navMeshAgent->destination(), heading);

  // An attack that is asked for again keeps its first strike time.
  guard.SetState(State::ATTACK);
  g.run(5);
  guard.SetState(State::ATTACK);
  // 0.4 s are 20 frames and 5 have passed, so 15 remain. Had the second request restarted the
  // attack, it would take 20.
  EXPECT_EQ(g.runUntil(50, [&] { return guard.state() != State::ATTACK; }), 15) << "0.4 s from the first request";
}

TEST(NPC_Enemy, AStateWithoutHandlersKeepsTheInstalledOnesAndRunsTheirInitAgain) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
  g.run(1);
  const Quaternion turned = guard.transform().rotation();
  // The state value changes although this state brings no handlers of its own, so the roaming
  // handlers stay in place and go on running.
  guard.SetState(State::KNOCKED_OUT);
  EXPECT_EQ(guard.state(), State::KNOCKED_OUT);
  // The roaming init ran again: a turn of a whole number of degrees from 45 to 179.
  const float cosine = glm::dot(turned * axis::forward, guard.transform().forward());
  // The angle between the old and the new forward. Rounding can push the dot product of two unit
  // vectors just past 1, where acos gives NaN, hence the clamp.
  const float turn = glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
  EXPECT_GE(turn, 45.0f - 1e-2f);
  EXPECT_LE(turn, 179.0f + 1e-2f);
  EXPECT_NEAR(turn, std::round(turn), 1e-2f);
  EXPECT_TRUE(GuardWorld::stateOf(guard, "idleMoving").get<bool>());
  const Vector3 before = guard.transform().position();
  // Half a second. At the roaming speed of 7 the guard could cover 3.5, so more than 1 tells
  // walking from drifting.
  g.run(25);
  EXPECT_GT(flatDistance(guard.transform().position(), before), 1.0f) << "still roams under the new value";
}

TEST(NPC_Enemy, AnIdleStateWithoutHandlersAtStartUpStandsUntilItSeesThePlayer) {
  for (State idle : {State::FIND_WEAPON, State::KNOCKED_OUT, State::DEAD, State::NONE}) {
    SCOPED_TRACE(static_cast<int>(idle));
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 30.0f, {Weapon::KNIFE, idle});
    // One second without a sighting: with no handlers installed the guard must keep both its state
    // and its place.
    g.run(50);
    EXPECT_EQ(guard.state(), idle);
    EXPECT_LT(flatDistance(guard.transform().position(), {5, 0, 5}), 0.05f);
    EXPECT_EQ(manager().enemies(), 1);
    guard.SetTargetPos({5, 0, 12});
    EXPECT_EQ(guard.state(), State::INSPECT);
    // runUntil gives -1 when the condition never holds, so at least 0 means the guard came within
    // 1.5 of the spot in 3 s.
    EXPECT_GE(g.runUntil(150, [&] { return flatDistance(guard.transform().position(), {5, 0, 12}) < 1.5f; }), 0);
  }
}

// ---- Sightings and noises --------------------------------------------------------------------

TEST(NPC_Enemy, SightingsAndNoisesByIdleKindAndState) {
  enum class Report { SIGHT, NOISE };
  struct Case {
    const char* name;
    State idle;
    // Empty means the guard is left in the state its idle kind gave it.
    std::optional<State> forced;
    Report report;
    State expected;
    bool targetMoves;
  };
  const Vector3 spot{8, 0, 12};
  for (const Case& c : {
           Case{"a standing guard comes to look at what it sees", State::IDLE_STATIC, {}, Report::SIGHT,
                State::INSPECT, true},
           Case{"a standing guard ignores noise altogether", State::IDLE_STATIC, {}, Report::NOISE,
                State::IDLE_STATIC, false},
           Case{"a standing guard ignores noise while inspecting too", State::IDLE_STATIC, State::INSPECT,
                Report::NOISE, State::INSPECT, false},
           Case{"a roamer comes to look where it heard", State::IDLE_ROAMER, {}, Report::NOISE, State::INSPECT,
                true},
           Case{"a patroller comes to look where it heard", State::IDLE_PATROL, {}, Report::NOISE,
                State::INSPECT, true},
           Case{"an attacking guard keeps attacking; only the target moves", State::IDLE_ROAMER, State::ATTACK,
                Report::SIGHT, State::ATTACK, true},
           Case{"noise during an attack moves the target only", State::IDLE_ROAMER, State::ATTACK, Report::NOISE,
                State::ATTACK, true},
       }) {
    SCOPED_TRACE(c.name);
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::KNIFE, c.idle});
    g.run(1);
    // Forced only after the first frame, since start-up enters the idle state.
    if (c.forced) guard.SetState(*c.forced);
    if (c.report == Report::SIGHT) {
      guard.SetTargetPos(spot);
    } else {
      guard.SetAlertPos(spot);
    }
    EXPECT_EQ(guard.state(), c.expected);
    // A target that was never set is the zero vector. The spot is not zero, so an ignored report
    // and a taken one can't be confused.
    EXPECT_EQ(guard.target(), c.targetMoves ? spot : Vector3(0.0f));
  }
}

// The guard is a roamer because a standing one ignores noise. The path is measured first, so that
// arriving proves the agent followed a long detour and not a nearly straight line.
TEST(NPC_Enemy, AnInspectingGuardFindsTheLongWayRound) {
  // A maze of staggered walls between the guard and the place it heard something.
  GuardWorld g;
  for (int i = 0; i < 6; ++i) {
    const float z = -8.0f + 3.0f * static_cast<float>(i);
    // From the floor's edge to 8 short of the other side, on alternate sides.
    const float x = i % 2 == 0 ? -11.0f : 11.0f;
    // With a width of 38, the walls around x = -11 span -30 to 8 and those around 11 span -8 to
    // 30. The six walls at z = -8, -5, -2, 1, 4 and 7 so leave their openings on alternate sides.
    test::addBox(g.world(), "Maze", {x, 1, z}, {38, 2, 0.5f});
  }
  Navigation& navigation = g.world().service<Navigation>();
  // Baked after the walls are in and before the guard is spawned, so the mesh it walks on already
  // has the detour.
  navigation.bake();
  const std::vector<Vector3> way = navigation.calculatePath({0, 0, -11}, {0, 0, 10});
  float length = 0.0f;
  for (std::size_t i = 1; i < way.size(); ++i) length += glm::distance(way[i - 1], way[i]);
  // Sideways alone the way takes 8 to the first opening, five crossings of 16 and 8 back to the
  // middle, 96 in all, against 21 in a straight line.
  ASSERT_GT(length, 90.0f) << "the maze is a long way round";
  NPC_Enemy& guard = g.spawn({0, 1, -11}, 0.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
  g.run(1);
  guard.SetAlertPos({0, 0, 10});
  EXPECT_GT(g.runUntil(2000, [&] { return flatDistance(guard.transform().position(), {0, 0, 10}) < 1.5f; }), 0);
}

TEST(NPC_Enemy, AfterAnAttackTheGuardInspectsTheLatestTarget) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::SHOTGUN, State::IDLE_ROAMER});
  g.run(1);
  guard.SetState(State::ATTACK);
  guard.SetTargetPos({0, 0, 15});
  // The later report replaces the earlier one, whether it was seen or heard; neither ends the
  // attack.
  guard.SetAlertPos({12, 0, 9});
  EXPECT_EQ(guard.state(), State::ATTACK);
  // 0.75 s are 37.5 frames of 0.02 s, so the attack ends in the 38th.
  EXPECT_EQ(g.runUntil(100, [&] { return guard.state() == State::INSPECT; }), 38) << "0.75 s of attack";
  g.run(1);
  EXPECT_LT(flatDistance(guard.navMeshAgent->destination(), {12, 0, 9}), 0.1f);
  // An inspecting guard hurries: 16 here against the 7 of a roaming one.
  EXPECT_FLOAT_EQ(guard.navMeshAgent->speed, 16.0f);
  EXPECT_GE(g.runUntil(100, [&] { return guard.HasReachedMyDestination(); }), 0);
}

TEST(NPC_Enemy, AStandingGuardGoesBackToItsPostAfterAnInspection) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::KNIFE, State::IDLE_STATIC});
  g.run(1);
  guard.SetTargetPos({5, 0, 15});
  // The wait of 2 s alone takes 100 frames, so a count above 100 shows that the walk was made as
  // well.
  ASSERT_GT(g.runUntil(300, [&] { return guard.state() == State::IDLE_STATIC; }), 100) << "walk there, wait 2 s";
  EXPECT_LT(flatDistance(guard.transform().position(), {5, 0, 15}), 1.5f);
  // The post is the place where the guard was spawned. It is returned to more closely, within 0.2,
  // than an inspected spot, within 1.5.
  EXPECT_GT(g.runUntil(300, [&] { return flatDistance(guard.transform().position(), {5, 0, 5}) < 0.2f; }), 0);
}

// ---- Inspection and the decision to attack ---------------------------------------------------

TEST(NPC_Enemy, TheSightTimeIsNeverResetSoALaterSightingAttacksAtOnce) {
  GuardWorld g;
  NPC_Enemy& guard = inspectingInPlace(g, {5, 1, 5}, {Weapon::RIFLE, State::IDLE_STATIC});
  // Without a projectile the rifle can't kill the player, who therefore stays in sight for the
  // whole test.
  guard.proyectileTemplate = nullptr;
  g.placePlayerBefore(guard, 5.0f);
  const int firstAttack = g.runUntil(30, [&] { return guard.state() == State::ATTACK; });
  // 0.2 s are 10 frames. Summed frame times may land just above or just below the limit, so the
  // attack comes in frame 10 or 11.
  EXPECT_GE(firstAttack, 10) << "more than 0.2 s of sight first";
  EXPECT_LE(firstAttack, 11);
  // From now on every inspect frame that sees the player attacks: no two inspect frames in a row.
  int inspectRun = 0;
  int longestInspectRun = 0;
  // Starts at 1 for the attack already found above; the loop then counts only changes into ATTACK.
  int attacks = 1;
  State last = guard.state();
  for (int i = 0; i < 40; ++i) {
    g.run(1);
    inspectRun = guard.state() == State::INSPECT ? inspectRun + 1 : 0;
    longestInspectRun = std::max(longestInspectRun, inspectRun);
    if (guard.state() == State::ATTACK && last != State::ATTACK) ++attacks;
    last = guard.state();
  }
  EXPECT_LE(longestInspectRun, 1);
  // A rifle attack of 0.05 s takes 3 frames and one inspect frame follows, so a round is about 4
  // frames and 40 frames hold about 10 attacks. If the sight time started over, each round would
  // need 10 more frames.
  EXPECT_GE(attacks, 8);
  // The collected sight time is still above the limit after many attacks.
  EXPECT_GT(GuardWorld::stateOf(guard, "timer").get<float>(), 0.2f);
}

TEST(NPC_Enemy, AnInspectionEndingInTheFrameOfTheAttackStillStrikes) {
  // The guard first sees the player long enough, then loses it; in the frame its wait ends, the
  // player steps back in front of it.
  auto prepare = [](GuardWorld& g) -> NPC_Enemy& {
    // Brings a guard to a repeatable point: it has collected enough sight time, has attacked once,
    // has lost the player and is inspecting again. From here a single frame of sight is enough for
    // an attack.
    NPC_Enemy& guard = inspectingInPlace(g, {5, 1, 5}, {Weapon::RIFLE, State::IDLE_STATIC});
    guard.proyectileTemplate = nullptr;
    guard.gunClip = "gunshot";
    g.placePlayerBefore(guard, 5.0f);
    g.runUntil(30, [&] { return guard.state() == State::ATTACK; });
    // Far from the guard, so it can't attack again and its wait runs out undisturbed.
    g.placePlayer({-26, 1, -26});
    g.runUntil(10, [&] { return guard.state() == State::INSPECT; });
    return guard;
  };
  GuardWorld quiet;
  NPC_Enemy& alone = prepare(quiet);
  // A rehearsal that counts the frames until the guard gives up. The second world has the same
  // seed and takes the same steps, so its wait ends in the same frame.
  const int waitEnds = quiet.runUntil(200, [&] { return alone.state() == State::IDLE_STATIC; });
  ASSERT_GT(waitEnds, 90) << "2 s after arriving";
  const int shotsBefore = playsOf(quiet.world(), "gunshot");

  GuardWorld g;
  NPC_Enemy& guard = prepare(g);
  // Stops one frame before the wait ends, so the player can be put back for exactly the frame in
  // which both the sighting and the end of the wait fall.
  g.run(waitEnds - 1);
  ASSERT_EQ(guard.state(), State::INSPECT);
  g.placePlayerBefore(guard, 5.0f);
  g.run(1);
  // The attack is entered and left again within the frame, so the state alone doesn't show it. The
  // scheduled AttackAction below does: going back to idle doesn't cancel it.
  EXPECT_EQ(guard.state(), State::IDLE_STATIC) << "INSPECT, ATTACK and back to idle in one frame";
  EXPECT_FALSE(guard.npcAnimator->getBool("Attack"));
  EXPECT_TRUE(guard.isInvoking("AttackAction"));
  // The rifle's action time of 0.025 s is over after 2 frames, so 3 are enough for the shot.
  g.run(3);
  EXPECT_EQ(playsOf(g.world(), "gunshot"), shotsBefore + 1) << "the scheduled shot still fires";
}

// A rifleman attacks again every few frames; the alert sounds once until it has calmed down.
TEST(NPC_Enemy, TheAlertSoundsOncePerEngagement) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({0, 1, 0}, 0.0f, {Weapon::RIFLE, State::IDLE_STATIC});
  // Only the alert matters here, so the rifle is left without anything to shoot.
  guard.proyectileTemplate = nullptr;
  guard.alertClip = "alert";
  g.run(1);
  guard.SetState(State::ATTACK);
  EXPECT_EQ(playsOf(g.world(), "alert"), 1);
  const ClipPlay& alert = g.world().service<Audio>().recentPlays().back();
  EXPECT_FLOAT_EQ(alert.position.x, guard.transform().position().x) << "at the guard";
  g.run(5);
  // Going to INSPECT and back is part of one engagement; only the idle state further down makes
  // the next attack sound the alert again.
  guard.SetState(State::INSPECT);
  guard.SetState(State::ATTACK);
  EXPECT_EQ(playsOf(g.world(), "alert"), 1) << "still the same engagement";
  guard.SetState(State::IDLE_STATIC);
  guard.SetState(State::ATTACK);
  EXPECT_EQ(playsOf(g.world(), "alert"), 2) << "back at its post, then a new attack";
}

TEST(NPC_Enemy, AKnifeGuardAttacksOnlyWhatIsWithinOneAhead) {
  struct Case {
    float centreAhead;  // the player's capsule has a radius of 0.5
    bool attacks;
  };
  // The range of 1 is measured to the capsule's surface, 0.5 nearer than its centre: 1.2 and 1.45
  // leave 0.7 and 0.95, which are within reach, while 1.6 leaves 1.1.
  for (const Case& c : {Case{1.2f, true}, Case{1.45f, true}, Case{1.6f, false}, Case{3.0f, false}}) {
    SCOPED_TRACE(c.centreAhead);
    GuardWorld g;
    NPC_Enemy& guard = inspectingInPlace(g, {5, 1, 5}, {Weapon::KNIFE, State::IDLE_STATIC});
    g.placePlayerBefore(guard, c.centreAhead);
    // 0.8 s cover the 0.2 s of sight and the knife's 0.2 s to the strike, so a player still unhurt
    // was not attacked.
    g.run(40);
    EXPECT_EQ(playerStruck(g), c.attacks);
  }
}

// The strike is wider than the decision to attack: the weapon range of 1 limits when a knife guard
// attacks, but not how far the strike itself reaches along the forward line.
TEST(NPC_Enemy, AKnifeStrikeReachesTwoOffTheForwardLineAtAnyDistance) {
  struct Case {
    const char* name;
    float ahead, aside;
    bool struck;
  };
  for (const Case& c : {
           Case{"close in front", 1.0f, 0.0f, true},
           Case{"far down the line", 40.0f, 0.0f, true},
           Case{"capsule 1.9 off the line", 8.0f, 2.4f, true},
           Case{"capsule 1.9 off on the left", 8.0f, -2.4f, true},
           Case{"capsule 2.2 off the line", 8.0f, 2.7f, false},
           Case{"behind, out of the sphere", -4.0f, 0.0f, false},
       }) {
    SCOPED_TRACE(c.name);
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({0, 1, -10}, 0.0f, {Weapon::KNIFE, State::IDLE_STATIC});
    g.run(1);
    const Transform& pivot = *guard.weaponPivot.get();
    // Measured from the weapon pivot, where the strike starts, and not from the guard's centre.
    // With the capsule's radius of 0.5, an offset of 2.4 leaves 1.9, inside the reach of 2, and
    // 2.7 leaves 2.2, outside it.
    g.placePlayer(pivot.position() + pivot.forward() * c.ahead + pivot.right() * c.aside);
    // Calls the strike by name without sight or an ATTACK state, so that nothing but its reach
    // decides the result.
    guard.invoke("AttackAction", 0.0f);
    g.run(1);
    EXPECT_EQ(playerStruck(g), c.struck);
    EXPECT_EQ(g.world().service<Audio>().recentPlays().size(), 0u) << "a knife makes no sound";
  }
}

TEST(NPC_Enemy, AGuardWhoseRaysMissThePlayersLayerNeverAttacks) {
  struct Case {
    LayerMask mask;
    bool attacks;
  };
  // The two masks differ only in bit 8, so the change in the result comes from that layer alone.
  for (const Case& c : {Case{layers::bit(0) | layers::bit(8), true}, Case{layers::bit(0), false}}) {
    SCOPED_TRACE(c.mask.bits);
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {Weapon::RIFLE, State::IDLE_STATIC});
    guard.hitTestLayer = c.mask;
    guard.proyectileTemplate = nullptr;
    g.run(1);
    guard.SetTargetPos(guard.transform().position());
    g.placePlayerBefore(guard, 5.0f);
    bool attacked = false;
    for (int i = 0; i < 90; ++i) {
      g.run(1);
      // Collected over the frames, because a rifle attack lasts only 3 of them and the last frame
      // may well show INSPECT again.
      attacked = attacked || guard.state() == State::ATTACK;
    }
    EXPECT_EQ(attacked, c.attacks);
  }
}

// ---- Attacks ---------------------------------------------------------------------------------

TEST(NPC_Enemy, EachWeaponStrikesOrShootsOnceAfterItsActionTime) {
  struct Case {
    Weapon weapon;
    // 0.2 s are 10 frames, 0.025 s are 1.25 and become 2, and 0.35 s are 17.5 and become 18.
    int strikeFrame;  // weaponActionTime in frames of 0.02 s, rounded up
    int shots;
    const char* clip;
    float widestSpread;
  };
  for (const Case& c : {Case{Weapon::KNIFE, 10, 0, "", 0.0f}, Case{Weapon::RIFLE, 2, 1, "gunshot", 7.5f},
                        Case{Weapon::SHOTGUN, 18, 5, "shotgun", 15.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({0, 1, 0}, 0.0f, {c.weapon, State::IDLE_STATIC});
    g.run(1);
    guard.SetState(State::ATTACK);
    EXPECT_TRUE(guard.npcAnimator->getBool("Attack"));
    EXPECT_TRUE(guard.navMeshAgent->isStopped);
    // Stops one frame early to show that nothing has been shot yet; the next frame must then bring
    // all the shots at once.
    g.run(c.strikeFrame - 1);
    EXPECT_EQ(shotsInFlight(g.world()), 0);
    g.run(1);
    EXPECT_EQ(shotsInFlight(g.world()), c.shots);
    // Each projectile plays its own sound, five for a shotgun blast. The knife case expects an
    // empty list.
    EXPECT_EQ(g.world().service<Audio>().recentPlays().size(), static_cast<std::size_t>(c.shots));
    if (c.shots > 0) {
      EXPECT_EQ(playsOf(g.world(), c.clip), c.shots);
    }
    for (const GameObject* o : g.world().objects()) {
      if (!o->getComponent<Proyectile_Simple>()) continue;
      const float yaw = o->transform().eulerAngles().y;
      // Brings angles from 0 to 360 into -180 to 180, so 350 becomes -10. The guard faces yaw 0,
      // so a projectile's yaw is its spread.
      const float spread = yaw > 180.0f ? yaw - 360.0f : yaw;
      EXPECT_LE(std::fabs(spread), c.widestSpread + 1e-3f);
      if (c.weapon == Weapon::SHOTGUN) {
        EXPECT_NEAR(spread, std::round(spread), 1e-3f) << "whole degrees";
        // Together with the whole degrees this makes 14 the largest spread to this side, while the
        // other side may reach -15.
        EXPECT_LT(spread, 14.5f);
      }
    }
  }
}

TEST(NPC_Enemy, EveryWeaponKillsThePlayerItFindsAhead) {
  struct Case {
    Weapon weapon;
    float ahead;
  };
  for (const Case& c : {Case{Weapon::KNIFE, 1.2f}, Case{Weapon::RIFLE, 8.0f}, Case{Weapon::SHOTGUN, 8.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    GuardWorld g;
    NPC_Enemy& guard = inspectingInPlace(g, {5, 1, 5}, {c.weapon, State::IDLE_STATIC});
    g.placePlayerBefore(guard, c.ahead);
    // Stopped at the death: the manager's revive offer a second later is not part of this.
    EXPECT_GT(g.runUntil(60, [&] { return playerStruck(g); }), 10) << "after 0.2 s of sight";
  }
}

TEST(NPC_Enemy, EndAttackByNameSendsTheGuardToInspect) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({0, 1, 0}, 0.0f, {Weapon::SHOTGUN, State::IDLE_STATIC});
  g.run(1);
  guard.SetState(State::ATTACK);
  // Ends the attack in the next frame, long before the shotgun's 0.75 s are over, so the change to
  // INSPECT can only come from this call.
  guard.invoke("EndAttack", 0.0f);
  g.run(1);
  EXPECT_EQ(guard.state(), State::INSPECT);
  EXPECT_FALSE(guard.npcAnimator->getBool("Attack"));
}

// ---- Roaming ---------------------------------------------------------------------------------

TEST(NPC_Enemy, ARoamerWithNothingAheadHeadsForTheWorldOrigin) {
  // The first turn depends on the seed, but the destination must be the origin whichever way the
  // guard faces.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    GuardWorld g(seed);
    // Removed so that no wall is ahead in any direction the guard may turn to.
    g.world().find("Walls")->setActive(false);
    NPC_Enemy& guard = g.spawn({15, 1, 12}, 0.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
    g.run(1);
    EXPECT_LT(flatDistance(guard.navMeshAgent->destination(), {0, 0, 0}), 0.3f);
    EXPECT_FLOAT_EQ(guard.navMeshAgent->speed, 7.0f);
  }
}

TEST(NPC_Enemy, ARoamerFacingAWallCloserThanThreeBouncesOffIt) {
  // A corridor 2 wide along z: a turn that faces a side wall closer than 3 sends the guard to the
  // opposite wall, further the way it faced along the corridor; a turn along it, down the corridor.
  constexpr float corridorX = -10.0f;
  // The turn is drawn from the seed, so several seeds are played to get turns towards a side wall
  // as well as along the corridor.
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    GuardWorld g(seed);
    test::addBox(g.world(), "Left", {corridorX - 1.5f, 1, 0}, {1, 2, 30});
    test::addBox(g.world(), "Right", {corridorX + 1.5f, 1, 0}, {1, 2, 30});
    test::addBox(g.world(), "EndNorth", {corridorX, 1, 15.5f}, {4, 2, 1});
    test::addBox(g.world(), "EndSouth", {corridorX, 1, -15.5f}, {4, 2, 1});
    // The new walls must be in the navigation mesh before the guard picks its first destination.
    g.world().service<Navigation>().bake();
    NPC_Enemy& guard = g.spawn({corridorX, 1, 0}, 90.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
    // Otherwise the agent would turn the guard towards its destination, and the facing read below
    // would no longer be the one the choice was made with.
    guard.navMeshAgent->updateRotation = false;
    g.run(1);
    const Vector3 facing = guard.transform().forward();
    const Vector3 offset = guard.navMeshAgent->destination() - guard.transform().position();
    // The side walls are 1 away from the middle, so the wall ahead is at 1 / |facing.x|, which is
    // less than 3 when |facing.x| is above 1/3. Turns within 0.01 of that limit are left out
    // because rounding could decide them either way.
    if (std::fabs(facing.x) > 1.0f / 3.0f + 0.01f) {
      EXPECT_LT(offset.x * facing.x, 0.0f) << "on the far side";
      // When the guard faces the wall almost squarely, the way along the corridor is close to zero
      // and its sign means little.
      if (std::fabs(facing.z) > 0.1f) {
        EXPECT_GT(offset.z * facing.z, 0.0f);
        // Starting at the guard with its x reversed, the ray crosses 1 to the opposite wall and
        // moves facing.z / |facing.x| along z. At 45 degrees to the wall that is 1.
        EXPECT_NEAR(offset.z, facing.z / std::fabs(facing.x), 0.6f) << "where the bounced ray meets the wall";
      }
    } else if (std::fabs(facing.x) < 1.0f / 3.0f - 0.01f) {
      EXPECT_GT(std::fabs(offset.z), 3.0f) << "down the corridor";
      EXPECT_GT(offset.z * facing.z, 0.0f);
    }
  }
}

TEST(NPC_Enemy, ARoamerAlternatesWalksOfTwoToFourSecondsWithWaitsOfTwoAndAHalfToSixAndAHalf) {
  GuardWorld g(7);
  NPC_Enemy& guard = g.spawn({0, 1, 0}, 0.0f, {Weapon::KNIFE, State::IDLE_ROAMER});
  g.run(1);
  // The frame already run counts as the first of a walk, since a roamer starts out moving.
  std::vector<std::pair<bool, int>> phases{{true, 1}};
  for (int i = 0; i < 1500; ++i) {
    g.run(1);
    const bool moving = GuardWorld::stateOf(guard, "idleMoving").get<bool>();
    // Adds the frame to the current phase, or opens a new one when the guard changes between
    // walking and waiting.
    if (moving == phases.back().first) {
      ++phases.back().second;
    } else {
      phases.push_back({moving, 1});
    }
  }
  // 1500 frames are 30 s. Even the longest two walks and two waits take only 21 s, so a fifth
  // phase has always begun.
  ASSERT_GE(phases.size(), 5u);
  // The last phase may be cut short by the end of the run.
  for (std::size_t i = 0; i + 1 < phases.size(); ++i) {
    const float seconds = phases[i].second * test::guardFrame;
    SCOPED_TRACE(i);
    if (phases[i].first) {
      EXPECT_GE(seconds, 2.0f - 1e-3f);
      // A phase can end only on a frame, so it may run over by up to one frame of 0.02 s; the rest
      // is for rounding.
      EXPECT_LE(seconds, 4.0f + 0.021f);
    } else {
      EXPECT_GE(seconds, 2.5f - 1e-3f);
      EXPECT_LE(seconds, 6.5f + 0.021f);
    }
  }
}

// ---- Death -----------------------------------------------------------------------------------

TEST(NPC_Enemy, DamageTwiceInAFrameCountsOnceAndLeavesACorpse) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({4, 1, 6}, 0.0f, {Weapon::KNIFE, State::IDLE_STATIC});
  // With a second guard the count goes from 2 to 1; a death counted twice would bring it to 0.
  g.spawn({-4, 1, 6}, 0.0f);
  g.run(1);
  ASSERT_EQ(manager().enemies(), 2);
  // Mid-attack: the scheduled strike dies with the guard.
  guard.SetState(State::ATTACK);
  // Within the knife's reach, so a strike that outlived the guard would hit the player and be
  // noticed.
  g.placePlayerBefore(guard, 1.0f);
  // These references turn empty when their object is destroyed. The plain reference to the guard
  // must not be used once the next frame has run.
  const Ref<GameObject> body = refTo(&guard.gameObject());
  const Ref<Animator> model = guard.npcAnimator;
  guard.Damage();
  // The object still exists until the end of the frame, so a second hit can arrive; it must change
  // neither the score nor the count.
  guard.Damage();
  EXPECT_EQ(manager().currentScore, 100);
  EXPECT_EQ(g.world().prefs().getInt("Score"), 100);
  EXPECT_EQ(manager().enemies(), 1);
  EXPECT_FALSE(guard.deadEnemy);
  EXPECT_EQ(guard.state(), State::ATTACK) << "the state is left as it was";
  g.run(1);
  EXPECT_FALSE(body) << "removed at the end of the frame";
  ASSERT_TRUE(model) << "the model stays as the corpse";
  const Transform& corpse = model->transform();
  EXPECT_EQ(corpse.parent(), nullptr);
  EXPECT_NEAR(corpse.position().x, 4.0f, 0.05f);
  EXPECT_NEAR(corpse.position().z, 6.0f, 0.05f);
  EXPECT_FLOAT_EQ(corpse.position().y, 0.2f);
  EXPECT_TRUE(model->getBool("Dead"));
  // The strike was due 10 frames after the attack began, so 20 frames would have shown it.
  g.run(20);
  EXPECT_FALSE(playerStruck(g));
  EXPECT_EQ(manager().currentScore, 100);
}

TEST(NPC_Enemy, AKillAfterTheReviveVideoScoresNothingButStillCounts) {
  GuardWorld g;
  NPC_Enemy& guard = g.spawn({4, 1, 6}, 0.0f);
  g.run(1);
  // Set before the kill: the flag holds back the points, while the count of living guards still
  // goes down.
  manager().activePubFinish = true;
  guard.Damage();
  EXPECT_EQ(manager().currentScore, 0);
  EXPECT_EQ(manager().enemies(), 0);
}

// ---- Guards placed by the level data ---------------------------------------------------------

TEST(NPC_Enemy, GuardsPlacedInASceneFileFindTheirPartsAndGoAboutTheirWork) {
  test::TestWorld w;
  w->loadSceneFileNow(test::fixture("scenes/guards_placed.json"));
  auto guard = [&](const char* path) -> NPC_Enemy& { return *w->find(path)->getComponent<NPC_Enemy>(); };
  NPC_Enemy& sentry = guard("Enemies/Sentry");
  NPC_Enemy& rover = guard("Enemies/Rover");
  NPC_Enemy& walker = guard("Enemies/Walker");
  // One frame starts all three guards; until then they would neither be counted nor have a state.
  w.run(1, test::guardFrame);
  EXPECT_EQ(manager().enemies(), 3);
  struct Expect {
    NPC_Enemy& guard;
    State state;
    Weapon weapon;
  };
  for (const Expect& e : {Expect{sentry, State::IDLE_STATIC, Weapon::KNIFE}, Expect{rover, State::IDLE_ROAMER, Weapon::RIFLE},
                          Expect{walker, State::IDLE_PATROL, Weapon::SHOTGUN}}) {
    SCOPED_TRACE(e.guard.gameObject().name());
    EXPECT_EQ(e.guard.state(), e.state);
    EXPECT_EQ(e.guard.weaponType, e.weapon);
    EXPECT_TRUE(e.guard.gameObject().compareTag("Enemy"));
    // The parts must be the guard's own children, looked up below its own path, so three guards in
    // one scene can't end up with each other's model or pivot.
    EXPECT_EQ(&e.guard.npcAnimator->gameObject(), w->find(e.guard.gameObject().path() + "/Model"));
    EXPECT_EQ(&e.guard.weaponPivot->gameObject(), w->find(e.guard.gameObject().path() + "/WeaponPivot"));
    EXPECT_EQ(&e.guard.navMeshAgent->gameObject(), &e.guard.gameObject());
    EXPECT_TRUE(e.guard.proyectileTemplate);
  }
  const NPC_PatrolNode* first = w->find("Level/Route/Route_0")->getComponent<NPC_PatrolNode>();
  EXPECT_EQ(walker.patrolTarget(), first);
  int frames = 0;
  while (walker.patrolTarget() == first && frames++ < 150) w.run(1, test::guardFrame);
  // The loop above gives up after 150 frames, or 3 s. A walker that never reached its first node
  // would still have it as target and fail here.
  EXPECT_EQ(walker.patrolTarget(), first->nextNode.get()) << "reached the first node and walks on";
  // A guard that lacks a part logs a warning, so a log without the class name shows that each one
  // found what it needs.
  for (const std::string& line : w->log().lines()) EXPECT_THAT(line, ::testing::Not(::testing::HasSubstr("NPC_Enemy")));
}

TEST(NPC_Enemy, TheSameSeedPlaysTheSameGuardsBitForBit) {
  auto play = [](std::uint32_t seed) {
    test::TestWorld w(seed);
    w->loadSceneFileNow(test::fixture("scenes/guards_placed.json"));
    w.run(1, test::guardFrame);
    // Sends the standing guard walking too, so that its pose also depends on path finding and
    // timing.
    w->find("Enemies/Sentry")->getComponent<NPC_Enemy>()->SetTargetPos({5, 0, -8});
    w.run(400, test::guardFrame);
    std::vector<float> poses;
    for (const char* path : {"Enemies/Sentry", "Enemies/Rover", "Enemies/Walker"}) {
      const Transform& t = w->find(path)->transform();
      // Guards walk on level ground and turn about the vertical axis, so x, z and the w and y of
      // the rotation describe the pose.
      for (float v : {t.position().x, t.position().z, t.rotation().w, t.rotation().y}) poses.push_back(v);
    }
    return poses;
  };
  // Compares the floats exactly, without a tolerance, so the smallest difference between two runs
  // fails.
  EXPECT_EQ(play(3), play(3));
  EXPECT_NE(play(3), play(4)) << "the roamer's turns come from the world's generator";
}

// ---- Parts the level data left out -----------------------------------------------------------

TEST(NPC_Enemy, AGuardWithoutItsPartsSaysSoOnceAndGoesOn) {
  struct Case {
    const char* name;
    Weapon weapon;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*strip)(NPC_Enemy&);
    const char* warning;
  };
  for (const Case& c : {
           Case{"no agent", Weapon::KNIFE, [](NPC_Enemy& e) { e.navMeshAgent = nullptr; }, "no navMeshAgent"},
           Case{"no animator", Weapon::RIFLE, [](NPC_Enemy& e) { e.npcAnimator = nullptr; }, "no npcAnimator"},
           Case{"no weapon pivot", Weapon::SHOTGUN, [](NPC_Enemy& e) { e.weaponPivot = nullptr; }, "no weaponPivot"},
           Case{"no projectile", Weapon::SHOTGUN, [](NPC_Enemy& e) { e.proyectileTemplate = nullptr; },
                "no proyectileTemplate"},
       }) {
    SCOPED_TRACE(c.name);
    GuardWorld g;
    NPC_Enemy& guard = g.spawn({5, 1, 5}, 0.0f, {c.weapon, State::IDLE_ROAMER});
    // Taken away before the first frame, so the part is already gone when the guard starts and in
    // all that follows.
    c.strip(guard);
    g.run(1);
    // Every state, an attack that strikes or shoots, then death.
    for (State s : {State::IDLE_STATIC, State::IDLE_PATROL, State::INSPECT, State::ATTACK, State::IDLE_ROAMER}) {
      guard.SetState(s);
      // 30 frames are 0.6 s, past the action time of every weapon, so the attack in this round
      // also gets to its strike or shots.
      g.run(30);
    }
    guard.SetState(State::ATTACK);
    // The longest attack, the shotgun's, ends after 38 frames, so the whole of it runs without the
    // part.
    g.run(40);
    guard.Damage();
    g.run(2);
    const auto& lines = g.world().log().lines();
    // Exactly one line: the warning must appear, but not again for each frame or state that misses
    // the part.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(c.warning) != std::string::npos; }),
              1);
    // The death must go through to the end, counting the guard out, even without the part.
    EXPECT_EQ(manager().enemies(), 0);
  }
}

TEST(NPC_Enemy, SceneFilesWithABadWeaponIdleStateOrPatrolLinkAreRefusedWithThePlace) {
  struct Case {
    const char* component;
    const char* field;
    // Raw JSON text that goes into the file as it stands, so the string values carry their own
    // quotes.
    const char* value;
    const char* fault;
  };
  for (const Case& c : {
           Case{"NPC_Enemy", "weaponType", "3", "found 3"},
           Case{"NPC_Enemy", "weaponType", "-1", "found -1"},
           Case{"NPC_Enemy", "idleState", "9", "found 9"},
           Case{"NPC_Enemy", "patrolNode", R"("Level/Nowhere")", "Level/Nowhere"},
           Case{"NPC_PatrolNode", "nextNode", R"("Level/Nowhere")", "Level/Nowhere"},
       }) {
    SCOPED_TRACE(c.field + std::string(" ") + c.value);
    test::TestWorld w;
    // The guard is the second object, which gives the objects[1] expected in the message. "Level"
    // exists, so a link to "Level/Nowhere" fails only at its last part.
    const auto file = test::writeFile(w.folder, "bad.json",
                                      R"({"objects": [{"name": "Level"}, {"name": "Guard", "components": [{"type": ")" +
                                          std::string(c.component) + R"(", "fields": {")" + c.field + R"(": )" +
                                          c.value + "}}]}]}");
    try {
      w->loadSceneFileNow(file);
      // Reached only when the bad file was accepted without an exception; it fails the test but
      // lets the other cases run.
      ADD_FAILURE() << "loaded";
    } catch (const SceneError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("bad.json"));
      EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("objects[1].components[0].fields.") + c.field));
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.fault));
    }
    // A refused file must leave nothing behind, not even the objects that come before the bad
    // field.
    EXPECT_TRUE(w->objects().empty());
  }
}

}  // namespace
}  // namespace furtif
