// The menu controller of the menu scene and of every level's HUD: the level list, the
// confirmation before a level loads, resuming at the highest unlocked level, the pause, the
// error canvas, the score label and the weapon shop.
//
// Level n is the scene with build-list index n; index 0 is the menu. The level list holds
// "MENU" and "NIVEAU 1" ... "NIVEAU n" for the highest unlocked level n ("Niveau"); `Jouer`
// reads the chosen number back from the list's caption (one digit, two for a nine-character
// caption), so the list stops at level 99.
//
// The shop (NewMenuShop.cpp) shows one entry of `Armes` at a time with its `Prix` value: the
// score change a purchase causes (minus the price for a weapon, the reward of the video entry,
// whose sprite name contains "playVideo"). A weapon is owned when its sprite name occurs in the
// stored "Armes"; a purchase appends it. Purchases go through the level manager (score,
// connectivity check, video), so a scene with a shop holds a GameManager.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace furtif {

class NewMenu : public Component {
 public:
  static void reflect(Reflector<NewMenu>& r);

  // The level list and the label that shows its chosen entry (its caption).
  Ref<Dropdown> niveaux;
  Ref<Text> niveauxChoix;
  // The game view: the joystick's canvas and the level's HUD.
  Ref<GameObject> canvasJoystick;
  Ref<GameObject> canvasGameThis;
  // Menu canvases: level list, shop, options, the two confirmation dialogs, error, pause.
  Ref<GameObject> canvasGame;
  Ref<GameObject> canvasArmes;
  Ref<GameObject> canvasOptions;
  Ref<GameObject> canvasValidationGame;
  Ref<GameObject> canvasValidationArmes;
  Ref<GameObject> canvasErreur404;
  Ref<GameObject> canvasPause;
  // The shop's notice for a failed connectivity check.
  Ref<GameObject> activerLaPub;
  // The shop's two picture slots (objects with an Image) and its price label (with a Text).
  Ref<GameObject> armesImage1;
  Ref<GameObject> armesImage2;
  Ref<GameObject> prixText;
  // "SCORE : " and the stored score (an object with a Text).
  Ref<GameObject> scoreText;

 private:
  std::vector<DropdownOption> options;

 public:
  // The shop entries in display order and, at the same index, the score change of each.
  std::vector<SpriteRef> Armes;
  std::vector<int> Prix;
  // The highest unlocked level, read on start.
  int sceneName = 0;
  // The level chosen with Jouer.
  int niveauChoix = 0;
  // The shop entry on show.
  int choix = 0;

 private:
  // Shared by Pause and PauseButton; 0 is the game view without pause.
  int pause = 0;

 public:
  int currentScore = 0;

 private:
  bool achete = false;

 public:
  // Copy of "Armes" taken on start and after each purchase.
  std::string startName;

 private:
  // World position of armesImage1 on start; its length decides the picture slot.
  Vector3 maxSize{0.0f};

 public:
  // ---- Bound to UI controls -------------------------------------------------------------
  void canvasGameActive();
  void canvasOptionsActive();
  // Hides the menus and asks for confirmation of the level chosen in the list.
  void Jouer();
  // 0 loads the chosen level, 1 returns to the menu, anything else does nothing.
  void ConfirmationJouer(int confirmation);
  // Loads the highest unlocked level.
  void LastGame();
  // Loads level 1.
  void FirstGame();
  // Toggles between the menu canvas and the game view; the time scale is not touched.
  void Pause();
  // Toggles the time scale between 0 and 1 and the pause overlay.
  void PauseButton();
  // Closes the error canvas and returns to the game view.
  void erreur404();

  // ---- The shop (NewMenuShop.cpp) -------------------------------------------------------
  // Opens the shop on the entry on show.
  void canvasArmesActive();
  // 0 shows the previous entry, 1 the next; the ends of the list stop the move.
  void ArmeChoix(int button);
  // Asks for confirmation of the entry on show, or pulses the price when it is owned or
  // not affordable.
  void Acheter();
  // 0 buys the entry on show (the video entry: checks the network, shows the video and pays
  // its reward), 1 cancels; anything else does nothing. Ownership and the score are checked
  // again, so a second confirmation buys nothing.
  void ConfirmationAcheter(int confirmation);

  int pauseCount() const { return pause; }
  const Vector3& pictureSlotThreshold() const { return maxSize; }

 protected:
  void start() override;
  void update() override;

 private:
  void unlockFirstLevel();
  void buildLevelList();
  void showScore();
  bool showGameView();

  // The shop's halves.
  void startShop();
  void updateShop();
  bool hasEntry() const;
  std::string_view entryName() const;
  bool owned() const;
  const Ref<GameObject>& choosePictureSlot();
  void showPrice();
  void playVideoEntry();
};

}  // namespace furtif
