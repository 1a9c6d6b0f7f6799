// The older menu controller: a level picker stepped with previous and next buttons, a weapon
// panel showing one entry at a time with its price, and a purchase without confirmation.
//
// `Prix` holds positive prices. An entry is owned when its sprite name occurs in the copy of
// "Armes" taken on start; its label then reads "0". A purchase pays through the level manager,
// so the scene holds a GameManager.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "platform/ui/Sprite.h"

namespace furtif {

class Menu : public Component {
 public:
  static void reflect(Reflector<Menu>& r);

  // Level canvas and menu canvas.
  Ref<GameObject> Cniveaux;
  Ref<GameObject> Cmenu;
  // Shows the chosen level's number, or "MENU" for level 0 (an object with a Text).
  Ref<GameObject> testMesh;
  // Picture slots (objects with an Image): entries 0 to 2, then entries from 3 on.
  Ref<GameObject> armesImage;
  Ref<GameObject> armesImage2;
  // The level-choice, weapon and options panels.
  Ref<GameObject> niveauImage;
  Ref<GameObject> armeActive;
  Ref<GameObject> option;
  // The price label (an object with a Text).
  Ref<GameObject> prixText;
  std::vector<SpriteRef> Armes;
  std::vector<int> Prix;
  // The highest unlocked level, read on start.
  int sceneName = 0;
  // The level chosen in the picker.
  int choixScene = 0;
  // The weapon entry on show.
  int choix = 0;
  // The panel used last: 0 options, 1 level choice, 2 weapons.
  int CChoix = 0;
  bool achete = false;
  std::string startName;

  // 0 loads the chosen level; anything else loads it when the level panel was used last,
  // and otherwise opens that panel first.
  void Jouer(int choice);
  // Non-zero shows the menu canvas, 0 the level canvas; both close the options.
  void Niveaux(int activations);
  // 1 steps up to the highest unlocked level, 0 down to the menu (level 0).
  void NiveauChoix(int button);
  void ArmeActive();
  void OptionActive();
  // 0 shows the previous entry, 1 the next; the ends of the list stop the move.
  void ArmeChoix(int button);
  // Buys the entry on show when it is affordable and not owned.
  void Achter();

 protected:
  void start() override;
  void update() override;

 private:
  bool hasEntry(int index) const;
  void showLevel();
  void showPrice(int index);
  void showEntryPicture();
};

}  // namespace furtif
