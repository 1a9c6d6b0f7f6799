/*
 * Drives a ModelPoser from an Animator's parameters and checks the matrices it returns, with no
 * window open. A test sets bools, floats or integers on the animator, then steps the poser through
 * begin, pose and end, and reads the pose by pushing points or directions through it. The poser
 * carries state from one frame to the next, so the order and length of the frames decide the
 * result. Weapon tests skip the frame cycle and ask for the weapon directly.
 */
#include <gtest/gtest.h>

#include "front/ModelPoser.h"
#include "platform/AnimationControllers.h"
#include "platform/Animator.h"
#include "tests/support/TestWorld.h"

namespace furtif::test {
namespace {

// A character 2 units tall and 1 wide, its origin at its centre, as a capsule model is.
const front::Bounds body{{-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, false};

class ModelPoserTest : public ::testing::Test {
 protected:
  TestWorld world;
  // Bound to a component inside `world`, so `world` has to stay declared above it.
  Animator& animator = world->createObject("Guard").addComponent<Animator>();
  front::ModelPoser poser;

  glm::mat4 frame(float dt) {
    poser.beginFrame(dt);
    const glm::mat4 pose = poser.pose(animator, body);
    poser.endFrame();
    return pose;
  }
  // With w = 1 the pose's translation counts; for the origin the result is that translation alone.
  static Vector3 moved(const glm::mat4& pose, Vector3 p) { return Vector3(pose * glm::vec4(p, 1.0f)); }
};

TEST_F(ModelPoserTest, StandingStillIsTheRestPose) {
  frame(0.016f);
  EXPECT_EQ(frame(0.016f), glm::mat4(1.0f));
}

TEST_F(ModelPoserTest, WalkingBobsWithSpeedAndFreezesWhilePaused) {
  animator.setFloat("Speed", 3.5f);
  frame(0.0f);
  float highest = 0.0f;
  for (int i = 0; i < 30; ++i) highest = std::max(highest, moved(frame(0.016f), {0, 0, 0}).y);
  EXPECT_GT(highest, 0.03f);
  const glm::mat4 paused = frame(0.0f);
  EXPECT_EQ(frame(0.0f), paused);
}

TEST_F(ModelPoserTest, AttackStrikesForwardOnceThenSettles) {
  frame(0.016f);
  animator.setBool("Attack", true);
  // A zero-length frame lets the poser meet the new bool before time is spent, so the next one
  // lands halfway through the strike.
  frame(0.0f);
  const float mid = moved(frame(front::ModelPoser::strikeSeconds * 0.5f), {0, 0, 0}).z;
  EXPECT_GT(mid, 0.1f);
  animator.setBool("Attack", false);
  frame(front::ModelPoser::strikeSeconds);
  EXPECT_EQ(frame(0.016f), glm::mat4(1.0f));
}

TEST_F(ModelPoserTest, DeadModelsLieOnTheGround) {
  frame(0.016f);
  animator.setBool("Dead", true);
  frame(front::ModelPoser::fallSeconds * 0.5f);
  const glm::mat4 lying = frame(front::ModelPoser::fallSeconds);
  // With w = 0 the translation drops out, leaving the turned up direction.
  EXPECT_NEAR(Vector3(lying * glm::vec4(0, 1, 0, 0)).y, 0.0f, 1e-4f) << "up is level with the ground";
  // Lying down, the body is 0.5 thick on either side of its centre, so the centre must sink from 0
  // to -0.5 for the underside to stay at -1.
  const front::Bounds posed = front::transformBounds(body, lying);
  EXPECT_NEAR(posed.min.y, body.min.y, 1e-4f) << "resting on the floor, not in it or above it";
}

TEST_F(ModelPoserTest, ACorpseLoadedDeadLiesFromItsFirstFrame) {
  animator.setBool("Dead", true);
  EXPECT_NEAR(Vector3(frame(0.016f) * glm::vec4(0, 1, 0, 0)).y, 0.0f, 1e-4f);
}

TEST_F(ModelPoserTest, HeldWeaponIsWhatTheControllerNamesForWeaponType) {
  AnimationControllers::addHeldWeapon("Crew", 7, "couteau");
  AnimationControllers::addHeldWeapon("Crew", 8, "bazooka");
  AnimationControllers::addHeldWeapon("Crew", 8, "gun");  // the first name of a value stays
  animator.controller = "Crew";
  animator.setInteger("WeaponType", 7);
  // The length of the third column is the weapon's scale along z, which tells the two shapes
  // apart.
  const float knife = glm::length(Vector3(poser.weapon(animator, body)->local[2]));
  animator.setInteger("WeaponType", 8);
  const float tube = glm::length(Vector3(poser.weapon(animator, body)->local[2]));
  EXPECT_LT(knife, tube);
  EXPECT_GT(poser.weapon(animator, body)->local[3].z, body.max.z - 0.1f) << "held in front";
  animator.setInteger("WeaponType", 9);
  EXPECT_FALSE(poser.weapon(animator, body)) << "a value the controller does not name holds nothing";
  animator.controller = "Nobody";
  EXPECT_FALSE(poser.weapon(animator, body));
}

TEST_F(ModelPoserTest, ForgetsModelsThatAreGone) {
  frame(0.016f);
  EXPECT_EQ(poser.trackedModels(), 1u);
  // A frame in which nobody asks for the model's pose is enough to drop it.
  poser.beginFrame(0.016f);
  poser.endFrame();
  EXPECT_EQ(poser.trackedModels(), 0u);
}

}  // namespace
}  // namespace furtif::test
