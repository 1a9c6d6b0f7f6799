// The local rewarded-video service: results come at the start of the next frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ads/LocalAds.h"
#include "tests/support/Spy.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Turns each callback into one string: "ready p" for a placement that is ready, "p n" for a
// result, where 0 is failed, 1 skipped and 2 finished. The callbacks hold `this`, so the object
// must stay in place while registered.
struct Heard {
  std::vector<std::string> events;
  AdsListener listener() {
    return {[this](const std::string& p) { events.push_back("ready " + p); },
            [this](const std::string& p, AdResult r) { events.push_back(p + " " + std::to_string(static_cast<int>(r))); }};
  }
};

class LocalAdsTest : public ::testing::Test {
 protected:
  // `ads` and `owner` are built from `w`, so `w` has to be declared before them.
  LocalAdsTest() : ads(LocalAds::of(*w)), owner(w->createObject("listener").addComponent<test::Spy>()) {
    ads.addListener(owner, heard.listener());
  }
  test::TestWorld w;
  LocalAds& ads;
  test::Spy& owner;
  Heard heard;
};

// With no presenter and no queued result a show ends as Finished, and the result is heard before
// the placement is ready again.
TEST_F(LocalAdsTest, HeadlessShowsFinishOnTheNextFrameAndLogOneLine) {
  ads.initialize("game-7", true);
  ads.show("rewardedVideo");
  EXPECT_TRUE(heard.events.empty());
  w.run(1);
  EXPECT_THAT(heard.events, ElementsAre("rewardedVideo 2", "ready rewardedVideo"));
  EXPECT_THAT(w->log().lines().back(), HasSubstr("'rewardedVideo' shown, game 'game-7', test mode: Finished"));
}

TEST_F(LocalAdsTest, UninitialisedOrBusyShowsFail) {
  ads.show("rewardedVideo");
  w.run(1);
  EXPECT_THAT(heard.events, ElementsAre("rewardedVideo 0"));

  // Cleared so that the busy case is checked alone. The presenter keeps "a" open by never calling
  // `close`, so "b" fails at once and "a" reports nothing.
  heard.events.clear();
  std::function<void(AdResult)> close;
  ads.setPresenter([&](const AdShowRequest&, std::function<void(AdResult)> finish) { close = std::move(finish); });
  ads.initialize("game", false);
  ads.show("a");
  ads.show("b");
  w.run(1);
  EXPECT_THAT(heard.events, ElementsAre("ready rewardedVideo", "b 0"));
}

TEST_F(LocalAdsTest, ScriptedResultsComeFirstInOrder) {
  ads.initialize("game", false);
  ads.queueResult(AdResult::Skipped);
  ads.queueResult(AdResult::Failed);
  // Three shows against two queued results: the third falls back to Finished, 2.
  for (int i = 0; i < 3; ++i) {
    ads.show("v");
    w.run(1);
  }
  EXPECT_THAT(heard.events, ElementsAre("v 1", "ready v", "v 0", "ready v", "v 2", "ready v"));
}

TEST_F(LocalAdsTest, APresenterDecidesWhenTheVideoEnds) {
  std::function<void(AdResult)> close;
  AdShowRequest seen;
  ads.setPresenter([&](const AdShowRequest& request, std::function<void(AdResult)> finish) {
    seen = request;
    close = std::move(finish);
  });
  ads.initialize("game", true);
  ads.show("rewardedVideo");
  // The presenter has already been called inside `show`, so the request can be checked before any
  // frame runs.
  EXPECT_TRUE(ads.isShowing());
  EXPECT_EQ(seen.placement, "rewardedVideo");
  EXPECT_TRUE(seen.testMode);
  // An open video holds back its result however many frames pass.
  w.run(3);
  EXPECT_TRUE(heard.events.empty());
  close(AdResult::Skipped);
  close(AdResult::Finished);  // a second close is ignored
  EXPECT_FALSE(ads.isShowing());
  w.run(1);
  EXPECT_THAT(heard.events, ElementsAre("rewardedVideo 1", "ready rewardedVideo"));
}

TEST_F(LocalAdsTest, ADestroyedListenerHearsNothing) {
  ads.initialize("game", false);
  w->destroy(owner.gameObject());
  // Runs a frame so that the destruction has taken effect before the show.
  w.run(1);
  ads.show("v");
  w.run(1);
  EXPECT_TRUE(heard.events.empty());
}

TEST(LocalAds, APresenterThatOutlivesTheWorldIsHarmless) {
  // Declared outside the block so that it outlives the world.
  std::function<void(AdResult)> close;
  {
    test::TestWorld w;
    LocalAds& ads = LocalAds::of(*w);
    ads.setPresenter([&](const AdShowRequest&, std::function<void(AdResult)> finish) { close = std::move(finish); });
    ads.initialize("game", false);
    ads.show("v");
  }
  // There is nothing to compare: the test passes if this late call returns without crashing.
  close(AdResult::Finished);
}

}  // namespace
}  // namespace furtif
