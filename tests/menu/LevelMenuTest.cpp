// The pause and the shop a level's HUD takes, in a bare level: through their buttons, as taps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu/NewMenu.h"
#include "platform/UI.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// Drives the HUD, the pause and the shop by pressing their buttons. The panels share the world's
// time scale: pausing sets it to 0, and visiting the shop must not change that.
class LevelMenu : public ::testing::Test {
 protected:
  LevelMenu()
      : w(1, {{"Menu", test::fixture("scenes/menu.json")}, {"Niveau1", test::fixture("scenes/level_menu.json")}}) {}

  void startLevel(int score = 0) {
    w->prefs().setInt("Score", score);
    w->loadSceneNow(1);
    w.run(1);
  }
  // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
  // checks.
  void press(const std::string& path) {
    GameObject* object = w->find(path);
    ASSERT_NE(object, nullptr) << path;
    ASSERT_TRUE(object->getComponent<Button>()->press()) << path;
  }
  // Takes the parents into account, so it tells whether an object can really be seen.
  bool active(const std::string& path) { return w->find(path)->activeInHierarchy(); }

  test::TestWorld w;
};

TEST_F(LevelMenu, PauseStopsTimeAndResumeRestartsIt) {
  startLevel();
  EXPECT_EQ(w->find("HUD/Score")->getComponent<Text>()->text, "SCORE : 0");
  press("HUD/BoutonPause");
  EXPECT_EQ(w->time().timeScale(), 0.0f);
  EXPECT_TRUE(active("MenuNiveau/Pause"));
  press("MenuNiveau/Pause/Reprendre");
  EXPECT_EQ(w->time().timeScale(), 1.0f);
  EXPECT_FALSE(active("MenuNiveau/Pause"));
}

// The shop covers the game view, so the HUD and joystick go away with it and return on leaving.
// The pause panel comes back too, and time stays stopped until the player resumes.
TEST_F(LevelMenu, TheShopOpensOverThePauseAndGivesTheGameViewBack) {
  startLevel(1000);
  press("HUD/BoutonPause");
  press("MenuNiveau/Pause/Boutique");
  EXPECT_TRUE(active("MenuNiveau/Boutique"));
  EXPECT_FALSE(active("HUD"));
  EXPECT_FALSE(active("Joystick"));
  EXPECT_TRUE(active("MenuNiveau/Boutique/Image1"));
  press("MenuNiveau/Boutique/Acheter");
  press("MenuNiveau/ValidationAchat/Oui");
  EXPECT_FALSE(active("MenuNiveau/ValidationAchat"));
  EXPECT_LT(w->prefs().getInt("Score"), 1000);
  EXPECT_NE(w->prefs().getString("Armes"), "couteau");
  press("MenuNiveau/Boutique/Retour");
  EXPECT_FALSE(active("MenuNiveau/Boutique"));
  EXPECT_TRUE(active("HUD"));
  EXPECT_TRUE(active("Joystick"));
  EXPECT_TRUE(active("MenuNiveau/Pause"));
  EXPECT_EQ(w->time().timeScale(), 0.0f);
}

TEST_F(LevelMenu, BackToTheMainMenu) {
  startLevel();
  press("HUD/BoutonPause");
  press("MenuNiveau/Pause/Menu");
  // The first frame performs the load. The second lets the menu's objects run, and only then is
  // the time scale checked.
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 0);
  w.run(1);
  EXPECT_EQ(w->time().timeScale(), 1.0f);  // the menu's manager starts time again
}

}  // namespace
}  // namespace furtif
