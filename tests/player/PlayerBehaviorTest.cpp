// The player in a real level: joystick axes, touches and keys fed as a person would, real Bullet
// for shots, sweeps and contacts, real preferences, a fixed frame time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ai/NPC_Enemy.h"
#include "common/GameCamera.h"
#include "engine/input/InputService.h"
#include "game/GameManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/GameSettings.h"
#include "platform/Rigidbody.h"
#include "platform/Transform.h"
#include "platform/VirtualInput.h"
#include "player/PlayerBehavior.h"
#include "player/Proyectile_Simple.h"
#include "tests/support/HttpServers.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Exact in binary, so cool-downs end on predictable frames.
constexpr float dt = 0.125f;

// Both entries open the same fixture. The player tests load index 1, so the level runs from the
// second place in the list, behind a menu entry.
std::vector<SceneEntry> buildList() {
  return {{"Menu", test::fixture("scenes/player.json")}, {"Niveau1", test::fixture("scenes/player.json")}};
}

// Each test gets its own world, while a test that loops over cases calls load again and so
// replaces the scene. The helpers therefore look objects up afresh at each call, and a reference
// taken before a load must not be used after it. Preferences belong to the world and carry over
// from one load to the next.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest() : w(7, buildList()) {}

  // Loads the level with these preferences and runs its start-up frame.
  void load(const std::string& armes = "", const std::string& lastArme = "") {
    // An empty argument writes nothing, so whatever the test or an earlier load stored stays in
    // place. Both preferences go in before the scene is loaded, because the player chooses its
    // weapon from them as it starts.
    if (!armes.empty()) w->prefs().setString("Armes", armes);
    if (!lastArme.empty()) w->prefs().setString("lastArme", lastArme);
    w->loadSceneNow(1);
    w.run(1, dt);
  }
  // The path must exist, since the result is dereferenced unchecked. Use enemy() for something
  // that may have been destroyed.
  GameObject& object(const char* path) { return *w->find(path); }
  PlayerBehavior& player() { return *object("Player").getComponent<PlayerBehavior>(); }
  Animator& model() { return *object("Player/Model").getComponent<Animator>(); }
  // Null means that the enemy is no longer in the scene, which is how the tests recognise a kill.
  NPC_Enemy* enemy(const char* name) {
    GameObject* found = w->find(std::string("NPCs/") + name);
    return found ? found->getComponent<NPC_Enemy>() : nullptr;
  }
  InputService& input() { return InputService::of(*w); }
  // Counts gunshot sounds, not projectiles: one shotgun blast makes five projectiles, and a knife
  // attack makes no gunshot.
  int shots() const {
    int count = 0;
    for (const ClipPlay& play : w.world->service<Audio>().recentPlays()) count += play.clip == "gunshot";
    return count;
  }
  // Shots are created inside the player's attack and not handed back, so they are found by their
  // component among the world's objects.
  std::vector<GameObject*> projectiles() const {
    std::vector<GameObject*> found;
    for (GameObject* o : w.world->objects()) {
      if (o->getComponent<Proyectile_Simple>()) found.push_back(o);
    }
    return found;
  }
  // Gives the world point the main camera shows at a screen position, which is where a finger
  // there should put the crosshair, apart from its height.
  Vector3 worldUnder(Vector2 screen) { return Camera::main(*w)->screenToWorldPoint({screen.x, screen.y, 0.0f}); }
  // Faces the player along world +x (where Enemy1 and Enemy2 stand) or another heading.
  void face(float yaw) { object("Player").transform().setEulerAngles({0.0f, yaw, 0.0f}); }
  void aimCrosshairAt(Vector3 p) { object("Crosshair").transform().setPosition(p); }

  test::TestWorld w;
};

// The left edge stays at -180 while the other values scale with the height. For 1080 they are y =
// 0.005 x 1080 = 5.4, width = 5/6 x 1080 = 900 and height = 2/3 x 1080 = 720.
TEST_F(PlayerTest, TheJoysticksCornerComesFromTheScreenHeight) {
  // The size is set before the load so that the player starts with it.
  input().setScreenSize(1920, 1080);
  load();
  const Rect corner = player().bottomLeft;
  EXPECT_FLOAT_EQ(corner.x, -180.0f);
  EXPECT_FLOAT_EQ(corner.y, 5.4f);
  EXPECT_FLOAT_EQ(corner.width, 900.0f);
  EXPECT_FLOAT_EQ(corner.height, 720.0f);
  EXPECT_TRUE(player().bottomLeft.contains({700.0f, 600.0f}));
  // The right edge is -180 + 900 = 720, and a point exactly on it counts as outside.
  EXPECT_FALSE(player().bottomLeft.contains({720.0f, 600.0f}));
}

// Each case puts its fingers down together, runs one frame and compares the crosshair and the
// player's heading with the finger expected to aim. A finger inside the corner is passed over
// wherever it stands in the order.
TEST_F(PlayerTest, TheAimingFingerIsTheFirstOneOutsideTheJoysticksCorner) {
  // At 1280 x 720 the corner is x -180..420, y 3.6..483.6.
  struct Case {
    const char* name;
    std::vector<Vector2> fingers;
    std::optional<Vector2> aim;  // none: no turn, no crosshair move
  } cases[] = {
      {"one finger outside", {{900, 500}}, Vector2{900, 500}},
      {"first on the joystick", {{100, 100}, {1000, 200}}, Vector2{1000, 200}},
      {"first outside, second on the joystick", {{800, 600}, {100, 100}}, Vector2{800, 600}},
      {"only the joystick's finger", {{100, 100}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloading restores the player's pose and the crosshair, so no case inherits the aim of the
    // one before.
    load("", "couteau");
    const Vector3 crosshairBefore = object("Crosshair").transform().position();
    // The index serves as the finger's id, so the order in the table is the order of touching.
    for (int id = 0; id < static_cast<int>(c.fingers.size()); ++id) input().fingerDown(id, c.fingers[id]);
    w.run(1, dt);
    const Vector3 here = object("Player").transform().position();
    const Vector3 crosshair = object("Crosshair").transform().position();
    if (c.aim) {
      const Vector3 target = worldUnder(*c.aim);
      EXPECT_NEAR(crosshair.x, target.x, 1e-4f);
      EXPECT_NEAR(crosshair.z, target.z, 1e-4f);
      // The crosshair takes its x and z from the finger but stays at the player's own height, so
      // aiming with a finger is level.
      EXPECT_FLOAT_EQ(crosshair.y, here.y);
      // A positive yaw turns +x towards -z, hence the minus sign. A target straight along +z has
      // an atan2 of 90 degrees and needs a yaw of -90.
      const float yaw = std::atan2(target.z - here.z, target.x - here.x) * -180.0f / 3.1415927f;
      const Vector3 facing = object("Player").transform().right();
      // The player faces along its local x axis, so the heading is read from right() and not from
      // forward(). Negating z gives it the same sign as the yaw above.
      EXPECT_NEAR(std::atan2(-facing.z, facing.x) * 180.0f / 3.1415927f, yaw, 1e-3f);
    } else {
      EXPECT_EQ(crosshair, crosshairBefore);
    }
    // Lifting the fingers and running a frame lets the next case begin with new touches and not
    // held ones.
    for (int id = 0; id < static_cast<int>(c.fingers.size()); ++id) input().fingerUp(id);
    w.run(1, dt);
  }
}

TEST_F(PlayerTest, VelocityFollowsTheAxesWithNoVerticalPart) {
  struct Case {
    float h, v;
    Vector3 velocity;
  } cases[] = {{1, 0, {0, 0, -10}}, {0, -0.5f, {-5, 0, 0}}, {1.05f, 1.05f, {10.5f, 0, -10.5f}}, {0, 0, {0, 0, 0}}};
  load();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
    w->service<VirtualInput>().setAxis("Horizontal", c.h);
    w->service<VirtualInput>().setAxis("Vertical", c.v);
    w.run(1, 0.01f);  // short frames: the player must not reach a wall
    const Vector3 velocity = player().myRigidBody->velocity();
    EXPECT_NEAR(velocity.x, c.velocity.x, 1e-4f);
    EXPECT_EQ(velocity.y, 0.0f);
    EXPECT_NEAR(velocity.z, c.velocity.z, 1e-4f);
    // The animator reads the speed of the previous frame's velocity.
    w.run(1, 0.01f);
    EXPECT_NEAR(model().getFloat("Speed"), glm::length(c.velocity), 1e-3f);
  }
}

// In the frame of the touch the finger only turns the player, so the first shot falls in frame 2.
// Three frames later 0.375 s have passed, short of 0.4, and the fourth makes 0.5, which gives
// frames 6 and 10.
TEST_F(PlayerTest, AFingerThatJustTouchedTurnsButFiresOnlyWhileHeldOncePerCooldown) {
  load("gun", "gun");  // attack time 0.4 s: a shot every 4 frames of 0.125 s
  std::vector<int> firingFrames;
  input().fingerDown(0, {900, 500});
  for (int frame = 1; frame <= 12; ++frame) {
    const int before = shots();
    w.run(1, dt);
    if (shots() > before) firingFrames.push_back(frame);
  }
  EXPECT_THAT(firingFrames, testing::ElementsAre(2, 6, 10));
}

TEST_F(PlayerTest, TouchesNeverAimNorFireWithTheOtherLayoutOrWithTheZoneOff) {
  for (const char* setup : {"JoystickNumber 0", "zoneHit off"}) {
    SCOPED_TRACE(setup);
    load("gun", "gun");
    // The switch is made after the load because loading creates a new player with its own fields.
    if (std::string(setup) == "zoneHit off") player().zoneHitFalse(); else player().JoystickNumber = 0;
    const Vector3 crosshairBefore = object("Crosshair").transform().position();
    input().fingerDown(0, {900, 500});
    // Eight frames are one second, in which the same finger and weapon would otherwise fire twice,
    // in frames 2 and 6.
    w.run(8, dt);
    EXPECT_EQ(shots(), 0);
    EXPECT_EQ(object("Crosshair").transform().position(), crosshairBefore);
    input().fingerUp(0);
  }
}

// A number selects a weapon only if that weapon's name occurs somewhere in the "Armes" text.
// Numbers outside the range, such as 7 and -1, are refused without an error.
TEST_F(PlayerTest, ShopNumbersNeedOwnershipByTheSubstringRule) {
  struct Case {
    const char* armes;
    int choix;
    PlayerWeaponType selected;
  } cases[] = {
      {"couteaushotgun", 1, PlayerWeaponType::PISTOL},  // "gun" is inside "shotgun"
      {"couteaushotgun", 2, PlayerWeaponType::NONE},
      {"couteaushotgun", 4, PlayerWeaponType::SHOTGUN},
      {"", 0, PlayerWeaponType::KNIFE},
      {"couteaugunak47", 7, PlayerWeaponType::NONE},
      {"couteaugunak47", -1, PlayerWeaponType::NONE},
      {"Gun", 1, PlayerWeaponType::NONE},  // case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.armes << " choix " << c.choix);
    // The stored name matches no weapon, so the player starts with none. Any selection then shows
    // as a change, and a refusal leaves this text in the preference.
    load(c.armes, "nothing stored");
    ASSERT_EQ(player().weapon(), PlayerWeaponType::NONE);
    player().SetWeapon(c.choix);
    EXPECT_EQ(player().weapon(), c.selected);
    const std::string stored = w->prefs().getString("lastArme");
    // An accepted number also stores the weapon's name as the last one used, while a refused one
    // must not touch it.
    EXPECT_EQ(stored, c.selected == PlayerWeaponType::NONE ? "nothing stored" : std::string(weaponName(c.selected)));
  }
}

TEST_F(PlayerTest, ChoosingTheCurrentWeaponByNumberChangesNothing) {
  load("gun", "gun");
  // The trigger is cleared and a marker stored after start-up, so a repeated selection that did
  // any of its work would show in one of them.
  model().resetTrigger("WeaponChange");
  w->prefs().setString("lastArme", "marker");
  player().SetWeapon(1);
  EXPECT_FALSE(model().getTrigger("WeaponChange"));
  EXPECT_EQ(w->prefs().getString("lastArme"), "marker");
}

// The keys ignore "Armes", which is never set until the end, and give other attack times than the
// numbers do: 0.4 s against 0.2 for the knife, 0.3 s against 0.4 for the pistol.
TEST_F(PlayerTest, WeaponKeysSelectWithoutOwnershipAndTheirOwnAttackTimes) {
  load("", "couteau");
  EXPECT_FLOAT_EQ(player().attackSeconds(), 0.2f);  // the shop's knife
  input().keyTapped(keys::Alpha2);
  w.run(1, dt);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::PISTOL);
  EXPECT_FLOAT_EQ(player().attackSeconds(), 0.3f);
  EXPECT_EQ(model().getInteger("WeaponType"), 3);
  EXPECT_EQ(w->prefs().getString("lastArme"), "gun");
  input().keyTapped(keys::Alpha1);
  w.run(1, dt);
  EXPECT_EQ(player().weapon(), PlayerWeaponType::KNIFE);
  EXPECT_FLOAT_EQ(player().attackSeconds(), 0.4f);
  EXPECT_EQ(w->prefs().getString("lastArme"), "couteau");

  // The same key again changes nothing but still brings the selector display back.
  w.run(4, dt);
  // The timer must have left zero first, or the check after the key press would prove nothing.
  ASSERT_GT(GameManager::myslf->timerForImage, 0.0f);
  input().keyTapped(keys::Alpha1);
  w.run(1, dt);
  // The key restarts the timer from zero, and the same frame may already have added its own dt.
  EXPECT_LE(GameManager::myslf->timerForImage, dt);

  // Unlike the keys, SetWeapon needs the pistol to be owned. The knife is in hand here, so this is
  // a real change and brings the shop's time with it.
  w->prefs().setString("Armes", "gun");
  player().SetWeapon(1);
  EXPECT_FLOAT_EQ(player().attackSeconds(), 0.4f);  // the shop's pistol
}

TEST_F(PlayerTest, TheShotgunFiresFiveWholeDegreePelletsWithOneShakeAndOneNoise) {
  load("shotgun", "shotgun");
  enemy("Enemy3")->idleState = NPC_EnemyState::IDLE_ROAMER;  // off the aim line, within 50
  aimCrosshairAt({10, 1.05f, 0});
  const Vector3 muzzle = object("Player/GunPivot").transform().position();
  const Vector3 aim = glm::normalize(Vector3{10, 1.05f, 0} - muzzle);
  // Attack is called directly, so the pellets and the enemy's reaction can be checked before any
  // frame moves them.
  player().Attack(true);
  const std::vector<GameObject*> pellets = projectiles();
  ASSERT_EQ(pellets.size(), 5u);
  for (GameObject* pellet : pellets) {
    const Vector3 f = pellet->transform().forward();
    // A projectile flies along its forward axis, so its heading is atan2(x, z). The difference
    // from the aim's heading is the pellet's spread in degrees.
    const float offset = (std::atan2(f.x, f.z) - std::atan2(aim.x, aim.z)) * 180.0f / 3.1415927f;
    EXPECT_NEAR(offset, std::round(offset), 1e-3f);
    EXPECT_GE(std::round(offset), -20.0f);
    // The spread runs from -20 to 19, not to 20, because the upper end is left out.
    EXPECT_LE(std::round(offset), 19.0f);
  }
  EXPECT_EQ(enemy("Enemy3")->state(), NPC_EnemyState::INSPECT);
  // The enemy goes to where the shooter stood, not to where the pellets are heading.
  EXPECT_EQ(enemy("Enemy3")->target(), object("Player").transform().position());
  EXPECT_TRUE(model().getBool("Attack"));
  const GameCamera& camera = *object("CameraRig").getComponent<GameCamera>();
  // Two frames make 0.25 s, so the 0.3 s shake is still running. The third reaches 0.375 and ends
  // it, and the fourth reaches 0.5, past the attack time.
  w.run(2, dt);
  EXPECT_TRUE(camera.shaking());
  EXPECT_TRUE(model().getBool("Attack"));
  w.run(1, dt);
  EXPECT_FALSE(camera.shaking()) << "one shake of 0.3 s";
  w.run(1, dt);
  EXPECT_FALSE(model().getBool("Attack"));  // attack time 0.4 s
}

TEST_F(PlayerTest, TheSilencedPistolAimsExactlyAndItsNoiseIsALine) {
  load("silencieux", "silencieux");
  for (const char* name : {"Enemy1", "Enemy3"}) enemy(name)->idleState = NPC_EnemyState::IDLE_ROAMER;
  // The target is above the muzzle and to one side, so the shot has to be right in height as well
  // as in heading.
  aimCrosshairAt({10, 3, 4});
  player().HitButtonA();
  const std::vector<GameObject*> shot = projectiles();
  ASSERT_EQ(shot.size(), 1u);
  const Vector3 muzzle = object("Player/GunPivot").transform().position();
  const Vector3 expected = glm::normalize(Vector3{10, 3, 4} - muzzle);
  const Vector3 forward = shot[0]->transform().forward();
  EXPECT_NEAR(glm::dot(forward, expected), 1.0f, 1e-6f);
  EXPECT_EQ(shots(), 1);  // still heard by the player
  EXPECT_EQ(enemy("Enemy1")->state(), NPC_EnemyState::INSPECT);  // on the pivot's up line
  // Enemy3 stands off that line and hears nothing, whereas the shotgun's round noise does reach
  // it.
  EXPECT_NE(enemy("Enemy3")->state(), NPC_EnemyState::INSPECT);
}

// Every shot records how far it was heard, for the display's noise ring; the knife makes no
// noise and the silenced pistol one of radius 0.
TEST_F(PlayerTest, EachShotRecordsItsNoiseRadius) {
  struct Case {
    const char* weapon;
    std::optional<int> radius;
  };
  // No value means that no noise is recorded at all. Zero means that one is recorded with no
  // reach, so the two must not be merged.
  const Case cases[] = {{"couteau", std::nullopt}, {"gun", 20},     {"mitraillette", 30}, {"ak47", 40},
                        {"shotgun", 50},           {"bazooka", 70}, {"silencieux", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    load("gunmitrailletteak47shotgunbazookasilencieux", c.weapon);
    // The count is read after the load, since each load brings a new player, and is compared as a
    // difference.
    const long long before = player().noisesMade();
    player().HitButtonA();
    ASSERT_EQ(player().noisesMade(), before + (c.radius ? 1 : 0));
    if (!c.radius) continue;
    EXPECT_EQ(player().lastNoise().radius, *c.radius);
    EXPECT_EQ(player().lastNoise().position, object("Player").transform().position());
  }
}

// The strike lands 0.2 s after the attack, and its ray is taken from the pivot at that moment. One
// frame is 0.125 s, too early, and the second reaches 0.25, so Enemy1 is still there after the
// first and gone after the second.
TEST_F(PlayerTest, TheKnifeStrikesFromThePivotsPoseAFifthOfASecondLater) {
  load("", "couteau");
  face(90.0f);  // facing -z at the attack: nobody there
  player().Attack(true);
  EXPECT_EQ(shots(), 0);
  EXPECT_TRUE(projectiles().empty());
  face(0.0f);  // turned towards Enemy1 before the strike lands
  w.run(1, dt);
  ASSERT_NE(enemy("Enemy1"), nullptr);
  w.run(1, dt);  // 0.25 s
  EXPECT_EQ(enemy("Enemy1"), nullptr);
  EXPECT_NE(enemy("Enemy2"), nullptr) << "the first enemy on the ray takes the strike";
  EXPECT_EQ(w->prefs().getInt("Score"), 100);
}

TEST_F(PlayerTest, AWallOnTheLineSavesTheEnemyBehindIt) {
  load("", "couteau");
  face(90.0f);  // +x turned towards -z: the wall, then Enemy4 behind it
  player().Attack(true);
  // Three frames are 0.375 s, well past the strike's 0.2 s delay, so the enemy was spared by the
  // wall and not by an early check.
  w.run(3, dt);
  EXPECT_NE(enemy("Enemy4"), nullptr);
  EXPECT_EQ(w->prefs().getInt("Score"), 0);
}

// The refused attack must leave no trace: no animation flag, no scheduled AttackOver and no
// cool-down, or the next real attack would be held up.
TEST_F(PlayerTest, AttackFalseDoesNothingAtAll) {
  load("gun", "gun");
  player().Attack(false);
  EXPECT_FALSE(model().getBool("Attack"));
  EXPECT_TRUE(projectiles().empty());
  EXPECT_FALSE(player().isInvoking("AttackOver"));
  EXPECT_TRUE(player().cooldown().IsFinished());
}

// The first name is a real weapon missing from "Armes", the second matches no weapon at all. Both
// leave the player unarmed without falling back to the knife, and the stored texts stay as they
// were.
TEST_F(PlayerTest, AnUnownedLastWeaponLeavesNoWeaponAndNoAttacks) {
  for (const char* lastArme : {"bazooka", "lance-flammes"}) {
    SCOPED_TRACE(lastArme);
    load("couteaugun", lastArme);
    EXPECT_EQ(player().weapon(), PlayerWeaponType::NONE);
    EXPECT_EQ(player().amreChoix, lastArme);
    player().HitButtonA();
    input().fingerDown(0, {900, 500});
    // Six frames would be enough for an owned pistol to fire twice, so the silence is not due to a
    // cool-down.
    w.run(6, dt);
    input().fingerUp(0);
    EXPECT_EQ(shots(), 0);
    EXPECT_TRUE(projectiles().empty());
    EXPECT_EQ(w->prefs().getString("lastArme"), lastArme);
    EXPECT_EQ(w->prefs().getString("Armes"), "couteaugun");
  }
}

TEST_F(PlayerTest, NoStoredWeaponMeansTheKnife) {
  for (const char* lastArme : {"", "   "}) {
    SCOPED_TRACE(testing::Message() << '"' << lastArme << '"');
    // The preference is written directly because load() skips an empty argument and would never
    // store it. A name made only of spaces counts as empty too.
    w->prefs().setString("lastArme", lastArme);
    load();
    EXPECT_EQ(player().weapon(), PlayerWeaponType::KNIFE);
  }
}

TEST_F(PlayerTest, ALevelWithoutCrosshairOrRespawnStillPlays) {
  // The level is the normal fixture with four top-level objects filtered out, so other changes to
  // the fixture reach this test as well.
  auto scene = nlohmann::json::parse(test::readText(test::fixture("scenes/player.json").string()));
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& o : scene["objects"]) {
    const auto name = o["name"].get<std::string>();
    if (name != "Crosshair" && name != "Respawn" && name != "OldCanvas" && name != "OldGestion") kept.push_back(o);
  }
  scene["objects"] = kept;
  // The reduced scene is loaded straight from its file, outside the build list, so load() is not
  // used and the start-up frame is run here.
  w->loadSceneFileNow(test::writeFile(w.folder, "bare.json", scene.dump()));
  w.run(1, dt);
  EXPECT_TRUE(w->log().contains("warning: player: no object tagged \"MouseCrosshair\" in the scene"));
  // Choosing a weapon, pressing a key and aiming with a finger are all tried with no crosshair in
  // the scene.
  player().SetWeapon(0);
  input().keyTapped(keys::Alpha2);
  input().fingerDown(0, {900, 500});
  w.run(4, dt);
  EXPECT_GE(shots(), 1);
  EXPECT_FALSE(projectiles().empty()) << "shots leave along the muzzle without a crosshair";

  // A revive without "Respawn": the new player stays where it was made.
  GameManager::myslf->playGame = refTo(w->findTemplate("Revive"));
  player().DamagePlayer();
  GameManager::myslf->PlayPub();
  w.run(2, dt);
  // A single tagged player after two frames shows that the dead one was removed even though there
  // was no place to move the new one to.
  EXPECT_EQ(w->findAllWithTag("Player").size(), 1u);
  EXPECT_TRUE(w->log().contains("warning: player: no object tagged \"Respawn\" in the scene"));
}

class ProjectileTest : public PlayerTest {
 protected:
  // Makes a projectile straight from its template, with no weapon, aim or cool-down involved. At
  // yaw 0 it flies along +z, at 90 along +x, at 180 along -z and at -90 along -x. The quaternion
  // takes radians, so the degrees are converted first.
  GameObject& fire(const char* templateName, Vector3 from, float yaw) {
    GameObject& shot = w->instantiate(*w->findTemplate(templateName), from,
                                      Quaternion(glm::radians(Vector3{0.0f, yaw, 0.0f})));
    return shot;
  }
};

TEST_F(ProjectileTest, FliesItsSpeedPerFrameWhateverTheFrameTime) {
  load();
  GameObject& shot = fire("Bullet", {0, 8, 0}, 90.0f);  // +z turned towards +x, high above all
  // The Ref turns false once the object is destroyed, so it is tested before the plain reference
  // is used.
  Ref<GameObject> alive = refTo(&shot);
  w.run(4, 0.01f);
  w.run(6, 0.2f);
  ASSERT_TRUE(alive);
  // Ten frames at 1.5 units each make 15, although four of them lasted 0.01 s and six 0.2 s. The
  // lifetime does count seconds: 1.24 s have passed here, and the next twelve frames bring it to
  // 3.64.
  EXPECT_NEAR(shot.transform().position().x, 15.0f, 1e-4f);
  w.run(12, 0.2f);  // past its 3 s
  EXPECT_FALSE(alive);
}

TEST_F(ProjectileTest, AShotAtEnemiesHurtsEveryOneItPassesAndStopsAtAWall) {
  load();
  fire("Bullet", {1.5f, 1.05f, 0}, 90.0f);
  // Eight frames carry the shot 12 units, through both enemies. Each kill scores 100, and two of
  // the four enemies remain.
  w.run(8, dt);
  EXPECT_EQ(enemy("Enemy1"), nullptr);
  EXPECT_EQ(enemy("Enemy2"), nullptr);
  EXPECT_EQ(w->prefs().getInt("Score"), 200);
  EXPECT_EQ(GameManager::myslf->enemies(), 2);

  Ref<GameObject> towardsWall = refTo(&fire("Bullet", {0, 1.05f, -3}, 180.0f));
  w.run(4, dt);
  EXPECT_FALSE(towardsWall) << "a \"Finish\" object removes it";
}

TEST_F(ProjectileTest, ShotsPassTheSideTheyWereNotMadeFor) {
  load();
  fire("EnemyBullet", {1.5f, 1.05f, 0}, 90.0f);
  // The player's own shot starts at z = 3 and flies towards -z, through the player and on to the
  // wall that ends it.
  Ref<GameObject> throughPlayer = refTo(&fire("Bullet", {0, 1.05f, 3}, 180.0f));
  w.run(8, dt);
  EXPECT_NE(enemy("Enemy1"), nullptr);
  EXPECT_NE(enemy("Enemy2"), nullptr);
  EXPECT_TRUE(player().enabled());
  EXPECT_FALSE(throughPlayer) << "flew through the player on to the wall";
}

TEST_F(ProjectileTest, DuringTheGracePeriodAShotAtThePlayerFliesOnHarmlessly) {
  load();
  GameManager::myslf->deadLife = true;
  // The flag is set on the game manager, and the player takes it over during a frame, so one has
  // to run before the shot is made.
  w.run(1, dt);
  EXPECT_TRUE(player().deadLife);
  Ref<GameObject> shot = refTo(&fire("EnemyBullet", {3, 1.05f, 0}, -90.0f));
  w.run(6, dt);
  // The shot must still exist beyond the player, since a hit would have removed it even if it did
  // no harm.
  ASSERT_TRUE(shot);
  EXPECT_LT(shot->transform().position().x, -2.0f);
  EXPECT_TRUE(player().enabled());
  EXPECT_EQ(GameManager::myslf->deadPub, 0);
  // 3 s in all: both flags clear in the frame that reaches it, the count resets in the next.
  w.run(16, dt);
  // 1 + 6 + 16 = 23 frames make 2.875 s, so protection still holds. The 24th reaches exactly 3.0,
  // which the binary-exact frame time guarantees.
  EXPECT_TRUE(player().deadLife);
  w.run(1, dt);
  EXPECT_FALSE(player().deadLife);
  EXPECT_FALSE(GameManager::myslf->deadLife);
  EXPECT_FLOAT_EQ(player().timer, 3.0f);
  w.run(1, dt);
  EXPECT_EQ(player().timer, 0.0f);
}

TEST_F(PlayerTest, TwoHitsInOneFrameRegisterOneDeath) {
  load();
  player().DamagePlayer();
  player().DamagePlayer();
  // The first hit disables the player, freezes its body and switches its collider off. The second
  // must find it dead already and not count another death.
  EXPECT_EQ(GameManager::myslf->deadPub, 1);
  EXPECT_FALSE(player().enabled());
  EXPECT_TRUE(player().myRigidBody->isKinematic);
  EXPECT_FALSE(object("Player").getComponent<Collider>()->enabled());
  EXPECT_TRUE(model().getBool("Dead"));
}

TEST_F(PlayerTest, TheNewPlayerTakesOverAtRespawnAndTheOldOnesGoAtTheEndOfTheFrame) {
  GameSettings settings;
  // The settings go in before the level is loaded, and the connectivity address points to a test
  // server path that answers with status 200, so the result does not depend on a real network.
  settings.connectivityUrl = test::sharedServer().url("/status/200");
  w->service<Settings>().setGame(settings);
  load("gun", "gun");
  Ref<GameObject> dead = refTo(&object("Player"));
  player().DamagePlayer();
  w.run(4, 0.25f);
  GameManager::myslf->PlayPub();
  w.run(2, dt);  // the new player is created, starts, and clears the old ones away
  EXPECT_FALSE(dead);
  EXPECT_EQ(w->findAllWithTag("Player").size(), 1u);
  // The old canvas and menu objects are looked up by path and must be gone, while the tags must
  // still find the ones that replace them.
  EXPECT_EQ(w->find("OldCanvas"), nullptr);
  EXPECT_EQ(w->find("OldGestion"), nullptr);
  EXPECT_NE(w->findWithTag("Canvas"), nullptr);
  EXPECT_NE(w->findWithTag("GestionMenu"), nullptr);
  GameObject& revived = *w->findWithTag("Player");
  EXPECT_EQ(revived.transform().position(), object("Respawn").transform().position());
  PlayerBehavior& fresh = *revived.getComponent<PlayerBehavior>();
  EXPECT_TRUE(fresh.zoneHit);
  // The new player must drive its own body, not one that belonged to the player it replaced.
  EXPECT_EQ(fresh.myRigidBody.get(), revived.getComponent<Rigidbody>());
  // The pistol is in hand again because "lastArme" and "Armes" still hold "gun".
  EXPECT_EQ(fresh.weapon(), PlayerWeaponType::PISTOL);
  fresh.DamagePlayer();  // protected for 3 s
  EXPECT_TRUE(fresh.enabled());
}

}  // namespace
}  // namespace furtif
