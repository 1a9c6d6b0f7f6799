// The older menu in its shipped scene: the level picker, the panels and the direct purchase.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/Menu.h"
#include "platform/UI.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Indices 1 to 3 match the level numbers, so a test can compare the loaded index with the level
// picked. The three levels share one small file; the older menu itself is the shipped scene.
std::vector<SceneEntry> buildList() {
  return {{"Menu", test::fixture("scenes/menu.json")},
          {"Niveau1", test::fixture("scenes/level.json")},
          {"Niveau2", test::fixture("scenes/level.json")},
          {"Niveau3", test::fixture("scenes/level.json")},
          {"MenuClassique", test::asset("scenes/MenuClassique.json")}};
}
// Has to stay the position of "MenuClassique" in the build list above.
constexpr int legacyScene = 4;

class LegacyMenu : public ::testing::Test {
 protected:
  LegacyMenu() : w(1, buildList()) {}

  // The preferences are written before the load because the menu takes its starting values from
  // them. A second call loads the scene afresh, which tests use to start over with other values.
  void start(int niveau = 0, int score = 0, const char* armes = "couteau") {
    w->prefs().setInt("Niveau", niveau);
    w->prefs().setInt("Score", score);
    w->prefs().setString("Armes", armes);
    w->loadSceneNow(legacyScene);
    w.run(1);
  }
  // Looked up on each call, since a new `start()` replaces the object. Do not keep the reference
  // across one.
  Menu& menu() { return *w->find("Menu")->getComponent<Menu>(); }
  std::string text(const std::string& path) { return w->find(path)->getComponent<Text>()->text; }
  std::string shownLevel() { return text("UI/Menu/ChoixNiveau/Niveau"); }
  std::string price() { return text("UI/Menu/Armes/Prix"); }
  // Reads the object's own flag and ignores its parents, so a panel can count as active inside a
  // hidden canvas.
  bool active(const std::string& path) { return w->find(path)->activeSelf(); }
  // A requested load takes effect during a frame, so one is run before the index is read.
  int loadedAfterAFrame() {
    w.run(1);
    return w->currentSceneIndex();
  }

  test::TestWorld w;
};

TEST_F(LegacyMenu, StartUp) {
  // A stored level below 1 is raised to 1, both in the preferences and in the picker.
  start(-3);
  EXPECT_EQ(w->prefs().getInt("Niveau"), 1);
  EXPECT_EQ(menu().choixScene, 1);
  EXPECT_EQ(shownLevel(), "1");
  EXPECT_EQ(price(), std::to_string(menu().Prix[0]));
  EXPECT_EQ(menu().startName, "couteau");
  EXPECT_FALSE(active("UI/Menu/Armes/Image2"));
  EXPECT_EQ(menu().CChoix, 0);
}

// With 3 as the highest level, stepping up at "3" stays there. Stepping down passes 2 and 1 to
// "MENU" and stops, and the unknown button 5 leaves "MENU" as it is.
TEST_F(LegacyMenu, ThePickerStepsBetweenTheMenuAndTheHighestLevel) {
  start(3);
  struct Step {
    int button;
    const char* shown;
  };
  for (const Step& s : {Step{1, "3"}, Step{0, "2"}, Step{0, "1"}, Step{0, "MENU"}, Step{0, "MENU"}, Step{5, "MENU"},
                        Step{1, "1"}}) {
    SCOPED_TRACE(s.button);
    // Set to another value before each step, so the 1 checked below must come from this call.
    menu().CChoix = 2;
    menu().NiveauChoix(s.button);
    EXPECT_EQ(shownLevel(), s.shown);
    EXPECT_EQ(menu().CChoix, 1);
  }
}

TEST_F(LegacyMenu, PlayFromTheWeaponPanelFirstShowsTheLevelPanel) {
  start(3);
  // Steps from 3 to 2, so the load at the end shows that the picked level is used and not the
  // highest one.
  menu().NiveauChoix(0);
  menu().ArmeActive();
  EXPECT_TRUE(active("UI/Menu/Armes"));
  EXPECT_FALSE(active("UI/Menu/ChoixNiveau"));
  // With the weapon panel open this call only swaps the panels, and the frame below confirms that
  // no load was requested. The second call does the loading.
  menu().Jouer(1);
  EXPECT_TRUE(active("UI/Menu/ChoixNiveau"));
  EXPECT_FALSE(active("UI/Menu/Armes"));
  EXPECT_EQ(loadedAfterAFrame(), legacyScene);
  menu().Jouer(1);
  EXPECT_EQ(loadedAfterAFrame(), 2);
}

// With argument 0 the load happens even while the options panel is open. After one step down from
// level 1 the picker stands on "MENU", so the same call loads scene 0.
TEST_F(LegacyMenu, PlayZeroLoadsAtOnceAndTheMenuEntryLeadsBack) {
  start(1);
  menu().OptionActive();
  menu().Jouer(0);
  EXPECT_EQ(loadedAfterAFrame(), 1);
  start(1);
  menu().NiveauChoix(0);
  menu().Jouer(0);
  EXPECT_EQ(loadedAfterAFrame(), 0);
}

TEST_F(LegacyMenu, PanelsAndCanvases) {
  start(1);
  menu().OptionActive();
  EXPECT_TRUE(active("UI/Menu/Option"));
  EXPECT_FALSE(active("UI/Menu/ChoixNiveau"));
  EXPECT_EQ(menu().CChoix, 0);
  menu().Niveaux(0);
  EXPECT_TRUE(active("UI/Niveaux"));
  EXPECT_FALSE(active("UI/Menu"));
  // `active` looks at the object's own flag, so the options panel was really switched off and not
  // just hidden with its parent.
  EXPECT_FALSE(active("UI/Menu/Option"));
  menu().Niveaux(3);
  EXPECT_FALSE(active("UI/Niveaux"));
  EXPECT_TRUE(active("UI/Menu"));
}

TEST_F(LegacyMenu, EntriesFromTheFourthShowInTheSecondSlot) {
  start(1);
  const int last = static_cast<int>(menu().Armes.size()) - 1;
  // Index 3 is the first to use the second image, so fewer than four entries would leave that half
  // untested.
  ASSERT_GE(last, 3);
  // Goes one press past the end. `std::min` keeps the expected index at `last`, which shows that
  // the list stops there instead of wrapping round.
  for (int i = 1; i <= last + 1; ++i) {
    menu().ArmeChoix(1);
    const int shown = std::min(i, last);
    const bool second = shown >= 3;
    SCOPED_TRACE(shown);
    EXPECT_EQ(menu().choix, shown);
    EXPECT_EQ(active("UI/Menu/Armes/Image2"), second);
    EXPECT_EQ(active("UI/Menu/Armes/Image"), !second);
    const char* slot = second ? "UI/Menu/Armes/Image2" : "UI/Menu/Armes/Image";
    EXPECT_EQ(w->find(slot)->getComponent<Image>()->sprite, menu().Armes[shown]);
    EXPECT_EQ(price(), std::to_string(menu().Prix[shown]));
    EXPECT_EQ(menu().CChoix, 2);
  }
  // One press more than the way back needs, so the lower end is shown to hold as well.
  for (int i = 0; i <= last; ++i) menu().ArmeChoix(0);
  EXPECT_EQ(menu().choix, 0);
}

TEST_F(LegacyMenu, BuyingAtExactlyThePriceLeavesNothing) {
  start(1, 0);
  // The price comes from the scene, so a first `start()` is needed to read it and a second one to
  // begin with exactly that score.
  const int cost = menu().Prix[0];
  w->prefs().setInt("Score", cost);
  start(1, cost);
  menu().Achter();
  EXPECT_EQ(w->prefs().getInt("Score"), 0);
  // Owned weapons are kept as one string with names appended directly, without a separator.
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau" + menu().Armes[0]->name);
  EXPECT_EQ(menu().Prix[0], 0);
  w.run(1);
  EXPECT_EQ(price(), "0");
  EXPECT_FALSE(menu().achete);
  menu().Achter();  // owned now: nothing more
  EXPECT_EQ(w->prefs().getInt("Score"), 0);
  EXPECT_EQ(menu().startName, "couteau");  // refreshed only by the next load
}

// A negative `scoreBelowPrice` means more than enough: -1000 gives the price plus 1000, so
// ownership alone explains the second refusal.
TEST_F(LegacyMenu, RefusedPurchases) {
  struct Case {
    const char* name;
    int scoreBelowPrice;
    bool owned;
  };
  for (const Case& c : {Case{"one point short", 1, false}, Case{"owned", -1000, true}}) {
    SCOPED_TRACE(c.name);
    start(1);
    // Read while the entry is still unowned, because an owned one has its price set to 0.
    const int cost = menu().Prix[0];
    const std::string armes = c.owned ? "couteau" + menu().Armes[0]->name : "couteau";
    start(1, cost - c.scoreBelowPrice, armes.c_str());
    menu().Achter();
    EXPECT_EQ(w->prefs().getInt("Score"), cost - c.scoreBelowPrice);
    EXPECT_EQ(w->prefs().getString("Armes"), armes);
    EXPECT_FALSE(menu().achete);
  }
}

// "gun" is recognised inside "couteaugun", since the names are stored end to end.
TEST_F(LegacyMenu, AnOwnedEntryReadsZero) {
  start(1, 0, "couteaugun");
  ASSERT_EQ(menu().Armes[0]->name, "gun");
  w.run(1);
  EXPECT_EQ(price(), "0");
}

}  // namespace
}  // namespace furtif
