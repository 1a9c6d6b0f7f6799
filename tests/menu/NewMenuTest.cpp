// The main menu in a small fixture scene: start-up with the stored keys, the level list and the
// confirmation, every canvas switch, and the pause counter shared by Pause and PauseButton.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "menu/NewMenu.h"
#include "platform/UI.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using ::testing::ElementsAre;

// Scene 0 is the fixture menu; scenes 1 to 12 are levels.
std::vector<SceneEntry> buildList() {
  // A scene's index is its level number: Menu sits at 0 and Niveau1 to Niveau12 follow at 1 to 12,
  // 13 entries in all. The twelve levels share one fixture file, so tests tell them apart by
  // index, not by content.
  std::vector<SceneEntry> list{{"Menu", test::fixture("scenes/menu.json")}};
  for (int i = 1; i <= 12; ++i) list.push_back({"Niveau" + std::to_string(i), test::fixture("scenes/level.json")});
  return list;
}

class MainMenu : public ::testing::Test {
 protected:
  MainMenu() : w(1, buildList()) {}

  // Stored keys have to be set before this call, because the menu reads and mends them while it
  // starts. Preferences outlive the reload, so a test can call this again to see a fresh menu on
  // the same keys.
  void startMenu() {
    w->loadSceneNow(0);
    w.run(1);
  }
  // Looked up again at each call, so that after another startMenu the tests reach the menu of the
  // scene loaded last.
  NewMenu& menu() { return *w->find("Menu")->getComponent<NewMenu>(); }
  Dropdown& list() { return *w->find("Niveaux/Liste")->getComponent<Dropdown>(); }
  std::vector<std::string> entries() {
    std::vector<std::string> texts;
    for (const auto& option : list().options) texts.push_back(option.text);
    return texts;
  }
  bool active(const std::string& path) { return w->find(path)->activeSelf(); }
  // Chooses `entry` in the list, plays, confirms, and runs the frame that loads.
  int playEntry(int entry) {
    // The order matters: choosing sets the caption, Jouer reads the level number from that
    // caption, and ConfirmationJouer(0) accepts it. The load itself waits for the next frame, so
    // the scene index is read after the run.
    list().choose(entry);
    menu().Jouer();
    menu().ConfirmationJouer(0);
    w.run(1);
    return w->currentSceneIndex();
  }

  test::TestWorld w;
};

TEST_F(MainMenu, FirstRunUnlocksLevelOneAndGivesTheKnife) {
  startMenu();
  EXPECT_EQ(w->prefs().getInt("Niveau"), 1);
  EXPECT_EQ(w->prefs().getString("Armes"), "couteau");
  EXPECT_EQ(menu().startName, "couteau");
  // The list has "MENU" first, then one entry per unlocked level, so with level 1 unlocked it
  // holds two.
  EXPECT_THAT(entries(), ElementsAre("MENU", "NIVEAU 1"));
  EXPECT_EQ(w->find("Niveaux/Liste/Caption")->getComponent<Text>()->text, "MENU");
  EXPECT_EQ(w->find("Score")->getComponent<Text>()->text, "SCORE : 0");
}

// niveau and armes are stored before the start; the other numbers and text are what the start must
// leave behind. The entries count includes "MENU".
struct StoredCase {
  const char* name;
  int niveau;
  const char* armes;
  int niveauAfter;
  std::size_t entries;
  const char* armesAfter;
};

TEST_F(MainMenu, StartUpReadsAndMendsTheStoredKeys) {
  for (const StoredCase& c : {
           // Twelve unlocked levels give 12 + 1 = 13 entries. Levels below 1 become 1 and a blank
           // weapon list becomes the knife, while other stored values stay as they are: INT_MAX
           // remains stored although the list ends at 99 + 1 = 100 entries.
           StoredCase{"twelve levels", 12, "couteaugun", 12, 13, "couteaugun"},
           StoredCase{"a negative level", -4, "", 1, 2, "couteau"},
           StoredCase{"white space only", 0, " \t\n", 1, 2, "couteau"},
           StoredCase{"unknown weapon names are kept", 2, "fusilxyz", 2, 3, "fusilxyz"},
           // The captions hold two digits, so the list stops at level 99 whatever is stored.
           StoredCase{"a huge level", INT_MAX, "couteau", INT_MAX, 100, "couteau"},
       }) {
    SCOPED_TRACE(c.name);
    w->prefs().setInt("Niveau", c.niveau);
    w->prefs().setString("Armes", c.armes);
    startMenu();
    EXPECT_EQ(w->prefs().getInt("Niveau"), c.niveauAfter);
    // sceneName is a number here: the unlocked level after mending.
    EXPECT_EQ(menu().sceneName, c.niveauAfter);
    EXPECT_EQ(entries().size(), c.entries);
    // Because "MENU" takes index 0, the last caption carries the entry count less one: 13 entries
    // end in "NIVEAU 12" and 100 end in "NIVEAU 99".
    EXPECT_EQ(entries().back(), c.entries == 2 ? "NIVEAU 1" : "NIVEAU " + std::to_string(c.entries - 1));
    EXPECT_EQ(w->prefs().getString("Armes"), c.armesAfter);
  }
}

TEST_F(MainMenu, TheChosenEntryIsTheSceneThatLoads) {
  struct Case {
    int entry;
    int scene;
  };
  // Entries 12 and 10 need both digits read: taking one digit alone would load another scene.
  // Entry 0 is "MENU", which has no number; the menu is started anew for each case, so its choice
  // is still 0 and scene 0 loads instead of the level played just before.
  for (const Case& c : {Case{12, 12}, Case{4, 4}, Case{10, 10}, Case{1, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.entry);
    w->prefs().setInt("Niveau", 12);
    startMenu();
    EXPECT_EQ(playEntry(c.entry), c.scene);
  }
}

TEST_F(MainMenu, AnEntryWithoutANumberKeepsThePreviousChoice) {
  w->prefs().setInt("Niveau", 5);
  startMenu();
  list().choose(3);
  menu().Jouer();
  EXPECT_TRUE(active("ValidationNiveau"));
  // 1 declines: the dialog closes and the level list returns, but the choice of 3 is kept. Playing
  // "MENU" afterwards therefore loads scene 3.
  menu().ConfirmationJouer(1);
  EXPECT_FALSE(active("ValidationNiveau"));
  EXPECT_TRUE(active("Niveaux"));
  EXPECT_EQ(playEntry(0), 3);

  startMenu();
  // A caption counts when all that follows the word is a number: "NIVEAU 1x" is not read as 1. The
  // choice stays at the 0 of a fresh menu, and the confirmation still opens.
  for (const char* caption : {"NIVEAU", "NIVEAU 1x", "NIVEAU -", ""}) {
    w->find("Niveaux/Liste/Caption")->getComponent<Text>()->text = caption;
    menu().Jouer();
    EXPECT_EQ(menu().niveauChoix, 0) << caption;
    EXPECT_TRUE(active("ValidationNiveau")) << caption;
  }
}

TEST_F(MainMenu, OtherConfirmationValuesDoNothing) {
  startMenu();
  list().choose(1);
  menu().Jouer();
  // 0 accepts and 1 declines. After 2 and -1 a frame is run as well, since a load requested by
  // mistake would show up only then.
  menu().ConfirmationJouer(2);
  menu().ConfirmationJouer(-1);
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 0);
  EXPECT_TRUE(active("ValidationNiveau"));
  EXPECT_FALSE(active("Niveaux"));
}

TEST_F(MainMenu, LastGameAndFirstGame) {
  w->prefs().setInt("Niveau", 7);
  startMenu();
  // Neither button asks for confirmation. LastGame goes to the stored level, 7, and FirstGame to
  // scene 1 although 7 is still stored.
  menu().LastGame();
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 7);
  startMenu();
  menu().FirstGame();
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 1);
}

TEST_F(MainMenu, AStoredLevelBeyondTheBuildListIsLoggedAndTheMenuStays) {
  // Start-up does not limit the stored level to the build list, so 40 reaches the loader, whose
  // last valid index is 12. The refusal comes in the frame that would have loaded, and the current
  // scene stays.
  w->prefs().setInt("Niveau", 40);
  startMenu();
  menu().LastGame();
  w.run(1);
  EXPECT_EQ(w->currentSceneIndex(), 0);
  EXPECT_TRUE(w->log().contains("error: cannot load scene 40: the build list has 13 scenes"));
}

// The objects every switch of the table names, in its column order.
const std::vector<std::string> canvases{"Niveaux", "Boutique", "Options", "Joystick", "HUD",
                                        "ValidationNiveau", "ValidationAchat", "PasDeConnexion", "Erreur"};

TEST_F(MainMenu, CanvasSwitches) {
  struct Case {
    const char* name;
    void (NewMenu::*operation)();
    // '1' on, '0' off, '-' unchanged, per object of `canvases`.
    std::string expected;
  };
  // Read against `canvases`, "100000-0-" means Niveaux on, Boutique to ValidationNiveau off,
  // ValidationAchat untouched, PasDeConnexion off and Erreur untouched.
  for (const Case& c : {Case{"canvasGameActive", &NewMenu::canvasGameActive, "100000-0-"},
                        Case{"canvasOptionsActive", &NewMenu::canvasOptionsActive, "00100----"},
                        Case{"Jouer", &NewMenu::Jouer, "000001---"},
                        Case{"erreur404", &NewMenu::erreur404, "0001100-0"},
                        Case{"canvasArmesActive", &NewMenu::canvasArmesActive, "01000--0-"}}) {
    SCOPED_TRACE(c.name);
    // Both starting states are needed to tell "unchanged" from a switch: an object already off
    // looks the same whether the operation turned it off or ignored it.
    for (bool before : {false, true}) {
      startMenu();
      // This must come after startMenu, which loads the scene again and would undo the states set
      // here.
      for (const auto& path : canvases) w->find(path)->setActive(before);
      (menu().*c.operation)();
      for (std::size_t i = 0; i < canvases.size(); ++i) {
        const bool expected = c.expected[i] == '-' ? before : c.expected[i] == '1';
        EXPECT_EQ(active(canvases[i]), expected) << canvases[i] << " from " << before;
      }
    }
  }
}

TEST_F(MainMenu, CanvasGameActiveGoesOnPastMissingObjects) {
  startMenu();
  w->find("Niveaux")->setActive(false);
  w->find("Options")->setActive(true);
  // With two canvases missing, the switch must skip them and still reach the others. Niveaux and
  // Options start in the opposite of their expected states, so a switch that stopped early would
  // show.
  menu().canvasArmes = nullptr;
  menu().canvasJoystick = nullptr;
  menu().canvasGameActive();
  EXPECT_TRUE(active("Niveaux"));
  EXPECT_FALSE(active("Options"));
}

TEST_F(MainMenu, PauseButtonTwiceStopsTimeThenRestartsIt) {
  startMenu();
  // The counter decides what a press does: at 0 it stops time, shows Pause and goes to 1; at 1 it
  // undoes all that and returns to 0.
  menu().PauseButton();
  EXPECT_EQ(w->time().timeScale(), 0.0f);
  EXPECT_TRUE(active("Pause"));
  EXPECT_EQ(menu().pauseCount(), 1);
  menu().PauseButton();
  EXPECT_EQ(w->time().timeScale(), 1.0f);
  EXPECT_FALSE(active("Pause"));
  EXPECT_EQ(menu().pauseCount(), 0);
}

TEST_F(MainMenu, PauseAndPauseButtonShareOneCounter) {
  startMenu();
  w->find("HUD")->setActive(true);
  menu().Pause();
  EXPECT_TRUE(active("Niveaux"));
  EXPECT_FALSE(active("HUD"));
  EXPECT_EQ(w->time().timeScale(), 1.0f);  // opening the menu does not stop time
  EXPECT_EQ(menu().pauseCount(), 1);
  // The counter is already 1 from Pause, so this press takes the resuming branch: the count drops
  // to 0 and time runs on. It does not touch the level list, which stays open.
  menu().PauseButton();
  EXPECT_TRUE(active("Niveaux"));
  EXPECT_EQ(w->time().timeScale(), 1.0f);
  EXPECT_FALSE(active("Pause"));
  EXPECT_EQ(menu().pauseCount(), 0);

  menu().PauseButton();
  menu().Pause();  // acts on what PauseButton left: back to the game view
  EXPECT_FALSE(active("Niveaux"));
  EXPECT_TRUE(active("HUD"));
  EXPECT_TRUE(active("Joystick"));
  EXPECT_EQ(menu().pauseCount(), 0);
}

TEST_F(MainMenu, AGameViewSwitchThatFailsLeavesTheCounter) {
  startMenu();
  menu().Pause();
  // With the counter at 1, the second Pause goes back to the game view and meets the missing
  // object on its way. The counter moves only once the switch has succeeded, so it stays at 1 and
  // what came earlier, such as Joystick, stays switched.
  menu().canvasGameThis = nullptr;
  menu().Pause();
  EXPECT_EQ(menu().pauseCount(), 1);
  EXPECT_TRUE(active("Joystick"));       // switched before the missing one
  EXPECT_FALSE(active("ValidationNiveau"));
  menu().erreur404();
  // In the table above erreur404 turns Erreur off. With canvasGameThis missing it stops before
  // getting that far, so an Erreur switched on by hand stays on.
  w->find("Erreur")->setActive(true);
  menu().erreur404();
  EXPECT_TRUE(active("Erreur"));
}

TEST_F(MainMenu, TheScoreLabelFollowsTheStoredScoreNextFrame) {
  startMenu();
  for (int score : {1000, -5, INT_MAX, INT_MIN}) {
    w->prefs().setInt("Score", score);
    // The label and currentScore are refreshed by the frame work, so a score stored between frames
    // shows after the next one. The two extremes check that nothing is clamped or wrapped.
    w.run(1);
    EXPECT_EQ(w->find("Score")->getComponent<Text>()->text, "SCORE : " + std::to_string(score));
    EXPECT_EQ(menu().currentScore, score);
  }
}

}  // namespace
}  // namespace furtif
