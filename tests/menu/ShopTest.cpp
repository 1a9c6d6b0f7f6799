// The weapon shop of the menu in the fixture scene (entries gun -300, ak47 -700, shotgun -1500
// and the video entry +200), with the real preferences file and a real local HTTP server for
// the video entry's connectivity check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "menu/NewMenu.h"
#include "platform/GameSettings.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Positions in the menu's parallel lists Armes and Prix, which hold the sprite and the price of an
// entry at the same index.
constexpr int gunEntry = 0;
constexpr int ak47Entry = 1;
constexpr int shotgunEntry = 2;
constexpr int videoEntry = 3;

class Shop : public ::testing::Test {
 protected:
  Shop() : w(1, {{"Menu", test::fixture("scenes/menu.json")}}) { reachable(true); }

  // The menu checks the network by requesting this address: a local server answers 200 for yes,
  // and a closed port makes the request fail for no. It can be called again during a test to
  // change the outcome of later checks.
  void reachable(bool yes) {
    GameSettings settings;
    settings.connectivityUrl = yes ? test::sharedServer().url("/status/200") : test::closedPortUrl();
    w->service<Settings>().setGame(settings);
  }
  // The score and weapons are stored before the scene loads, so the menu starts from them. The
  // shop opens on entry 0 and ArmeChoix(1) moves one step, hence `entry` calls to reach the wanted
  // one; the last frame settles the price label.
  void openShop(int score, int entry = 0, std::string armes = "couteau") {
    w->prefs().setInt("Score", score);
    w->prefs().setString("Armes", armes);
    w->loadSceneNow(0);
    w.run(1);
    menu().canvasArmesActive();
    for (int i = 0; i < entry; ++i) menu().ArmeChoix(1);
    w.run(1);
  }
  // Asks to buy the entry on show and confirms; the confirm button then closes its dialog.
  void buy() {
    // Both calls are made even when Acheter refuses and opens no dialog, so ConfirmationAcheter
    // has to do its own checks and not rely on the dialog having been shown.
    menu().Acheter();
    menu().ConfirmationAcheter(0);
    object("ValidationAchat").setActive(false);
  }
  NewMenu& menu() { return *w->find("Menu")->getComponent<NewMenu>(); }
  GameObject& object(const char* path) { return *w->find(path); }
  bool active(const char* path) { return object(path).activeSelf(); }
  Text& price() { return *object("Boutique/Prix").getComponent<Text>(); }
  std::string picture(const char* path) {
    const auto& sprite = object(path).getComponent<Image>()->sprite;
    return sprite ? sprite->name : "(none)";
  }
  // A pulse is recognised by exactly one tween on the object and a scale of 2 on all three axes.
  // Two tweens at once would fail, so repeated pulses must not pile up.
  bool pops(const char* path) {
    return w->service<Tweens>().count(object(path)) == 1 && object(path).transform().localScale() == Vector3(2.0f);
  }
  int score() { return w->prefs().getInt("Score"); }

  test::TestWorld w;
};


TEST_F(Shop, OpeningShowsTheEntryOnShowWithItsValue) {
  openShop(0);
  EXPECT_TRUE(active("Boutique"));
  EXPECT_TRUE(active("Image1"));
  EXPECT_FALSE(active("Image2"));
  EXPECT_EQ(picture("Image1"), "gun");
  // A weapon's price is stored as a negative amount to add to the score, and the label shows it
  // with its sign.
  EXPECT_EQ(price().text, "PRIX : -300");
  EXPECT_EQ(price().color, Color(1.0f));
}

TEST_F(Shop, BuyingAnAffordableWeaponPaysRecordsAndZeroesIt) {
  openShop(1000, ak47Entry);
  menu().Acheter();
  EXPECT_TRUE(active("ValidationAchat"));
  EXPECT_FALSE(active("Boutique"));
  EXPECT_FALSE(active("Niveaux"));
  menu().ConfirmationAcheter(0);
  // 1000 - 700 leaves 300. The weapon's name is joined to the stored text without a separator, and
  // its price becomes 0 so that it cannot be charged again.
  EXPECT_EQ(score(), 300);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteauak47");
  EXPECT_EQ(menu().Prix[ak47Entry], 0);
  EXPECT_EQ(price().text, "PRIX : 0");  // "0", then the reopened shop's label
  EXPECT_TRUE(active("Boutique"));
  EXPECT_TRUE(active("ValidationAchat"));  // the scene's buttons close it
  object("ValidationAchat").setActive(false);

  // The purchase writes the preferences; startName, the red "ACHETÉ" and the score label follow
  // from the frame work.
  w.run(1);
  EXPECT_EQ(menu().startName, "couteauak47");
  EXPECT_EQ(price().text, "ACHETÉ");
  EXPECT_EQ(price().color, Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(pops("Boutique/Prix"));
  EXPECT_TRUE(pops("Score"));
  EXPECT_EQ(object("Score").getComponent<Text>()->text, "SCORE : 300");
}

TEST_F(Shop, ASecondConfirmationBuysNothing) {
  openShop(2000, ak47Entry);
  buy();
  // Confirmed once more in the same frame and again after one, because the owned state shown on
  // screen changes between the two. Just one price is taken, 2000 - 700 = 1300, and the name is
  // added once.
  menu().ConfirmationAcheter(0);
  w.run(1);
  menu().ConfirmationAcheter(0);
  EXPECT_EQ(score(), 1300);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteauak47");
}

TEST_F(Shop, RefusedPurchasesOnlyPulseThePrice) {
  struct Case {
    const char* name;
    int score;
    const char* armes;
  };
  // The entry costs 700, so 600 is too little, and 5000 is refused because "ak47" is already in
  // the stored text.
  for (const Case& c : {Case{"too poor", 600, "couteau"}, Case{"owned", 5000, "couteauak47"},
                        Case{"a negative score", -100, "couteau"}}) {
    SCOPED_TRACE(c.name);
    openShop(c.score, ak47Entry, c.armes);
    menu().Acheter();
    EXPECT_FALSE(active("ValidationAchat"));
    EXPECT_TRUE(active("Boutique"));
    EXPECT_TRUE(pops("Boutique/Prix"));
    EXPECT_EQ(score(), c.score);
  }
}

TEST_F(Shop, TheExactPriceIsEnough) {
  // The comparison includes equality: 700 - 700 leaves 0, which is allowed.
  openShop(700, ak47Entry);
  buy();
  EXPECT_EQ(score(), 0);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteauak47");
}

TEST_F(Shop, AWeaponPaidForIsRecordedWhateverTheStoredListHolds) {
  // The stored text already holds something besides weapons. The name of what was paid for must
  // still be added at its end: 1000 - 300 = 700 and "gun" appended.
  openShop(1000, gunEntry, "couteauplayVideo");
  buy();
  EXPECT_EQ(score(), 700);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteauplayVideogun");
}

TEST_F(Shop, BuyingTheShotgunAlsoCountsThePistolAsOwned) {
  openShop(1500, shotgunEntry);
  buy();
  w.run(1);
  // Ownership is a search for the name within the joined text, and "couteaushotgun" contains
  // "gun". Two steps back from entry 2 reach the pistol, which therefore reads as bought although
  // it was never paid for.
  for (int i = 0; i < 2; ++i) menu().ArmeChoix(0);
  ASSERT_EQ(menu().choix, gunEntry);
  w.run(1);
  EXPECT_EQ(price().text, "ACHETÉ");
  menu().Acheter();
  EXPECT_FALSE(active("ValidationAchat"));
  EXPECT_TRUE(pops("Boutique/Prix"));
}

TEST_F(Shop, TheArrowsStopAtBothEnds) {
  openShop(0);
  struct Step {
    int button;
    int choix;
    const char* price;
  };
  // Only 0 and 1 move the choice, down and up; 7 and -1 leave it alone. At entry 0 a step down
  // stays, and at entry 3 a step up stays. The video entry adds to the score, so its price shows
  // as a positive 200.
  for (const Step& s : {Step{0, 0, "PRIX : -300"}, Step{1, 1, "PRIX : -700"}, Step{1, 2, "PRIX : -1500"},
                        Step{1, 3, "PRIX : 200"}, Step{1, 3, "PRIX : 200"}, Step{7, 3, "PRIX : 200"},
                        Step{0, 2, "PRIX : -1500"}, Step{-1, 2, "PRIX : -1500"}}) {
    SCOPED_TRACE(s.button);
    menu().ArmeChoix(s.button);
    EXPECT_EQ(menu().choix, s.choix);
    EXPECT_EQ(price().text, s.price);
    EXPECT_EQ(picture("Image1"), menu().Armes[s.choix]->name);
  }
}

TEST_F(Shop, AnOwnedEntryKeepsItsLabelWhenReached) {
  openShop(0, 0, "couteauak47");
  // For an owned entry ArmeChoix leaves the label alone and the next frame writes "ACHETÉ". For
  // one not owned it writes the price at once, as the next step shows.
  menu().ArmeChoix(1);
  EXPECT_EQ(price().text, "PRIX : -300") << "the label of the entry before, until the frame work";
  w.run(1);
  EXPECT_EQ(price().text, "ACHETÉ");
  menu().ArmeChoix(1);
  EXPECT_EQ(price().text, "PRIX : -1500");
  w.run(1);
  EXPECT_EQ(price().color, Color(1.0f));
}

TEST_F(Shop, TheFirstSlotTakesSpritesWellSmallerThanItsDistanceFromTheCorner) {
  const float gunDiagonal = glm::length(findSprite("gun")->size);
  struct Case {
    float distance;
    bool firstSlot;
  };
  // The first slot is used when its distance from the origin exceeds the sprite's diagonal by more
  // than 100. The cases at 101 and 99 sit on either side of that margin, and at distance 0 no
  // sprite fits.
  for (const Case& c : {Case{gunDiagonal + 101.0f, true}, Case{gunDiagonal + 99.0f, false}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.distance);
    w->loadSceneNow(0);
    // Moved between the load and the first frame, so that the menu measures its threshold from the
    // new position.
    object("Image1").transform().setPosition({0.0f, c.distance, 0.0f});
    w.run(1);
    EXPECT_FLOAT_EQ(glm::length(menu().pictureSlotThreshold()), c.distance);
    menu().canvasArmesActive();
    EXPECT_TRUE(active("Image1"));  // opening always shows the first slot
    // At entry 0 a step down leaves the choice where it is but still draws the picture again, and
    // that is what picks the slot.
    menu().ArmeChoix(0);
    EXPECT_EQ(active("Image1"), c.firstSlot);
    EXPECT_EQ(active("Image2"), !c.firstSlot);
    EXPECT_EQ(picture(c.firstSlot ? "Image1" : "Image2"), "gun");
    w.run(1);
    EXPECT_EQ(active("Image1"), c.firstSlot);
    EXPECT_EQ(picture("Image1"), "gun");  // the frame work always fills the first slot
  }
}

TEST_F(Shop, TheVideoEntryPaysEachTimeWithNetwork) {
  openShop(50, videoEntry);
  // The video entry is never used up: its price stays 200 and no name is recorded. The score goes
  // 50 + 200 = 250, then 450 with the second confirmation.
  buy();
  EXPECT_EQ(score(), 250);
  EXPECT_THAT(w->log().lines(), Contains(HasSubstr("ads: video 'rewardedVideo' shown")));
  EXPECT_TRUE(GameManager::myslf->activePubFinish);
  EXPECT_TRUE(w->service<Ads>().isInitialized());
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau");
  EXPECT_EQ(menu().Prix[videoEntry], 200);
  EXPECT_TRUE(active("Boutique"));
  w.run(1);
  EXPECT_EQ(price().text, "PRIX : 200");
  menu().ConfirmationAcheter(0);
  EXPECT_EQ(score(), 450);
}

TEST_F(Shop, WithoutNetworkNothingIsSoldUntilACheckPasses) {
  reachable(false);
  openShop(5000, videoEntry);
  // The failed check pays nothing, shows the notice and sets activePubFail. That flag stays set
  // after the notice is closed, and it is what blocks the weapon below.
  buy();
  EXPECT_EQ(score(), 5000);
  EXPECT_TRUE(active("PasDeConnexion"));
  EXPECT_TRUE(GameManager::myslf->activePubFail);

  menu().ArmeChoix(0);
  menu().canvasArmesActive();
  EXPECT_FALSE(active("PasDeConnexion"));
  buy();  // a weapon: blocked too
  EXPECT_TRUE(active("PasDeConnexion"));
  EXPECT_EQ(score(), 5000);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau");
  menu().ConfirmationAcheter(1);  // cancelling shows the notice again
  EXPECT_TRUE(active("Boutique"));
  EXPECT_TRUE(active("PasDeConnexion"));

  reachable(true);
  // Back from the shotgun to the video entry, whose purchase makes a new check. This one passes,
  // pays 5000 + 200 = 5200 and lifts the block, so the shotgun can then be bought: 5200 - 1500 =
  // 3700.
  menu().ArmeChoix(1);
  buy();
  EXPECT_EQ(score(), 5200);
  menu().ArmeChoix(0);
  buy();
  EXPECT_EQ(score(), 3700);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteaushotgun");
}

TEST_F(Shop, AFailedCheckOfTheReviveOfferBlocksTheShop) {
  openShop(5000, gunEntry);
  // The flag is shared through the manager, so a failure recorded elsewhere counts here too. The
  // server is reachable in this test, which shows that buying a weapon does not check again by
  // itself.
  GameManager::myslf->activePubFail = true;
  buy();
  EXPECT_TRUE(active("PasDeConnexion"));
  EXPECT_EQ(score(), 5000);
}

TEST_F(Shop, EmptyOrUnevenListsNeverReachPastTheirEnds) {
  struct Case {
    const char* name;
    std::vector<SpriteRef> armes;
    std::vector<int> prix;
    int scoreAfter;
    const char* armesAfter;
  };
  // An entry is usable where both lists have an element, so two sprites with one price leave entry
  // 0 alone: 1000 - 10 = 990. Without a sprite there is no name to record, and nothing is charged.
  for (const Case& c : {Case{"empty", {}, {}, 1000, "couteau"},
                        Case{"fewer prices", {findSprite("gun"), findSprite("ak47")}, {-10}, 990, "couteaugun"},
                        Case{"no sprite", {nullptr}, {-10}, 1000, "couteau"}}) {
    SCOPED_TRACE(c.name);
    openShop(1000);
    // Replaced after openShop, because loading the scene fills both lists.
    menu().Armes = c.armes;
    menu().Prix = c.prix;
    for (int button : {1, 1, 0, 1}) menu().ArmeChoix(button);
    EXPECT_EQ(menu().choix, 0);
    menu().canvasArmesActive();
    buy();
    w.run(2);
    EXPECT_EQ(score(), c.scoreAfter);
    EXPECT_EQ(w->prefs().getString("Armes"), c.armesAfter);
  }
}

TEST_F(Shop, WithoutAManagerNothingIsSold) {
  openShop(1000, gunEntry);
  w->destroy(*w->find("Manager"));
  // The frame lets the removal of the manager take effect before the purchase is tried.
  w.run(1);
  buy();
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau");
}

}  // namespace
}  // namespace furtif
