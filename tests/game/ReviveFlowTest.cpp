// The first death's revive offer, the connectivity check behind it, and the revive or the
// reload with the error notice, in the fixture level with a real local HTTP server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "platform/GameSettings.h"
#include "platform/Tween.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<SceneEntry> buildList() {
  return {{"Menu", test::fixture("scenes/level.json")}, {"Niveau1", test::fixture("scenes/level.json")}};
}

class Revive : public ::testing::Test {
 protected:
  Revive() : w(1, buildList()) { reachable(true); }

  void reachable(bool yes) {
    GameSettings settings;
    settings.connectivityUrl = yes ? test::sharedServer().url("/status/200") : test::closedPortUrl();
    w->service<Settings>().setGame(settings);
  }
  // Loads the level, runs its start-up frame, and lets the player die.
  void dieInLevel(float dt = 0.25f) {
    w->loadSceneNow(1);
    w.run(1, dt);
    GameManager::RegisterPlayerDeath();
  }
  // Dies and waits for the offer (four frames of 0.25 s).
  void dieAndWaitForTheOffer() {
    dieInLevel();
    w.run(4, 0.25f);
    ASSERT_TRUE(offerShown());
  }
  GameManager& manager() { return *GameManager::myslf; }
  bool active(const char* path) { return w->find(path)->activeSelf(); }
  bool offerShown() { return active("HUD/RestartMessage") && active("HUD/RestartPub") && active("HUD/TextPub"); }
  std::size_t players() { return w->findAllWithTag("Player").size(); }

  test::TestWorld w;
};


TEST_F(Revive, TheOfferAppearsInTheFirstFrameWithOneSecondSinceTheDeath) {
  dieInLevel();
  for (int frame = 1; frame <= 3; ++frame) {
    w.run(1, 0.25f);
    EXPECT_FALSE(active("HUD/RestartPub")) << frame;
    EXPECT_FALSE(active("HUD/RestartMessage")) << frame;
  }
  w.run(1, 0.25f);
  EXPECT_TRUE(offerShown());
  EXPECT_FALSE(manager().time);
  EXPECT_FALSE(manager().activePubFail);
  EXPECT_TRUE(w->service<Ads>().isInitialized());
}

// Each offer object pops: set to its factor, held there for the delay, back at 1 after the time.
TEST_F(Revive, TheOfferPopsEachObjectWithItsFactorDelayAndTime) {
  struct Pop {
    const char* path;
    float factor, time, delay;
  };
  const Pop pops[] = {{"HUD/RestartMessage", 2.0f, 0.5f, 0.1f},
                      {"HUD/RestartPub", 2.0f, 0.5f, 0.1f},
                      {"HUD/TextPub", 2.2f, 0.7f, 0.5f}};
  constexpr float dt = 0.02f;
  dieInLevel(dt);
  for (int frame = 0; frame < 60 && !offerShown(); ++frame) w.run(1, dt);
  ASSERT_TRUE(offerShown());
  struct Seen {
    float left = -1.0f;   // game time at which the scale first left the factor
    float ended = -1.0f;  // game time at which no tween was left on the object
  };
  std::vector<Seen> seen(std::size(pops));
  for (std::size_t i = 0; i < std::size(pops); ++i) {
    EXPECT_EQ(w->find(pops[i].path)->transform().localScale(), Vector3(pops[i].factor)) << pops[i].path;
  }
  for (int frame = 1; frame <= 75; ++frame) {
    w.run(1, dt);
    for (std::size_t i = 0; i < std::size(pops); ++i) {
      GameObject& object = *w->find(pops[i].path);
      if (seen[i].left < 0 && object.transform().localScale() != Vector3(pops[i].factor)) seen[i].left = frame * dt;
      if (seen[i].ended < 0 && w->service<Tweens>().count(object) == 0) seen[i].ended = frame * dt;
    }
  }
  for (std::size_t i = 0; i < std::size(pops); ++i) {
    SCOPED_TRACE(pops[i].path);
    // Within a frame either way: the offer's own frame may already count towards the pop.
    EXPECT_NEAR(seen[i].left, pops[i].delay, dt + 0.001f);
    EXPECT_NEAR(seen[i].ended, pops[i].delay + pops[i].time, dt + 0.001f);
    EXPECT_EQ(w->find(pops[i].path)->transform().localScale(), Vector3(1.0f));
  }
}

TEST_F(Revive, TheOfferNeverAppearsWhileTimeStands) {
  dieInLevel();
  w->time().setTimeScale(0.0f);
  w.run(100, 0.25f);
  EXPECT_FALSE(active("HUD/RestartPub"));
  EXPECT_EQ(manager().timer, 0.0f);
  EXPECT_TRUE(manager().time);
}

TEST_F(Revive, WithNetworkTheNextFrameBringsANewPlayerAndKillsNoLongerScore) {
  dieAndWaitForTheOffer();
  Ref<GameManager> before = GameManager::myslf;
  manager().deadLife = false;  // PlayPub itself sets it, before the frame that grants the revive
  manager().PlayPub();
  EXPECT_TRUE(manager().deadLife);
  EXPECT_FALSE(offerShown());
  EXPECT_FALSE(manager().gameOver);
  EXPECT_EQ(players(), 0u);
  w.run(1);
  EXPECT_TRUE(before) << "the level was reloaded";
  EXPECT_EQ(players(), 1u);
  EXPECT_TRUE(manager().activePubFinish);  // enemy kills give no score from now on
  EXPECT_FALSE(manager().activePub);
  EXPECT_TRUE(manager().deadLife);
  EXPECT_THAT(w->log().lines(), Contains(HasSubstr("ads: video 'rewardedVideo' shown")));
  w.run(10);
  EXPECT_EQ(players(), 1u);  // granted once
}

TEST_F(Revive, WithoutNetworkTheLevelReloadsAndShowsTheErrorOnce) {
  reachable(false);
  dieAndWaitForTheOffer();
  EXPECT_TRUE(manager().activePubFail);
  Ref<GameManager> before = GameManager::myslf;
  manager().PlayPub();
  w.run(1);  // the revive fails: the reload is due at the end of this frame
  EXPECT_FALSE(before) << "the level was not reloaded";
  EXPECT_EQ(players(), 0u);
  EXPECT_EQ(w->prefs().getString("Erreur404"), "true");
  w.run(1);  // the reloaded level starts
  EXPECT_TRUE(active("HUD/Erreur"));
  EXPECT_EQ(w->prefs().getString("Erreur404"), "false");

  GameManager::RegisterPlayerDeath();
  manager().Restart();
  w.run(2);
  EXPECT_FALSE(active("HUD/Erreur"));
}

TEST_F(Revive, ASecondDeathAfterTheReviveReloadsWithoutANewOffer) {
  dieAndWaitForTheOffer();
  manager().PlayPub();
  w.run(1);
  manager().deadLife = false;  // the new player's grace period is over
  Ref<GameManager> before = GameManager::myslf;
  GameManager::RegisterPlayerDeath();
  w.run(1);
  EXPECT_FALSE(before) << "the level was not reloaded";
  w.run(10, 0.25f);
  EXPECT_FALSE(active("HUD/RestartPub"));
  EXPECT_EQ(manager().deadPub, 0);
}

TEST_F(Revive, RestartAfterTheVideoWasChosenDoesNothing) {
  dieAndWaitForTheOffer();
  manager().PlayPub();
  Ref<GameManager> before = GameManager::myslf;
  manager().Restart();
  w.run(1);
  EXPECT_TRUE(before) << "the level was reloaded";
  EXPECT_EQ(players(), 1u);
}

TEST_F(Revive, AdCallbacks) {
  dieAndWaitForTheOffer();
  manager().OnAdsReady("another");
  manager().OnAdsReady("rewardedvideo");  // ordinal: the case counts
  EXPECT_THAT(w->log().lines(), Not(Contains(HasSubstr("ads: video"))));
  manager().OnAdsReady("rewardedVideo");
  EXPECT_THAT(w->log().lines(), Contains(HasSubstr("ads: video 'rewardedVideo' shown")));

  manager().OnAdsDidFinish("anything", AdResult::Failed);
  EXPECT_EQ(w->log().lines().back(), "The ad did not finish due to an error.");
  EXPECT_FALSE(manager().activePubFail);
  EXPECT_FALSE(manager().activePubFinish);
  manager().OnAdsDidFinish("anything", static_cast<AdResult>(7));
  EXPECT_FALSE(manager().activePubFail);
  EXPECT_FALSE(manager().activePubFinish);
  manager().OnAdsDidFinish("anything", AdResult::Skipped);
  EXPECT_TRUE(manager().activePubFail);
  manager().OnAdsDidFinish("anything", AdResult::Finished);
  EXPECT_TRUE(manager().activePubFinish);
}

TEST_F(Revive, TheConnectivityCheckPassesOnlyForAFinalStatusFrom200To298) {
  w->loadSceneNow(1);
  w.run(1);
  struct Case {
    std::string url;
    bool fails;
  };
  for (const Case& c : {Case{test::sharedServer().url("/status/200"), false}, Case{test::sharedServer().url("/status/204"), false},
                        Case{test::sharedServer().url("/status/298"), false}, Case{test::sharedServer().url("/status/299"), true},
                        Case{test::sharedServer().url("/status/404"), true}, Case{test::sharedServer().url("/status/500"), true},
                        Case{test::sharedServer().url("/hop/3/200"), false}, Case{test::sharedServer().url("/hop/2/404"), true},
                        Case{test::sharedServer().url("/to-ftp"), true}, Case{test::closedPortUrl(), true},
                        Case{"not an address", true}}) {
    SCOPED_TRACE(c.url);
    manager().activePubFail = !c.fails;
    manager().GetHtmlFromUri(c.url);
    EXPECT_EQ(manager().activePubFail, c.fails);
  }
}

}  // namespace
}  // namespace furtif
