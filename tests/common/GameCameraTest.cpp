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

// A step needs strictly more than 0.03 s of game time since the previous one. Frame times that
// tell the delay apart: 1/128 s steps every 4th frame (0.02 would give every 3rd, 0.04 every
// 6th); at 0.015 s the third frame stands exactly 0.03 s after the first (no step, as the
// comparison is strict); 0.02 s frames step every second frame.
TEST_F(FollowCamera, FirstShakeJoltsAtOnceThenEveryStepAfterTheDelay) {
  struct Case {
    float dt;
    float timeScale;
    std::vector<bool> jolts;
  };
  const std::vector<Case> cases{
      {0.02f, 1.0f, {true, false, true, false, true, false}},
      {0.0078125f, 1.0f, {true, false, false, false, true, false, false, false, true}},
      {0.015f, 1.0f, {true, false, false, true}},
      // Scaled time: 1/64 s frames at half speed are 1/128 s of game time each.
      {0.015625f, 0.5f, {true, false, false, false, true, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dt " << c.dt << ", time scale " << c.timeScale);
    test::TestWorld fresh;
    GameObject& rig = fresh->createObject("Rig");
    fresh->createObject("Player").setTag("Player");
    fresh->createObject("CameraManager").addComponent<GameCamera>().targetCamera = refTo(&rig.transform());
    fresh->time().setTimeScale(c.timeScale);
    GameCamera::ToggleShake(10.0f);
    std::vector<bool> seen;
    for (std::size_t i = 0; i < c.jolts.size(); ++i) {
      // The player stands at the origin with the camera: any movement is a jolt.
      const Vector3 before = rig.transform().position();
      fresh.run(1, c.dt);
      const Vector3 followed = before + (Vector3(0.0f) - before) * 0.05f;
      seen.push_back(glm::length(rig.transform().position() - followed) > 1e-6f);
    }
    EXPECT_EQ(seen, c.jolts);
  }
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

TEST_F(FollowCamera, JoltsSpanHalfAUnitAlongTheCameraAxes) {
  GameCamera::ToggleShake(20.0f);
  float widest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    const Vector3 before = camera->position();
    const Vector3 followed = before + (player->transform().position() - before) * 0.05f;
    w.run(1, 0.0625f);
    const Vector3 jolt = camera->position() - followed;
    // Looking down with +x up the screen: the camera's own x and y are world -z and +x.
    EXPECT_NEAR(jolt.y, 0.0f, 1e-4f);
    EXPECT_LE(std::abs(jolt.x), 0.5f + 1e-5f);
    EXPECT_LE(std::abs(jolt.z), 0.5f + 1e-5f);
    widest = std::max({widest, std::abs(jolt.x), std::abs(jolt.z)});
  }
  // 400 uniform draws from [-0.5, 0.5]: the widest stays under 0.49 with a chance of 0.98^400,
  // 3 in 10,000 (and the seed is fixed).
  EXPECT_GT(widest, 0.49f);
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
