#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/GameCamera.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

void expectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class FollowCamera : public ::testing::Test {
 protected:
  FollowCamera() {
    GameObject& rig = w->createObject("Rig");
    rig.transform().setPosition({0, 10, 0});
    rig.transform().setEulerAngles({90, 90, 0});
    camera = &rig.transform();
    player = &w->createObject("Player");
    player->setTag("Player");
    player->transform().setPosition({10, 0, 0});
    GameCamera& component = w->createObject("CameraManager").addComponent<GameCamera>();
    component.targetCamera = refTo(camera);
  }

  // Runs one frame and tells whether the camera moved other than by the follow.
  bool frameJolts(float dt) {
    const Vector3 before = camera->position();
    const Vector3 followed = before + (player->transform().position() - before) * 0.05f;
    w.run(1, dt);
    return glm::length(camera->position() - followed) > 1e-5f;
  }
  std::vector<bool> jolts(int frames, float dt) {
    std::vector<bool> out;
    for (int i = 0; i < frames; ++i) out.push_back(frameJolts(dt));
    return out;
  }

  test::TestWorld w;
  Transform* camera = nullptr;
  GameObject* player = nullptr;
};

TEST_F(FollowCamera, CoversFivePercentOfTheDistanceEachFrame) {
  w.run(1, 0.02f);
  expectNear(camera->position(), {0.5f, 9.5f, 0});
  w.run(1, 0.5f);  // per frame, whatever the frame time
  expectNear(camera->position(), {0.975f, 9.025f, 0});
}

TEST_F(FollowCamera, FirstShakeJoltsAtOnceThenEveryStepAfterTheDelay) {
  w.run(1, 0.02f);
  GameCamera::ToggleShake(0.5f);
  // 0.02 s frames: a step needs more than 0.03 s since the previous one.
  EXPECT_THAT(jolts(6, 0.02f), ::testing::ElementsAre(true, false, true, false, true, false));
}

TEST_F(FollowCamera, ANewShakeReplacesTheOneInProgress) {
  constexpr float dt = 0.0625f;  // every frame is a step
  GameCamera::ToggleShake(0.6f);
  EXPECT_THAT(jolts(5, dt), ::testing::Each(true));  // 0.3125 s of the 0.6 s
  GameCamera::ToggleShake(0.3f);
  // Restarted from 0: the count passes 0.3 in the fifth frame, before that frame's step.
  EXPECT_THAT(jolts(6, dt), ::testing::ElementsAre(true, true, true, true, false, false));
}

TEST_F(FollowCamera, ANegativeShakeStopsInTheSameFrame) {
  GameCamera::ToggleShake(0.6f);
  EXPECT_TRUE(frameJolts(0.0625f));
  GameCamera::ToggleShake(-1.0f);
  EXPECT_THAT(jolts(3, 0.0625f), ::testing::Each(false));
}

TEST_F(FollowCamera, AShakeShorterThanAFrameMakesNoJolt) {
  GameCamera::ToggleShake(0.01f);
  EXPECT_THAT(jolts(3, 0.016f), ::testing::Each(false));
}

TEST_F(FollowCamera, JoltsStayWithinHalfAUnitAlongTheCameraAxes) {
  GameCamera::ToggleShake(1.0f);
  for (int i = 0; i < 10; ++i) {
    const Vector3 before = camera->position();
    const Vector3 followed = before + (player->transform().position() - before) * 0.05f;
    w.run(1, 0.0625f);
    const Vector3 jolt = camera->position() - followed;
    // Looking down with +x up the screen: the camera's own x and y are world -z and +x.
    EXPECT_NEAR(jolt.y, 0.0f, 1e-4f);
    EXPECT_LE(std::abs(jolt.x), 0.5f + 1e-5f);
    EXPECT_LE(std::abs(jolt.z), 0.5f + 1e-5f);
  }
}

TEST_F(FollowCamera, NoPlayerSkipsTheFollowAndACameraLessLevelIgnoresShakes) {
  w->destroyImmediate(*player);
  player = nullptr;
  w.run(3, 0.02f);
  expectNear(camera->position(), {0, 10, 0});
  w->destroyImmediate(*w->find("CameraManager"));
  GameCamera::ToggleShake(0.3f);
  w.run(1, 0.02f);
  expectNear(camera->position(), {0, 10, 0});
}

}  // namespace
}  // namespace furtif
