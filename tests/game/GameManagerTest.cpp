/*
 * Runs the game manager inside a real fixture level and checks what it does to the scene, the
 * stored keys and the ad service. Loading the level creates the manager and publishes it as
 * GameManager::myslf; the first frame then runs its start, which reads the stored keys, so a test
 * must set those before startLevel. Calls go through the manager's static functions or the
 * published instance, and results are read back from scene objects by path, from the preferences
 * and from its fields. A reload replaces the manager at the next frame, so a Ref taken earlier
 * turns empty. The weapon display tests count frames against the manager's image timer, which the
 * first frame already advances.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <tuple>
#include <nlohmann/json.hpp>

#include "game/GameManager.h"
#include "platform/Ads.h"
#include "platform/GameSettings.h"
#include "platform/Tween.h"
#include "platform/UI.h"
#include "tests/support/RunFurtif.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// The fixture level is scene 1 of a two-scene build list, so reloads have an index to go to.
std::vector<SceneEntry> buildList() {
  // Both entries load the same file, so a reload that went to the wrong one would show in the
  // current scene index and not in the objects.
  return {{"Menu", test::fixture("scenes/level.json")}, {"Niveau1", test::fixture("scenes/level.json")}};
}

// A world with the level not yet loaded, plus readers that look objects up by path on each call,
// so that they find the new objects after a reload.
class Level : public ::testing::Test {
 protected:
  Level() : w(1, buildList()) {}

  // Loads the level and runs its first frame (start-up), after `prepare` set the stored keys.
  void startLevel(float dt = 0.02f) {
    // Loading creates the objects, and the frame after it runs their start. Tests that must change
    // the scene between the two call these steps themselves.
    w->loadSceneNow(1);
    w.run(1, dt);
  }
  GameManager& manager() {
    EXPECT_TRUE(GameManager::myslf);
    return *GameManager::myslf;
  }
  // Finds inactive objects too; the checks that something is hidden rely on it.
  GameObject& object(const char* path) {
    GameObject* found = w->find(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  std::string text(const char* path) { return object(path).getComponent<Text>()->text; }
  std::string sprite(const char* path) {
    const auto& s = object(path).getComponent<Image>()->sprite;
    return s ? s->name : "(none)";
  }
  // Reads the object's own switch: a child left on under a hidden parent still counts as active.
  bool active(const char* path) { return object(path).activeSelf(); }
  // Keeps the order of the children in the scene, which the ElementsAre checks depend on. Deeper
  // descendants aren't visited.
  std::vector<std::string> activeChildren(const char* path) {
    std::vector<std::string> names;
    for (Transform* child : object(path).transform().children()) {
      if (child->gameObject().activeSelf()) names.push_back(child->gameObject().name());
    }
    return names;
  }

  test::TestWorld w;
};

// With no key stored the score starts at 0 and the knife's pictures are chosen. Start must not
// create the error key when it finds none.
TEST_F(Level, FirstRunStartsAtZeroWithTheKnifeInTheSummary) {
  startLevel();
  EXPECT_EQ(manager().currentScore, 0);
  EXPECT_EQ(text("HUD/Score"), "0");
  EXPECT_EQ(text("HUD/ScoreBG"), "0");
  EXPECT_FALSE(active("HUD/Erreur"));
  EXPECT_FALSE(w->prefs().hasKey("Erreur404"));
  EXPECT_FALSE(active("HUD/RestartMessage"));
  EXPECT_FALSE(active("HUD/RestartPub"));
  EXPECT_FALSE(active("HUD/TextPub"));
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_couteau");
  EXPECT_EQ(sprite("HUD/ImageSelector"), "couteau");
}

// A time scale of 0 left over from a pause would freeze the new level, so start puts it back to 1.
// A negative score is restored as stored.
TEST_F(Level, StartResetsTheTimeScaleAndRestoresTheScore) {
  w->prefs().setInt("Score", -42);
  w->time().setTimeScale(0.0f);
  startLevel();
  EXPECT_EQ(w->time().timeScale(), 1.0f);
  EXPECT_EQ(text("HUD/Score"), "-42");
}

struct ErrorFlagCase {
  const char* stored;
  bool shown;
  const char* after;
  friend void PrintTo(const ErrorFlagCase& c, std::ostream* out) { *out << "stored '" << c.stored << "'"; }
};

class ErrorFlag : public Level, public ::testing::WithParamInterface<ErrorFlagCase> {};

// The stored text is compared whole, with case and spaces. A match shows the notice and rewrites
// the key as false, so the next start stays quiet; any other text here is left as it was.
TEST_P(ErrorFlag, OnlyExactlyTrueShowsTheNoticeOnce) {
  const ErrorFlagCase& c = GetParam();
  w->prefs().setString("Erreur404", c.stored);
  startLevel();
  EXPECT_EQ(active("HUD/Erreur"), c.shown);
  EXPECT_EQ(w->prefs().getString("Erreur404"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Level, ErrorFlag,
                         ::testing::Values(ErrorFlagCase{"true", true, "false"}, ErrorFlagCase{"True", false, "True"},
                                           ErrorFlagCase{"TRUE", false, "TRUE"}, ErrorFlagCase{"false", false, "false"},
                                           ErrorFlagCase{" true", false, " true"}, ErrorFlagCase{"truex", false, "truex"},
                                           ErrorFlagCase{"tru", false, "tru"}),
                         [](const auto& info) {
                           std::string name;
                           // Test names may hold just letters, digits and underscores, so the
                           // space in ' true' becomes an underscore. The cast is needed because
                           // isalnum is undefined for a negative char.
                           for (char c : std::string(info.param.stored)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return "stored_" + name;
                         });

// 1000 - 300 gives 700 in both labels and in the stored key within the call itself, with no frame
// in between. The pop sets the scale to 2.5 at once and then springs back to 1.
TEST_F(Level, AddScoreShowsStoresAndPopsTheLabel) {
  w->prefs().setInt("Score", 1000);
  startLevel();
  GameManager::AddScore(-300);
  EXPECT_EQ(text("HUD/Score"), "700");
  EXPECT_EQ(text("HUD/ScoreBG"), "700");
  EXPECT_EQ(w->prefs().getInt("Score"), 700);
  GameObject& label = object("HUD/ScoreBG");
  EXPECT_EQ(label.transform().localScale(), Vector3(2.5f));
  EXPECT_EQ(object("HUD/Score").transform().localScale(), Vector3(1.0f));  // only the second label pops
  w.run(30);  // 0.6 s: past the delay and the spring
  EXPECT_NEAR(label.transform().localScale().x, 1.0f, 1e-4f);
}

// The score saturates at the 32-bit limits instead of wrapping around.
TEST_F(Level, TheScoreStopsAtTheThirtyTwoBitLimits) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  // The first two sums pass a limit by 50 and stop there. The other two must come out exact: the
  // largest plus the smallest value is -1, and the last sum lands on the limit itself.
  for (const auto& [stored, added, expected] : {std::tuple{most - 50, 100, most}, std::tuple{least + 50, -100, least},
                                                std::tuple{most, least, -1}, std::tuple{most - 100, 100, most}}) {
    w->prefs().setInt("Score", stored);
    // Loading again in each round makes a new manager that reads the score just stored.
    startLevel();
    GameManager::AddScore(added);
    EXPECT_EQ(manager().currentScore, expected) << stored << " + " << added;
    EXPECT_EQ(w->prefs().getInt("Score"), expected);
    EXPECT_EQ(text("HUD/Score"), std::to_string(expected));
  }
}

// 0.16 s is past the 0.1 s delay, so the label has begun to shrink. A further score puts it back
// to 2.5 and replaces the running tween; a second tween beside the first would pull on the same
// scale. Three scores of 100 make 300.
TEST_F(Level, ASecondScoreInTheSameFrameRestartsThePop) {
  startLevel();
  GameObject& label = object("HUD/ScoreBG");
  GameManager::AddScore(100);
  w.run(8);  // 0.16 s: the first pop is under way
  ASSERT_LT(label.transform().localScale().x, 2.5f);
  GameManager::AddScore(100);
  GameManager::AddScore(100);
  EXPECT_EQ(label.transform().localScale(), Vector3(2.5f));
  EXPECT_EQ(w->service<Tweens>().count(label), 1);
  w.run(1);
  EXPECT_EQ(label.transform().localScale(), Vector3(2.5f));  // the new pop waits its 0.1 s delay
  EXPECT_EQ(w->prefs().getInt("Score"), 300);
}

// The check sits in RemoveEnemy, so a level without enemies doesn't show the section however long
// it runs. Two added and one removed leave 1; the second removal reaches 0 and shows it, and a
// third takes the count to -1 and shows it again.
TEST_F(Level, EndSectionShowsOnlyWhenEnemiesExistedAndAllDied) {
  startLevel();
  w.run(20);
  EXPECT_FALSE(active("End"));  // no enemy at all: nothing calls RemoveEnemy
  GameManager::AddToEnemyCount();
  GameManager::AddToEnemyCount();
  GameManager::RemoveEnemy();
  EXPECT_EQ(manager().enemies(), 1);
  EXPECT_FALSE(active("End"));
  GameManager::RemoveEnemy();
  EXPECT_TRUE(active("End"));
  object("End").setActive(false);
  GameManager::RemoveEnemy();  // again at zero or below: shown again
  EXPECT_TRUE(active("End"));
  EXPECT_EQ(manager().enemies(), -1);
}

// The first death raises deadPub to 1 and the second puts it back to 0 and asks for the reload.
// That reload happens in the next frame, so the old manager can still be read right after the
// call, with gameOver still set.
TEST_F(Level, TheSecondDeathReloadsTheLevel) {
  startLevel();
  Ref<GameManager> first = GameManager::myslf;
  GameManager::RegisterPlayerDeath();
  EXPECT_EQ(first->deadPub, 1);
  EXPECT_TRUE(first->gameOver);
  EXPECT_TRUE(first->deadLife);
  w.run(1);
  EXPECT_TRUE(first);  // one death: no reload
  GameManager::RegisterPlayerDeath();
  EXPECT_EQ(first->deadPub, 0);
  EXPECT_TRUE(first->gameOver);
  w.run(1);
  // The Ref turns empty because its manager went with the old scene, and the new one starts with
  // its death state cleared.
  EXPECT_FALSE(first);
  ASSERT_TRUE(GameManager::myslf);
  EXPECT_EQ(GameManager::myslf->deadPub, 0);
  EXPECT_FALSE(GameManager::myslf->gameOver);
  EXPECT_EQ(w->currentSceneIndex(), 1);
}

// Without a death Restart does nothing, so the Ref survives the next frame; after one, the same
// call reloads the level.
TEST_F(Level, RestartReloadsOnlyAfterADeath) {
  startLevel();
  Ref<GameManager> first = GameManager::myslf;
  first->Restart();
  w.run(1);
  EXPECT_TRUE(first);
  GameManager::RegisterPlayerDeath();
  first->Restart();
  w.run(1);
  EXPECT_FALSE(first);
}

// The sequence goes back and forth so that both changes start from the opposite state, and -1
// after 5 resumes a level that is already running. The level canvas and the HUD with the NPCs are
// shown in turn, not together.
TEST_F(Level, PausseZeroShowsTheLevelCanvasAnyOtherValueResumes) {
  startLevel();
  struct Case {
    int choix;
    bool levels;
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{0, true}, Case{5, false}, Case{-1, false}}) {
    manager().Pausse(c.choix);
    EXPECT_EQ(active("Levels"), c.levels) << c.choix;
    EXPECT_EQ(active("HUD"), !c.levels) << c.choix;
    EXPECT_EQ(active("NPCs"), !c.levels) << c.choix;
  }
  EXPECT_EQ(w->time().timeScale(), 1.0f);
}

// The inner scope ends the other world, which must clear the published manager. The fixture's own
// world hasn't loaded a level, so after that scope there is no manager and the static calls have
// to return without one.
TEST_F(Level, ManagerIsPublishedOnCreationAndGoneWithItsWorld) {
  {
    test::TestWorld other(1, buildList());
    other->loadSceneNow(1);
    EXPECT_TRUE(GameManager::myslf);  // before any start
  }
  EXPECT_FALSE(GameManager::myslf);
  GameManager::AddScore(5);  // no manager: ignored
  GameManager::RegisterPlayerDeath();
}

// ---- Weapon selector display ----------------------------------------------------------------

// Frames of 0.125 s reach 3 s exactly after 24 frames.
constexpr float dt = 0.125f;

// Choosing a weapon sets the image timer to 0, whatever the start frame had added, so 23 frames
// give 2.875 s and the display is still open; the 24th reaches 3 s. The collapse then copies the
// pictures of the highlighted selector into the summary and hides both rows.
TEST_F(Level, ChosenWeaponCollapsesIntoTheSummaryAfterThreeSeconds) {
  startLevel(dt);
  GameManager::SelectWeapon(PlayerWeaponType::SHOTGUN);
  EXPECT_THAT(activeChildren("HUD/Selectors"), ::testing::ElementsAre("Sel_shotgun"));
  EXPECT_FALSE(active("HUD/AllSelector"));
  w.run(23, dt);  // 2.875 s
  EXPECT_EQ(activeChildren("HUD/Images").size(), 7u);
  EXPECT_THAT(activeChildren("HUD/Selectors"), ::testing::ElementsAre("Sel_shotgun"));
  EXPECT_FALSE(active("HUD/AllSelector"));
  EXPECT_FALSE(active("HUD/ImageSelector"));
  w.run(1, dt);  // 3 s
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_shotgun");
  EXPECT_EQ(sprite("HUD/ImageSelector"), "shotgun");
  EXPECT_TRUE(active("HUD/AllSelector"));
  EXPECT_TRUE(active("HUD/ImageSelector"));
  EXPECT_TRUE(activeChildren("HUD/Images").empty());
  EXPECT_TRUE(activeChildren("HUD/Selectors").empty());
  w.run(10, dt);  // later collapsed frames find no selector and keep the sprites
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_shotgun");

  manager().Select();  // expands again with no selector highlighted
  w.run(1, dt);
  EXPECT_EQ(activeChildren("HUD/Images").size(), 7u);
  EXPECT_TRUE(activeChildren("HUD/Selectors").empty());
  EXPECT_FALSE(active("HUD/AllSelector"));
  // This collapse finds no highlighted selector, so the summary keeps the shotgun from the one
  // before.
  w.run(24, dt);
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_shotgun");
}

// SelectWeapon shows six of the images itself, not the knife's: the next frame step shows all seven.
TEST_F(Level, SelectWeaponShowsTheImagesButTheKnifesUntilTheNextFrame) {
  startLevel(dt);
  // With the start frame these make 25 frames, 3.125 s, so the display has collapsed before the
  // weapon is chosen.
  w.run(24, dt);  // collapsed: every image hidden
  ASSERT_TRUE(activeChildren("HUD/Images").empty());
  GameManager::SelectWeapon(PlayerWeaponType::AK47);
  EXPECT_THAT(activeChildren("HUD/Images"), ::testing::ElementsAre("Img_gun", "Img_mitraillette", "Img_ak47",
                                                                   "Img_shotgun", "Img_bazooka", "Img_silencieux"));
  w.run(1, dt);
  EXPECT_EQ(activeChildren("HUD/Images").size(), 7u);
}

// The collapse copies a selector that is active in the scene: one switched on under a hidden
// parent does not count, though it is active itself and later in the table.
TEST_F(Level, TheCollapseSkipsASelectorUnderAHiddenParent) {
  startLevel(dt);
  GameManager::SelectWeapon(PlayerWeaponType::AK47);
  GameObject& hidden = w->createObject("Hidden", &object("HUD").transform());
  hidden.setActive(false);
  GameObject& bazooka = object("HUD/Selectors/Sel_bazooka");
  // Moving the selector keeps its own switch separate from its parent's: it is turned on itself
  // but not active in the scene. If it counted, it would win over the ak47 as the later slot.
  bazooka.transform().setParent(&hidden.transform());
  bazooka.setActive(true);
  w.run(24, dt);
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_ak47");
  EXPECT_EQ(sprite("HUD/ImageSelector"), "ak47");
}

// NONE restarts the timer but moves no highlight, so the pistol's selector is still there to be
// copied 24 frames later.
TEST_F(Level, SelectWeaponNoneKeepsTheSelectorsAsTheyAre) {
  startLevel(dt);
  GameManager::SelectWeapon(PlayerWeaponType::PISTOL);
  w.run(1, dt);
  GameManager::SelectWeapon(PlayerWeaponType::NONE);
  EXPECT_EQ(manager().timerForImage, 0.0f);
  EXPECT_THAT(activeChildren("HUD/Selectors"), ::testing::ElementsAre("Sel_gun"));
  w.run(24, dt);
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_gun");
  EXPECT_EQ(sprite("HUD/ImageSelector"), "gun");
}

// The collapse goes through the selectors in table order and a later active one overwrites an
// earlier, so the bazooka replaces the ak47 in the summary.
TEST_F(Level, WithTwoSelectorsActiveTheLaterSlotWins) {
  startLevel(dt);
  object("HUD/Selectors/Sel_ak47").setActive(true);
  object("HUD/Selectors/Sel_bazooka").setActive(true);
  w.run(24, dt);
  EXPECT_EQ(sprite("HUD/AllSelector"), "selecteur_bazooka");
  EXPECT_EQ(sprite("HUD/ImageSelector"), "bazooka");
}

struct StoredWeaponCase {
  const char* lastArme;
  const char* selector;
  const char* image;
  friend void PrintTo(const StoredWeaponCase& c, std::ostream* out) { *out << "lastArme '" << c.lastArme << "'"; }
};

class StoredWeapon : public Level, public ::testing::WithParamInterface<StoredWeaponCase> {};

// An empty or blank name falls back to the knife, a known one picks its own pictures, and an
// unknown one, 'Gun' with its capital included, leaves the scene's sprites alone.
TEST_P(StoredWeapon, PicksTheSummaryPicturesAtStart) {
  const StoredWeaponCase& c = GetParam();
  w->prefs().setString("lastArme", c.lastArme);
  // Scene sprites the restore must leave alone for unknown names.
  w->loadSceneNow(1);
  // Set between loading and the first frame, since start does the restoring. A sprite that belongs
  // to no weapon makes an untouched picture recognisable.
  object("HUD/AllSelector").getComponent<Image>()->sprite = findSprite("playVideo");
  object("HUD/ImageSelector").getComponent<Image>()->sprite = findSprite("playVideo");
  w.run(1);
  EXPECT_EQ(sprite("HUD/AllSelector"), c.selector);
  EXPECT_EQ(sprite("HUD/ImageSelector"), c.image);
  EXPECT_FALSE(active("HUD/AllSelector"));  // the restore shows nothing by itself
}

INSTANTIATE_TEST_SUITE_P(
    Level, StoredWeapon,
    ::testing::Values(StoredWeaponCase{"", "selecteur_couteau", "couteau"},
                      StoredWeaponCase{"  ", "selecteur_couteau", "couteau"},
                      StoredWeaponCase{"silencieux", "selecteur_silencieux", "silencieux"},
                      StoredWeaponCase{"ak47", "selecteur_ak47", "ak47"},
                      StoredWeaponCase{"Gun", "playVideo", "playVideo"},
                      StoredWeaponCase{"laser", "playVideo", "playVideo"}),
    [](const auto& info) {
      // The empty and the blank text can't serve as test names, so they get words; the other
      // values are valid names already.
      const std::string stored = info.param.lastArme;
      if (stored.empty()) return std::string("empty");
      if (stored.find_first_not_of(' ') == std::string::npos) return std::string("blank");
      return stored;
    });

// Two images after the missing one are switched off first, so it shows that the step doesn't reach
// them. The ak47 and silencieux images are in the list because they are still on from the first
// frame; clearing the manager's reference doesn't hide the object.
TEST_F(Level, AMissingImageEndsTheSelectorStepButNotTheFrame) {
  startLevel(dt);
  for (const char* path : {"HUD/Images/Img_shotgun", "HUD/Images/Img_bazooka"}) object(path).setActive(false);
  manager().imageAk47 = nullptr;
  GameManager::RegisterPlayerDeath();
  w.run(2, dt);
  // Visited in table order: the images before the missing one are shown, the later ones not.
  EXPECT_THAT(activeChildren("HUD/Images"), ::testing::ElementsAre("Img_knife", "Img_gun", "Img_mitraillette",
                                                                   "Img_ak47", "Img_silencieux"));
  // The image timer also holds the start frame, three in all, while the death timer counts the two
  // frames since the death.
  EXPECT_NEAR(manager().timerForImage, 2 * dt + dt, 1e-6f);
  // The revive step after it still runs: its death timer counts, and the offer comes at 1 s.
  EXPECT_NEAR(manager().timer, 2 * dt, 1e-6f);
  // Six more frames make eight since the death, 1 s at 0.125 s each.
  w.run(6, dt);
  EXPECT_TRUE(active("HUD/RestartPub"));
}

}  // namespace
}  // namespace furtif

namespace furtif {
namespace {

// The ad identity: the game's settings unless the level's scene gives its own game id; test
// mode when either asks for it.
TEST(LevelAds, StartInitialisesTheAdServiceWithTheSettingsUnlessTheSceneSaysOtherwise) {
  struct Case {
    const char* name;
    GameSettings settings;
    nlohmann::json sceneFields;  // added to the scene's GameManager
    const char* gameId;
    bool testMode;
  };
  // The scene's game id replaces that of the settings, but the test modes are combined: in the
  // last case a false in the scene can't switch off the true of the settings.
  const Case cases[] = {
      {"fromTheSettings", {.adsGameId = "studio-42", .adsTestMode = true}, nlohmann::json::object(), "studio-42", true},
      {"sceneGameIdWins", {.adsGameId = "studio-42", .adsTestMode = false}, {{"gameId", "from-scene"}}, "from-scene",
       false},
      {"sceneTestModeAdds", {.adsGameId = "studio-42", .adsTestMode = false}, {{"testMode", true}}, "studio-42", true},
      {"bothFromTheScene", {.adsGameId = "studio-42", .adsTestMode = true},
       {{"gameId", "from-scene"}, {"testMode", false}}, "from-scene", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    nlohmann::json scene = nlohmann::json::parse(test::readText(test::fixture("scenes/level.json").string()));
    for (auto& object : scene["objects"]) {
      // Objects without components are skipped because indexing the missing key would add a null
      // entry to the scene that is written out.
      if (!object.contains("components")) continue;
      for (auto& component : object["components"]) {
        // Merges the case's fields into those of the fixture: a key already there is overwritten,
        // the others stay.
        if (component["type"] == "GameManager") component["fields"].update(c.sceneFields);
      }
    }
    const auto file = test::writeFile(folder, "level.json", scene.dump());
    test::TestWorld w(1, {{"Menu", file}, {"Niveau1", file}});
    GameSettings settings = c.settings;
    // Points the connectivity check at the local machine, so the test needs no outside network.
    settings.connectivityUrl = "http://127.0.0.1:9/";
    // The settings must be in place before the level starts, as start reads the ad identity from
    // them.
    w->service<Settings>().setGame(settings);
    w->loadSceneNow(1);
    w.run(1);
    // After start the manager's own fields hold the combined result, even where the scene gave no
    // value.
    EXPECT_EQ(GameManager::myslf->gameId, c.gameId);
    EXPECT_EQ(GameManager::myslf->testMode, c.testMode);
    EXPECT_TRUE(w->service<Ads>().isInitialized());
    EXPECT_TRUE(w->log().contains("ads: initialised, game '" + std::string(c.gameId) + "'" +
                                  (c.testMode ? ", test mode" : "")));
  }
}

}  // namespace
}  // namespace furtif
