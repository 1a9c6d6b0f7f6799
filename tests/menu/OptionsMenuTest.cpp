// The options panel of the menu driven through its buttons: every choice is stored at once and
// reads back the same after the program starts again; the control layout reaches the levels.
#include <gtest/gtest.h>

#include "engine/scene/SceneLoader.h"
#include "platform/GameOptions.h"
#include "platform/UI.h"
#include "player/PlayerBehavior.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

const std::string panel = "UI/Options/";

// Unlike the fixture menu, this loads the game's own scenes.json, so the object paths and button
// wiring tested are those of the real menu scene.
class OptionsMenuTest : public ::testing::Test {
 protected:
  OptionsMenuTest() : w(1, loadBuildList(test::asset("scenes.json"))) {}

  // Stored options have to be in place before this call. The panel is reached by pressing its
  // button in the level list, and the frame after the press lets the labels fill in.
  void openOptions() {
    w->loadSceneNow(0);
    w.run(1);
    test::press(*w, "UI/Niveaux/Options");
    w.run(1);
  }
  // Repeated presses all happen before the one frame that follows, so each must count by itself
  // without waiting for a label refresh.
  void press(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) test::press(*w, panel + name);
    w.run(1);
  }
  std::string shown(const std::string& name) { return w->find(panel + name)->getComponent<Text>()->text; }
  // The program closes and starts again on the same preferences file.
  void restart() {
    // The file path and the build list are copied before the world that holds them goes. The world
    // keeps a bare pointer to the preferences, so it is destroyed before them and made again after
    // them.
    const auto file = w.prefs->file();
    auto buildList = w->buildList();
    w.world.reset();
    w.prefs = std::make_unique<Preferences>(file);
    w.world = std::make_unique<World>(WorldOptions{.preferences = w.prefs.get(), .buildList = buildList});
  }
  Preferences& prefs() { return w->prefs(); }

  test::TestWorld w;
};

TEST_F(OptionsMenuTest, EveryChoiceIsStoredAndShownAgainAfterARestart) {
  openOptions();
  // Nothing is stored yet, so these are the defaults a first start shows.
  EXPECT_EQ(shown("VolumeValeur"), "100 %");
  EXPECT_EQ(shown("DaltonienBouton/Label"), "NON");
  EXPECT_EQ(shown("MarquesBouton/Label"), "OUI") << "marks show until turned off";
  EXPECT_EQ(shown("CommandesBouton/Label"), "VISÉE AU DOIGT") << "the levels' own layout";
  // A press moves a volume by 10 %: three bring the main one from 100 to 70, and one brings the
  // effects to 90.
  press("VolumeMoins", 3);
  press("EffetsMoins");
  press("DaltonienBouton");
  press("PleinEcranBouton");
  press("MarquesBouton");
  press("CommandesBouton");

  // From here on, what is shown can come only from the preferences file, since the world and the
  // Preferences object are both new.
  restart();
  openOptions();
  EXPECT_EQ(shown("VolumeValeur"), "70 %");
  EXPECT_EQ(shown("EffetsValeur"), "90 %");
  EXPECT_EQ(shown("DaltonienBouton/Label"), "OUI");
  EXPECT_EQ(shown("PleinEcranBouton/Label"), "OUI");
  EXPECT_EQ(shown("MarquesBouton/Label"), "NON");
  EXPECT_EQ(shown("CommandesBouton/Label"), "BOUTON D'ATTAQUE");
  // What the display components and the front end read.
  EXPECT_EQ(prefs().getInt("options.colorBlind"), 1);
  EXPECT_EQ(prefs().getInt("options.showMarks"), 0);
  EXPECT_EQ(prefs().getInt("options.fullscreen"), 1);
  // Layout 0 is the one labelled "BOUTON D'ATTAQUE"; 1, the levels' own, is "VISÉE AU DOIGT".
  EXPECT_EQ(prefs().getInt("JoystickNumber"), 0);
  EXPECT_FLOAT_EQ(options::volume(prefs(), options::masterVolumeKey), 0.7f);
  EXPECT_FLOAT_EQ(options::volume(prefs(), options::effectsVolumeKey), 0.9f);
}

TEST_F(OptionsMenuTest, VolumesStopAtSilenceAndAtFull) {
  openOptions();
  press("VolumePlus");
  EXPECT_EQ(shown("VolumeValeur"), "100 %");
  // Ten presses reach silence from 100 %, and the last two must change nothing. The volume is
  // stored as text with two decimals, and the exact "0.00" also rules out a small remainder or a
  // negative value.
  press("VolumeMoins", 12);
  EXPECT_EQ(shown("VolumeValeur"), "0 %");
  EXPECT_EQ(prefs().getString("options.masterVolume"), "0.00");
}

TEST_F(OptionsMenuTest, TheChosenLayoutReplacesTheLevelsOwn) {
  // Loads the level by name and returns the layout its player ends up with after one frame, by
  // which time a stored choice has replaced the scene's value.
  const auto layoutInDemoLevel = [this] {
    w->loadSceneNow(*w->sceneIndexOf("Niveau1"));
    w.run(1);
    return w->findWithTag("Player")->getComponent<PlayerBehavior>()->JoystickNumber;
  };
  EXPECT_EQ(layoutInDemoLevel(), 1) << "never chosen: the level's";
  openOptions();
  press("CommandesBouton");
  // The stored choice is 0, which must not be mistaken for "nothing stored": a missing key leaves
  // the level's 1 in place, as checked first.
  EXPECT_EQ(layoutInDemoLevel(), 0);
}

TEST_F(OptionsMenuTest, ARemapWaitsForAKeyAndTheDefaultsComeBack) {
  openOptions();
  EXPECT_EQ(shown("Touche0Valeur"), "↑ / W");
  EXPECT_EQ(shown("Touche4Valeur"), "1");
  press("Touche4Changer");
  // The key being waited for is stored as the name of its action, and an empty text means that
  // nothing is waited for. While it is set, the row shows the prompt instead of its key.
  EXPECT_EQ(prefs().getString("options.key.listen"), "weapon1");
  EXPECT_EQ(shown("Touche4Valeur"), "APPUIE SUR UNE TOUCHE");
  // What the front end does with the next key.
  options::assignKey(prefs(), *options::keyActionNamed("weapon1"), 'w');
  // The wait is ended by hand, as assignKey is called here without the front end; otherwise the
  // row would go on showing the prompt. W was also a key of the first action, so giving it to
  // weapon1 takes it away there: "↑ / W" becomes "↑".
  prefs().setString("options.key.listen", "");
  w.run(1);
  EXPECT_EQ(shown("Touche4Valeur"), "W");
  EXPECT_EQ(shown("Touche0Valeur"), "↑") << "a key serves one action";
  press("ParDefaut");
  EXPECT_EQ(shown("Touche0Valeur"), "↑ / W");
  EXPECT_EQ(shown("Touche4Valeur"), "1");
  // Leaving the panel while it waits gives up waiting: the next key plays.
  press("Touche6Changer");
  press("Retour");
  EXPECT_EQ(prefs().getString("options.key.listen"), "");
}

TEST(GameOptions, StoredVolumesReadSafely) {
  // Readable numbers are brought into 0 to 1, so "2" gives 1 and "-1" gives 0. Text that is not
  // wholly a number, such as "0.5x", gives full volume, and so do "nan" and "inf".
  const std::pair<const char*, float> cases[] = {
      {"0.5", 0.5f}, {"0", 0.0f}, {"1.00", 1.0f}, {"2", 1.0f}, {"-1", 0.0f},
      {"", 1.0f}, {"abc", 1.0f}, {"0.5x", 1.0f}, {"nan", 1.0f}, {"inf", 1.0f}};
  for (auto [text, volume] : cases) EXPECT_EQ(options::parseVolume(text), volume) << '"' << text << '"';
}

TEST(GameOptions, StoredKeyListsSkipUnknownNamesAndRepeats) {
  EXPECT_EQ(options::parseKeyList("up|w"), (std::vector<int>{keys::UpArrow, 'w'}));
  // Order is kept and the first mention wins: the unknown name, the empty item between the two
  // bars and the second "up" drop out, leaving two keys.
  EXPECT_EQ(options::parseKeyList("up|nonsense||up|left shift"), (std::vector<int>{keys::UpArrow, keys::LeftShift}));
  EXPECT_TRUE(options::parseKeyList("").empty());
}

}  // namespace
}  // namespace furtif
