#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "front/AudioPlayer.h"
#include "platform/Log.h"

namespace furtif::test {
namespace {

front::CameraView topDown() {
  // The level camera (90, 90, 0) over the origin: +x up the screen, -z to the right.
  front::CameraView view;
  view.position = {0, 20, 0};
  view.forward = {0, -1, 0};
  view.up = {1, 0, 0};
  view.right = {0, 0, -1};
  view.halfWidth = 16;
  view.halfHeight = 9;
  return view;
}

TEST(AudioGain, PansAcrossTheViewAndFadesBeyondIt) {
  const front::CameraView view = topDown();
  const auto centre = front::gainFor({"gunshot", {0, 0, 0}, 1.0f, 0}, view);
  EXPECT_NEAR(centre.left, centre.right, 1e-5f);
  EXPECT_GT(centre.left, 0.6f);
  const auto right = front::gainFor({"gunshot", {0, 0, -16}, 1.0f, 0}, view);  // right edge
  EXPECT_LT(right.left, 0.05f);
  EXPECT_GT(right.right, 0.95f);
  const auto left = front::gainFor({"gunshot", {0, 0, 12}, 1.0f, 0}, view);
  EXPECT_GT(left.left, left.right);
  const auto far = front::gainFor({"gunshot", {0, 0, -200}, 1.0f, 0}, view);
  EXPECT_EQ(far.left + far.right, 0.0f);
  const auto quiet = front::gainFor({"gunshot", {0, 0, 0}, 0.25f, 0}, view);
  EXPECT_NEAR(quiet.left, centre.left * 0.25f, 1e-5f);
}

// The synthesised clips load and overlap: a shotgun's five shots all start.
TEST(AudioPlayer, PlaysManyClipsAtOnce) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  Log log;
  front::AudioPlayer player({FURTIF_SOUNDS_DIR}, &log);
  if (!player.available()) GTEST_SKIP() << "no audio driver";
  std::vector<ClipPlay> shots(5, ClipPlay{"shotgun", {0, 0, 0}, 1.0f, 1});
  shots.push_back({"gunshot", {0, 0, 3}, 1.0f, 1});
  shots.push_back({"../gunshot", {0, 0, 0}, 1.0f, 1});  // a name cannot leave the folders
  shots.push_back({"nosuchclip", {0, 0, 0}, 1.0f, 1});
  player.play(shots, topDown());
  EXPECT_EQ(player.started(), 6);
  EXPECT_TRUE(log.contains("warning: no sound clip 'nosuchclip' (looked for nosuchclip.wav)")) << log.lines().size();
}

// The options' volume scales every play: silent plays are not started at all.
TEST(AudioPlayer, TheOptionsVolumeScalesEveryPlay) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  front::AudioPlayer player({FURTIF_SOUNDS_DIR});
  if (!player.available()) GTEST_SKIP() << "no audio driver";
  const std::vector<ClipPlay> shot{ClipPlay{"gunshot", {0, 0, 0}, 1.0f, 1}};
  player.setVolume(0.0f);
  player.play(shot, topDown());
  EXPECT_EQ(player.started(), 0);
  player.setVolume(0.3f);
  player.play(shot, topDown());
  EXPECT_EQ(player.started(), 1);
  player.setVolume(std::nanf(""));
  EXPECT_EQ(player.volume(), 1.0f);
  player.setVolume(4.0f);
  EXPECT_EQ(player.volume(), 1.0f);
}

}  // namespace
}  // namespace furtif::test
