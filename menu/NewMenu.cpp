/*
 * Switches between menu canvases and the game view, and turns the chosen level into a scene load.
 * start() settles the unlocked level, builds the list from it and then prepares the shop; update()
 * refreshes the score label and the shop. Choosing a level takes two calls: Jouer stores the
 * number in niveauChoix and opens the dialog, and ConfirmationJouer loads it or goes back. The
 * pause counter is shared by both pause toggles, one switching canvases and the other stopping
 * time.
 */
#include "menu/NewMenu.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "menu/MenuControls.h"
#include "platform/World.h"

namespace furtif {

namespace {

using menu::setActive;

// The caption carries the number from this position: "NIVEAU 4", "NIVEAU 12".
constexpr std::size_t numberPosition = 7;
// Two digits at most, so a longer list could not be read back.
constexpr int highestListedLevel = 99;

// The number of a level caption, or nothing when there is none where it should be.
std::optional<int> levelNumberOf(std::string_view caption) {
  // "MENU" has 4 characters and ends here without a number. Passing this test also means that at
  // least one character follows for the digit check.
  if (caption.size() <= numberPosition) return std::nullopt;
  // "NIVEAU 12" has 9 characters and gives two digits, "NIVEAU 4" has 8 and gives one. The test is
  // on the exact length, so a change to the caption's wording must change numberPosition and this
  // 9 together.
  const std::size_t digits = caption.size() == 9 ? 2 : 1;
  const std::string_view number = caption.substr(numberPosition, digits);
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  // The result code can be ignored: the text is one or two checked digits, which always parse and
  // fit an int.
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

}  // namespace

void NewMenu::reflect(Reflector<NewMenu>& r) {
  r.field("niveaux", &NewMenu::niveaux);
  r.field("niveauxChoix", &NewMenu::niveauxChoix);
  r.field("canvasJoystick", &NewMenu::canvasJoystick);
  r.field("canvasGameThis", &NewMenu::canvasGameThis);
  r.field("canvasGame", &NewMenu::canvasGame);
  r.field("canvasArmes", &NewMenu::canvasArmes);
  r.field("canvasOptions", &NewMenu::canvasOptions);
  r.field("canvasValidationGame", &NewMenu::canvasValidationGame);
  r.field("canvasValidationArmes", &NewMenu::canvasValidationArmes);
  r.field("canvasErreur404", &NewMenu::canvasErreur404);
  r.field("canvasPause", &NewMenu::canvasPause);
  r.field("activerLaPub", &NewMenu::activerLaPub);
  r.field("armesImage1", &NewMenu::armesImage1);
  r.field("armesImage2", &NewMenu::armesImage2);
  r.field("prixText", &NewMenu::prixText);
  r.field("scoreText", &NewMenu::scoreText);
  r.state("options", &NewMenu::options);
  r.field("Armes", &NewMenu::Armes);
  r.field("Prix", &NewMenu::Prix);
  r.field("sceneName", &NewMenu::sceneName);
  r.field("niveauChoix", &NewMenu::niveauChoix);
  r.field("choix", &NewMenu::choix);
  r.state("pause", &NewMenu::pause);
  r.field("currentScore", &NewMenu::currentScore);
  r.state("achete", &NewMenu::achete);
  r.field("startName", &NewMenu::startName);
  r.state("maxSize", &NewMenu::maxSize);
  // Ties the two shop lists together, since Prix is read at the index of the entry in Armes.
  r.check([](const NewMenu& m) { return menu::shopListsFault(m.Armes, m.Prix); });

  r.operation("canvasGameActive", &NewMenu::canvasGameActive);
  r.operation("canvasOptionsActive", &NewMenu::canvasOptionsActive);
  r.operation("canvasArmesActive", &NewMenu::canvasArmesActive);
  r.operation("Jouer", &NewMenu::Jouer);
  r.operation("ConfirmationJouer", &NewMenu::ConfirmationJouer);
  r.operation("LastGame", &NewMenu::LastGame);
  r.operation("FirstGame", &NewMenu::FirstGame);
  r.operation("Pause", &NewMenu::Pause);
  r.operation("PauseButton", &NewMenu::PauseButton);
  r.operation("erreur404", &NewMenu::erreur404);
  r.operation("ArmeChoix", &NewMenu::ArmeChoix);
  r.operation("Acheter", &NewMenu::Acheter);
  r.operation("ConfirmationAcheter", &NewMenu::ConfirmationAcheter);
}

// ---- Life cycle ------------------------------------------------------------------------------

void NewMenu::start() {
  // Must come before buildLevelList, which takes its length from the sceneName set here.
  unlockFirstLevel();
  buildLevelList();
  startShop();
}

void NewMenu::update() {
  showScore();
  updateShop();
}

void NewMenu::unlockFirstLevel() {
  Preferences& prefs = world().prefs();
  if (prefs.getInt("Niveau") <= 0) prefs.setInt("Niveau", 1);
  sceneName = prefs.getInt("Niveau");
}

void NewMenu::buildLevelList() {
  options.clear();
  // The loop includes last, so an entry's position equals its level number: with sceneName 3 the
  // list holds "MENU" and levels 1 to 3, four entries in all.
  const int last = std::min(sceneName, highestListedLevel);
  for (int i = 0; i <= last; ++i) {
    options.push_back({i == 0 ? "MENU" : "NIVEAU " + std::to_string(i), nullptr});
  }
  if (Dropdown* list = niveaux.get()) {
    // Old entries go first; addOptions alone would put the new list behind them.
    list->clearOptions();
    list->addOptions(options);
  }
}

void NewMenu::showScore() {
  currentScore = world().prefs().getInt("Score");
  menu::setText(scoreText, "SCORE : " + std::to_string(currentScore));
}

// ---- Canvas switches -------------------------------------------------------------------------

void NewMenu::canvasGameActive() {
  setActive(canvasGame, true);
  setActive(canvasArmes, false);
  setActive(canvasOptions, false);
  setActive(canvasJoystick, false);
  setActive(canvasGameThis, false);
  setActive(canvasValidationGame, false);
  setActive(activerLaPub, false);
}

void NewMenu::canvasOptionsActive() {
  setActive(canvasGame, false);
  setActive(canvasArmes, false);
  setActive(canvasOptions, true);
  setActive(canvasJoystick, false);
  setActive(canvasGameThis, false);
}

// Stops at the first missing object and says so.
bool NewMenu::showGameView() {
  // The order counts: && skips the rest after a missing object, so without canvasOptions the menus
  // before it are hidden but the joystick and HUD are not shown. Pause and erreur404 finish their
  // own step only when the whole chain succeeded.
  return setActive(canvasGame, false) && setActive(canvasArmes, false) && setActive(canvasOptions, false) &&
         setActive(canvasJoystick, true) && setActive(canvasGameThis, true) &&
         setActive(canvasValidationGame, false) && setActive(canvasValidationArmes, false);
}

void NewMenu::erreur404() {
  if (showGameView()) setActive(canvasErreur404, false);
}

// ---- Levels ----------------------------------------------------------------------------------

void NewMenu::Jouer() {
  setActive(canvasGame, false);
  setActive(canvasArmes, false);
  setActive(canvasOptions, false);
  setActive(canvasJoystick, false);
  setActive(canvasGameThis, false);
  setActive(canvasValidationGame, true);
  // Read when the dialog opens, so the confirmation works on the stored number and not on the
  // caption.
  if (const Text* caption = niveauxChoix.get()) {
    if (auto number = levelNumberOf(caption->text)) niveauChoix = *number;
  }
}

void NewMenu::ConfirmationJouer(int confirmation) {
  if (confirmation == 1) canvasGameActive();
  if (confirmation == 0) world().loadScene(niveauChoix);
}

// Reads the preferences rather than sceneName, so a level unlocked since start() counts.
void NewMenu::LastGame() { world().loadScene(world().prefs().getInt("Niveau")); }

void NewMenu::FirstGame() { world().loadScene(1); }

// ---- Pause -----------------------------------------------------------------------------------

void NewMenu::Pause() {
  if (pause != 0) {
    if (showGameView()) --pause;
    return;
  }
  canvasGameActive();
  ++pause;
}

void NewMenu::PauseButton() {
  if (pause != 0) {
    // Resuming sets the scale to 1 outright; a different scale in force before the pause is not
    // restored.
    world().time().setTimeScale(1.0f);
    setActive(canvasPause, false);
    --pause;
    return;
  }
  world().time().setTimeScale(0.0f);
  setActive(canvasPause, true);
  ++pause;
}

FURTIF_COMPONENT(NewMenu)

}  // namespace furtif
