// The shipped menu scenes driven through their buttons and drop-down, as a player's taps do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/SceneLoader.h"
#include "menu/NewMenu.h"
#include "platform/GameSettings.h"
#include "platform/UI.h"
#include <nlohmann/json.hpp>

#include "tests/support/HttpServers.h"
#include "tests/support/Dump.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Runs the shipped build list and menu, mostly by pressing buttons. A press changes panels at
// once, so these are checked directly afterwards; loading a scene or refreshing a price label
// needs a frame first.
class MenuScene : public ::testing::Test {
 protected:
  MenuScene() : w(1, loadBuildList(test::asset("scenes.json"))) {
    GameSettings settings;
    // Nothing answers at this address, so the check for a connection fails the same way on every
    // machine, with or without a network.
    settings.connectivityUrl = test::closedPortUrl();
    w->service<Settings>().setGame(settings);
  }

  void startMenu() {
    w->loadSceneNow(0);
    w.run(1);
  }
  // Fails with the path if the object is missing or its button does not accept the press. The
  // ASSERT ends just this helper, not the test.
  void press(const std::string& path) {
    GameObject* object = w->find(path);
    ASSERT_NE(object, nullptr) << path;
    ASSERT_TRUE(object->getComponent<Button>()->press()) << path;
  }
  // An object under a hidden panel counts as inactive, which is what a player would see.
  bool active(const std::string& path) { return w->find(path)->activeInHierarchy(); }
  NewMenu& menu() { return *w->find("Menu")->getComponent<NewMenu>(); }

  test::TestWorld w;
};

TEST_F(MenuScene, TheBuildListOpensOnTheMenuAndKeepsTheDemoByName) {
  ASSERT_GE(w->buildList().size(), 3u);
  EXPECT_EQ(w->buildList()[0].name, "Menu");
  EXPECT_EQ(w->buildList()[1].name, "Niveau1");
  EXPECT_TRUE(w->sceneIndexOf("Demo").has_value());
  EXPECT_TRUE(w->sceneIndexOf("MenuClassique").has_value());
}

// Refuses the confirmation once before accepting it, so that "Non" is shown to return to the level
// list with the choice intact.
TEST_F(MenuScene, PickALevelConfirmAndLandInIt) {
  startMenu();
  w->find("UI/Niveaux/Liste")->getComponent<Dropdown>()->choose(1);
  EXPECT_EQ(w->find("UI/Niveaux/Liste/Caption")->getComponent<Text>()->text, "NIVEAU 1");
  press("UI/Niveaux/Jouer");
  EXPECT_TRUE(active("UI/ValidationNiveau"));
  EXPECT_FALSE(active("UI/Niveaux"));
  press("UI/ValidationNiveau/Non");
  EXPECT_TRUE(active("UI/Niveaux"));
  press("UI/Niveaux/Jouer");
  press("UI/ValidationNiveau/Oui");
  w.run(1);
  EXPECT_EQ(w->currentSceneName(), "Niveau1");
}

TEST_F(MenuScene, BuyAWeaponThroughTheShopButtons) {
  // Stored before the menu is loaded, so the shop starts with this score.
  w->prefs().setInt("Score", 5000);
  startMenu();
  press("UI/Niveaux/Boutique");
  EXPECT_TRUE(active("UI/Boutique"));
  EXPECT_TRUE(active("UI/Boutique/Image1"));
  // Name and price are copied before the purchase, so the checks below do not depend on what
  // buying does to the lists.
  const std::string first(menu().Armes[0]->name);
  const int value = menu().Prix[0];
  press("UI/Boutique/Acheter");
  EXPECT_TRUE(active("UI/ValidationAchat"));
  press("UI/ValidationAchat/Oui");
  EXPECT_FALSE(active("UI/ValidationAchat"));
  EXPECT_TRUE(active("UI/Boutique"));
  // Prices are negative here and are added to the score: an entry of -300 would leave 4700.
  EXPECT_EQ(w->prefs().getInt("Score"), 5000 + value);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau" + first);
  // The label is brought up to date by the next frame, unlike the preferences, which change with
  // the press.
  w.run(1);
  EXPECT_EQ(w->find("UI/Boutique/Prix")->getComponent<Text>()->text, "ACHETÉ");
  press("UI/Boutique/Retour");
  EXPECT_TRUE(active("UI/Niveaux"));
  EXPECT_FALSE(active("UI/Boutique"));
}

TEST_F(MenuScene, TheShopSellsTheSixFirearmsAtRisingPricesAndTheVideo) {
  startMenu();
  std::vector<std::string> names;
  for (const auto& sprite : menu().Armes) names.push_back(sprite->name);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("gun", "mitraillette", "ak47", "shotgun", "bazooka",
                                                     "silencieux", "playVideo"));
  ASSERT_EQ(menu().Prix.size(), names.size());
  // With negative prices, a smaller number is a higher cost. The loop compares entries 1 to 5 with
  // the one before and leaves out the last of the seven, the video.
  for (std::size_t i = 1; i + 1 < names.size(); ++i) EXPECT_LT(menu().Prix[i], menu().Prix[i - 1]) << names[i];
  // The video's value is positive, so it adds to the score instead of costing something.
  EXPECT_GT(menu().Prix.back(), 0);
}

TEST_F(MenuScene, TheVideoWithoutNetworkShowsTheNoticeAndItsButtonReopensTheShop) {
  startMenu();
  press("UI/Niveaux/Boutique");
  while (menu().choix + 1 < static_cast<int>(menu().Armes.size())) press("UI/Boutique/Suivant");
  press("UI/Boutique/Acheter");
  // The notice is expected without running a frame, and its button has to lead back to the shop
  // rather than to the level list.
  press("UI/ValidationAchat/Oui");
  EXPECT_TRUE(active("UI/PasDeConnexion"));
  press("UI/PasDeConnexion/Ok");
  EXPECT_FALSE(active("UI/PasDeConnexion"));
  EXPECT_TRUE(active("UI/Boutique"));
}

TEST_F(MenuScene, TheOptionsLeadToTheOlderMenuAndItsMenuEntryLeadsBack) {
  startMenu();
  press("UI/Niveaux/Options");
  EXPECT_TRUE(active("UI/Options"));
  press("UI/Options/AncienMenu");
  w.run(1);
  EXPECT_EQ(w->currentSceneName(), "MenuClassique");
  // The first frame loaded the older menu; this one lets it start before its buttons are pressed.
  w.run(1);
  // The stored level starts at the lowest value, so one step down reaches the menu entry and
  // playing it loads scene 0.
  press("UI/Menu/ChoixNiveau/Moins");
  press("UI/Menu/Jouer");
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 0);
}

// The committed scripts: the program starts at scene 0 and ends in the first level; the weapon
// bought in the shop is then chosen there from the HUD's selector.
TEST(MenuScripts, PickALevelOrBuyAWeaponThenPlay) {
  // `frames` has to be long enough for the script to finish and the level to be running, since the
  // dump shows the state after the last frame.
  struct Case {
    const char* script;
    int frames;
    const char* armes;
    int score;
    int weapon;  // the player's in the level
  };
  // The second script ends with the bought weapon added to the starting one, 500 points left and
  // weapon 7 in the player's hand. The first buys nothing and keeps weapon 0.
  for (const Case& c : {Case{"scripts/menu_play.json", 6, "couteau", 0, 0},
                        Case{"scripts/menu_shop.json", 14, "couteausilencieux", 500, 7}}) {
    SCOPED_TRACE(c.script);
    test::TempFolder folder;
    const auto dump = folder / "dump.json";
    // The preferences file is new for each row, so nothing bought or reached in one run carries
    // over to the other.
    const auto result = test::runFurtif({"sim", "--scene", "0", "--frames", std::to_string(c.frames), "--prefs",
                                         (folder / "prefs.sqlite3").string(), "--script",
                                         test::asset(c.script).string(), "--dump", dump.string(), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = nlohmann::json::parse(test::readText(dump.string()));
    EXPECT_EQ(json["scene"]["name"], "Niveau1");
    EXPECT_EQ(json["preferences"]["Armes"], c.armes);
    // Falls back to 0 because the score may never have been stored when nothing was earned or
    // bought.
    EXPECT_EQ(json["preferences"].value("Score", 0), c.score);
    EXPECT_EQ(test::fieldsOf(json, "Player", "PlayerBehavior")["currentWeapon"], c.weapon);
  }
}

}  // namespace
}  // namespace furtif
