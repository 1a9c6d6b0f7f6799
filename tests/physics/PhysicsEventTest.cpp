/*
 * Checks when contacts and trigger entries are reported, by moving bodies through small scenes and
 * comparing text entries written by a recording component. Each object that carries a recorder
 * adds its own line, so one meeting between two recorded objects gives two entries. The entries
 * sit in one list shared by every world in the process, so each test has to start by clearing it.
 * Movement comes either from a body's velocity or from its transform, and the two are expected to
 * behave differently at walls and on jumps. The last tests look at bodies with child colliders,
 * gravity, and moves made around the first step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/physics/PhysicsTestScene.h"
#include "tests/support/TestWorld.h"

namespace furtif {

// Records contact and trigger entries as "self<-other".
class ContactRecorder : public Component {
 public:
  // One list serves all recorders, which keeps the order of entries across objects and lets them
  // be read after an object is gone. It also outlives each world, so entries stay until someone
  // clears them.
  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
  // Holds the normal of the latest contact this object was told about, and stays zero until there
  // is one.
  Vector3 lastNormal{0.0f};

 protected:
  void onCollisionEnter(const Collision& c) override {
    log().push_back("contact " + gameObject().name() + "<-" + c.gameObject->name());
    lastNormal = c.contact.normal;
  }
  void onTriggerEnter(Collider& other) override {
    log().push_back("trigger " + gameObject().name() + "<-" + other.gameObject().name());
  }
};
FURTIF_COMPONENT(ContactRecorder)

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class PhysicsEvents : public ::testing::Test {
 protected:
  // The list may hold entries from an earlier test. Tests that do not use this fixture make the
  // same call themselves.
  void SetUp() override { ContactRecorder::log().clear(); }

  // A player-like body: dynamic, rotation locked, no gravity, a capsule.
  GameObject& player(Vector3 at) {
    GameObject& p = test::addCapsule(*w, "player", at, 0.5f, 2.0f).gameObject();
    test::addBody(p, false);
    p.addComponent<ContactRecorder>();
    return p;
  }

  // Adds the recorder and hands back the object, so a collider can be created and recorded in one
  // expression.
  GameObject& recorded(Collider& collider) {
    collider.gameObject().addComponent<ContactRecorder>();
    return collider.gameObject();
  }

  // Frames at 60 per second, the rate projectiles are tuned for.
  void frames(int n) { w.run(n, 1.0f / 60.0f); }

  test::TestWorld w;
};

TEST_F(PhysicsEvents, PlayerEntersATriggerOncePerEntry) {
  GameObject& exit = recorded(test::addBox(*w, "exit", {4, 0, 0}, {2, 2, 2}));
  exit.getComponent<BoxCollider>()->isTrigger = true;
  GameObject& p = player({0, 0, 0});
  auto& body = *p.getComponent<Rigidbody>();

  // The exit spans x from 3 to 5 and the capsule has radius 0.5, so the entry comes at about x =
  // 2.5 and the run ends near x = 5, with the player still inside.
  body.setVelocity({5, 0, 0});
  frames(60);  // 5 units: inside the volume, and staying there
  EXPECT_THAT(ContactRecorder::log(), UnorderedElementsAre("trigger exit<-player", "trigger player<-exit"));
  EXPECT_GT(p.transform().position().x, 3.0f) << "a trigger does not block";

  ContactRecorder::log().clear();
  body.setVelocity({0, 0, 0});
  frames(30);
  EXPECT_THAT(ContactRecorder::log(), IsEmpty()) << "no entry while staying inside";

  // Half a second at 10 units per second carries the player 5 units along z, well out of a volume
  // that reaches only 1 from its middle; the way back is the same length and makes the second
  // entry.
  body.setVelocity({0, 0, 10});
  frames(30);
  body.setVelocity({0, 0, -10});
  frames(30);
  EXPECT_THAT(ContactRecorder::log(), UnorderedElementsAre("trigger exit<-player", "trigger player<-exit"))
      << "again after leaving";
}

TEST_F(PhysicsEvents, WallStopsAPlayerWhoseVelocityIsSetEveryFrame) {
  recorded(test::addBox(*w, "wall", {3, 0, 0}, {0.5f, 4, 10}));
  GameObject& p = player({0, 0, 0});
  auto& body = *p.getComponent<Rigidbody>();
  for (int i = 0; i < 90; ++i) {
    // Ninety frames at this speed would cover 15 units. Setting it anew on each frame undoes
    // whatever the last contact took away, so the wall has to hold against a constant push without
    // reporting new contacts.
    body.setVelocity({10, 0, 0});
    frames(1);
  }
  // The wall's near face is at 2.75 (half its thickness taken from 3), and the capsule's radius
  // keeps its centre 0.5 short of that, at 2.25.
  EXPECT_NEAR(p.transform().position().x, 3.0f - 0.25f - 0.5f, 0.05f);
  EXPECT_NEAR(p.transform().position().z, 0.0f, 1e-3f);
  EXPECT_THAT(ContactRecorder::log(), UnorderedElementsAre("contact wall<-player", "contact player<-wall"));
  EXPECT_LT(p.getComponent<ContactRecorder>()->lastNormal.x, -0.9f) << "normal points at the player";
}

// One kind of target for the projectiles. The kinematic flag is read only when hasBody is set;
// without a body the target is a plain static collider.
struct ProjectileTarget {
  const char* kind;
  bool hasBody;
  bool kinematic;
};

// A projectile moved by its transform 1.5 units per frame (90 units per second).
TEST_F(PhysicsEvents, FastProjectileNeverTunnelsAndReportsOneContactPerTarget) {
  const ProjectileTarget targets[] = {
      {"static wall", false, false}, {"kinematic enemy", true, true}, {"dynamic player", true, false}};
  for (const auto& target : targets) {
    SCOPED_TRACE(target.kind);
    ContactRecorder::log().clear();
    // A new world for each kind of target, so shots from the round before cannot add to the
    // counts.
    test::TestWorld local;
    World& world = *local;
    Collider& wall = test::addBox(world, "target", {0, 0, 20}, {6, 3, 0.5f});
    wall.gameObject().addComponent<ContactRecorder>();
    if (target.hasBody) test::addBody(wall.gameObject(), target.kinematic).mass = 1000.0f;
    // Offsets so that frames land before, across and after the wall in different ways.
    for (float start : {0.0f, 0.3f, 0.7f, 1.1f}) {
      // The target fills z from 19.75 to 20.25. The shot from 0 stands at 19.5 and then at 21,
      // jumping right over it, as does the one from 1.1 (19.1, then 20.6); those from 0.3 and 0.7
      // land inside at 19.8 and 20.2. In x the shots are at least 0.6 apart, so they do not touch
      // each other.
      GameObject& shot = test::addSphere(world, "shot", {start * 2.0f - 3.0f, 0, start}, 0.1f).gameObject();
      test::addBody(shot, true);
      shot.addComponent<ContactRecorder>();
    }
    // Thirty frames carry each shot 45 units, far past the target, so a second report on leaving
    // it would show up in the counts.
    for (int i = 0; i < 30; ++i) {
      for (GameObject* shot : world.objects()) {
        if (shot->name() == "shot") shot->transform().translate({0, 0, 1.5f}, Space::World);
      }
      local.run(1, 1.0f / 60.0f);
    }
    int wallSide = 0, shotSide = 0;
    for (const auto& entry : ContactRecorder::log()) {
      if (entry == "contact target<-shot") ++wallSide;
      if (entry == "contact shot<-target") ++shotSide;
    }
    // Four shots, one report each on either side. Fewer means a shot slipped through; more means a
    // contact was reported again.
    EXPECT_EQ(wallSide, 4);
    EXPECT_EQ(shotSide, 4);
  }
}

TEST_F(PhysicsEvents, StaticCollidersNeverReportEachOther) {
  recorded(test::addBox(*w, "a", {0, 0, 0}, {2, 2, 2}));
  // The two boxes overlap by 1 in x, yet neither has a body, so there is nothing to report.
  recorded(test::addBox(*w, "b", {1, 0, 0}, {2, 2, 2}));
  frames(10);
  EXPECT_THAT(ContactRecorder::log(), IsEmpty());
}

TEST_F(PhysicsEvents, ReEnabledColliderEntersAgain) {
  recorded(test::addBox(*w, "crate", {0, 0, 0}, {2, 2, 2}));
  // The capsule reaches back to x = 0.7 while the crate's face is at 1, so they overlap from the
  // start and the first frames log the contact once for each side.
  GameObject& p = player({1.2f, 0, 0});
  frames(3);
  EXPECT_EQ(ContactRecorder::log().size(), 2u);
  frames(10);
  EXPECT_EQ(ContactRecorder::log().size(), 2u);
  p.getComponent<CapsuleCollider>()->setEnabled(false);
  frames(3);
  p.getComponent<CapsuleCollider>()->setEnabled(true);
  // The crate may have pushed the dynamic player out of the overlap, so it is put back to make
  // sure that the capsule meets the crate again. The new pair of entries brings the total to four.
  p.transform().setPosition({1.2f, 0, 0});
  frames(3);
  EXPECT_EQ(ContactRecorder::log().size(), 4u);
}

TEST_F(PhysicsEvents, KinematicMoverEntersTriggerAndTouchesStaticWall) {
  GameObject& zone = recorded(test::addBox(*w, "zone", {0, 0, 5}, {2, 2, 2}));
  zone.getComponent<BoxCollider>()->isTrigger = true;
  recorded(test::addBox(*w, "wall", {0, 0, 10}, {4, 2, 1}));
  GameObject& enemy = test::addCapsule(*w, "enemy", {0, 0, 0}, 0.5f, 2.0f).gameObject();
  test::addBody(enemy, true);
  enemy.addComponent<ContactRecorder>();
  for (int i = 0; i < 60; ++i) {
    // Sixty steps of 0.2 take the enemy from z = 0 to 12, through the trigger (4 to 6) and on
    // through the wall (9.5 to 10.5), which reports the contact but does not stop a body moved by
    // its transform.
    enemy.transform().translate({0, 0, 0.2f}, Space::World);
    frames(1);
  }
  // Each pair reports its older collider first.
  EXPECT_THAT(ContactRecorder::log(), ElementsAre("trigger zone<-enemy", "trigger enemy<-zone",
                                                  "contact wall<-enemy", "contact enemy<-wall"));
}

// Bodies meet bodies: each pair is reported once, to both sides, whichever of them moves and
// whatever their order of registration; a pair that parts and meets again enters again.
TEST_F(PhysicsEvents, BodiesThatMeetEachOtherReportOncePerMeeting) {
  GameObject& first = test::addCapsule(*w, "first", {0, 0, 0}, 0.5f, 2.0f).gameObject();
  test::addBody(first, true);
  first.addComponent<ContactRecorder>();
  GameObject& second = test::addCapsule(*w, "second", {3, 0, 0}, 0.5f, 2.0f).gameObject();
  test::addBody(second, true);
  second.addComponent<ContactRecorder>();
  GameObject& third = player({-3, 0, 0});
  frames(2);
  ASSERT_THAT(ContactRecorder::log(), IsEmpty());
  for (int i = 0; i < 10; ++i) {  // the later body walks into the earlier one, and stays
    // Ten steps of 0.2 bring it from x = 3 to x = 1, where two capsules of radius 0.5 just meet.
    second.transform().translate({-0.2f, 0, 0}, Space::World);
    frames(1);
  }
  EXPECT_THAT(ContactRecorder::log(), ElementsAre("contact first<-second", "contact second<-first"));
  ContactRecorder::log().clear();
  third.transform().setPosition({-0.9f, 0, 0});  // a dynamic body put against the earlier one
  frames(3);
  EXPECT_THAT(ContactRecorder::log(), ElementsAre("contact first<-player", "contact player<-first"));
  ContactRecorder::log().clear();
  second.transform().setPosition({3, 0, 0});
  frames(2);
  // Having parted for two frames, the pair overlaps by 0.1 and counts as a new meeting. The exact
  // list below would also fail if the player, put against the same body earlier, were reported a
  // second time.
  second.transform().setPosition({0.9f, 0, 0});
  frames(2);
  EXPECT_THAT(ContactRecorder::log(), ElementsAre("contact first<-second", "contact second<-first"));
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST(PhysicsBodies, ChildCollidersMoveWithTheirBodyAndStopWhenItTurnsKinematic) {
  test::TestWorld w;
  GameObject& player = w->createObject("player");
  auto& body = test::addBody(player, false);
  // The body's own object has no collider; the only shape is on the child, so both the motion and
  // the hit below depend on the child being counted as part of the parent's body.
  test::addSphere(*w, "torso", {0, 0, 0}, 0.5f).gameObject().transform().setParent(&player.transform());
  body.setVelocity({0, 0, 5});
  w.run(50, 0.02f);  // one second
  EXPECT_NEAR(player.transform().position().z, 5.0f, 0.05f);
  RaycastHit hit = w->service<Physics>().raycast({0, 0, 10}, {0, 0, -1});
  EXPECT_EQ(test::nameOf(hit.collider), "torso");
  // After one second at 5 units per second the sphere's far side is at z = 5.5, and the ray starts
  // at 10. The hit gives the child as the collider but the body's object as the object hit.
  EXPECT_NEAR(hit.distance, 4.5f, 0.06f);
  EXPECT_EQ(hit.hitObject(), &player);

  body.isKinematic = true;
  // The velocity set earlier would add another 2.5 units in this half second if a kinematic body
  // still obeyed it.
  w.run(25, 0.02f);
  EXPECT_NEAR(player.transform().position().z, 5.0f, 0.06f) << "a kinematic body moves only by its transform";
  body.isKinematic = false;
  body.setVelocity({0, 0, -5});
  w.run(25, 0.02f);
  EXPECT_NEAR(player.transform().position().z, 2.5f, 0.1f);
}

TEST(PhysicsBodies, GravityPullsDynamicBodiesOntoTheFloor) {
  test::TestWorld w;
  test::addBox(*w, "floor", {0, -0.5f, 0}, {10, 1, 10});
  GameObject& crate = test::addBox(*w, "crate", {0, 3, 0}, {1, 1, 1}).gameObject();
  test::addBody(crate, false).useGravity = true;
  // Three seconds for a drop of 2.5 units, which leaves time to settle with the centre half a
  // crate above the floor.
  w.run(150, 0.02f);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST(PhysicsEventsSpawn, ProjectileMovedBeforeItsFirstStepStillMeetsAWallAtTheMuzzle) {
  ContactRecorder::log().clear();
  test::TestWorld w;
  test::addBox(*w, "wall", {0, 0, 1}, {4, 2, 0.5f}).gameObject().addComponent<ContactRecorder>();
  GameObject& shot = test::addSphere(*w, "shot", {0, 0, 0}, 0.1f).gameObject();
  test::addBody(shot, true);
  // The wall ends at z = 1.25 and the sphere's near side is now at 1.4, so the two do not overlap
  // at either end of the move. Only the path from the place of creation to here crosses the wall.
  shot.transform().translate({0, 0, 1.5f}, Space::World);  // past the wall before any step
  w.run(1, 0.02f);
  EXPECT_THAT(ContactRecorder::log(), ElementsAre("contact wall<-shot"));
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

TEST(PhysicsEventsSpawn, TeleportedPlayerEntersNoTriggerOnTheWay) {
  ContactRecorder::log().clear();
  test::TestWorld w;
  BoxCollider& exit = test::addBox(*w, "exit", {0, 0, 5}, {4, 2, 1});
  exit.isTrigger = true;
  exit.gameObject().addComponent<ContactRecorder>();
  GameObject& player = test::addCapsule(*w, "player", {0, 0, 0}, 0.5f, 2.0f).gameObject();
  test::addBody(player, false);
  w.run(2, 0.02f);
  // The straight line from z = 0 to 10 runs through the exit at 4.5 to 5.5. A dynamic body set to
  // a new position is not swept along that line, unlike the kinematic shot that is moved past a
  // wall.
  player.transform().setPosition({0, 0, 10});  // a respawn point beyond the exit
  w.run(2, 0.02f);
  EXPECT_THAT(ContactRecorder::log(), IsEmpty());
}

}  // namespace
}  // namespace furtif
