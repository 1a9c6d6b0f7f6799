/*
 * Plays clips through a test world's audio service and reads them back two ways: a pending list
 * that is emptied by taking it, and a history that outlives the taking. Both must stay bounded
 * when nobody collects them.
 */
#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "tests/support/TestWorld.h"

namespace furtif::test {
namespace {

TEST(AudioService, KeepsEveryPlayOfAFrameForTheFrontEndAndTheLatestForTests) {
  TestWorld world;
  Audio& audio = world->service<Audio>();
  world.run(1);
  for (int i = 0; i < 5; ++i) audio.playClipAtPoint("shotgun", {1.0f, 0.0f, 2.0f}, 0.8f);
  audio.playClipAtPoint("", {}, 1.0f);          // no clip: nothing
  audio.playClipAtPoint("gunshot", {}, 7.0f);   // volume clamped
  // Five shotgun plays and one gunshot; the play with an empty clip name leaves no entry.
  ASSERT_EQ(audio.recentPlays().size(), 6u);
  EXPECT_EQ(audio.recentPlays().front().clip, "shotgun");
  EXPECT_EQ(audio.recentPlays().front().position, Vector3(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(audio.recentPlays().front().frame, 1);
  EXPECT_EQ(audio.recentPlays().back().volume, 1.0f);

  EXPECT_EQ(audio.takePending().size(), 6u);
  EXPECT_TRUE(audio.takePending().empty()) << "taken once";
  EXPECT_EQ(audio.recentPlays().size(), 6u) << "history stays";
}

TEST(AudioService, BoundsWhatNobodyDrains) {
  TestWorld world;
  Audio& audio = world->service<Audio>();
  for (int i = 0; i < 10000; ++i) audio.playClipAtPoint("click", {}, 1.0f);
  // Exact, since 10000 plays overfill the history.
  EXPECT_EQ(audio.recentPlays().size(), Audio::historyLimit);
  EXPECT_LE(audio.takePending().size(), 256u);
}

}  // namespace
}  // namespace furtif::test
