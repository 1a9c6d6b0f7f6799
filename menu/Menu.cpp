/*
 * Drives a level picker and a weapon shop from button calls, writing the results straight to
 * labels, pictures and panels. start() reads the unlocked level and the owned weapons from the
 * preferences; the picker then uses the level as its upper limit. CChoix passes from one button
 * call to the next and decides whether a non-zero Jouer loads a level or opens the level panel.
 * Achter pays and stores a purchase at once, then leaves achete set so that the next update()
 * redraws the price.
 */
#include "menu/Menu.h"

#include <algorithm>
#include <climits>

#include "game/GameManager.h"
#include "menu/MenuControls.h"
#include "platform/World.h"

namespace furtif {

namespace {

using menu::setActive;

// Entries 0 to this one show in the first picture slot.
constexpr int lastEntryOfFirstSlot = 2;

// Minus a price, kept inside the 32-bit range.
int negated(int price) { return price == INT_MIN ? INT_MAX : -price; }

}  // namespace

void Menu::reflect(Reflector<Menu>& r) {
  r.field("Cniveaux", &Menu::Cniveaux);
  r.field("Cmenu", &Menu::Cmenu);
  r.field("testMesh", &Menu::testMesh);
  r.field("armesImage", &Menu::armesImage);
  r.field("armesImage2", &Menu::armesImage2);
  r.field("niveauImage", &Menu::niveauImage);
  r.field("armeActive", &Menu::armeActive);
  r.field("option", &Menu::option);
  r.field("prixText", &Menu::prixText);
  r.field("Armes", &Menu::Armes);
  r.field("Prix", &Menu::Prix);
  r.field("sceneName", &Menu::sceneName);
  r.field("choixScene", &Menu::choixScene);
  r.field("choix", &Menu::choix);
  r.field("CChoix", &Menu::CChoix);
  r.field("achete", &Menu::achete);
  r.field("startName", &Menu::startName);
  r.check([](const Menu& m) { return menu::shopListsFault(m.Armes, m.Prix); });

  r.operation("Jouer", &Menu::Jouer);
  r.operation("Niveaux", &Menu::Niveaux);
  r.operation("NiveauChoix", &Menu::NiveauChoix);
  r.operation("ArmeActive", &Menu::ArmeActive);
  r.operation("OptionActive", &Menu::OptionActive);
  r.operation("ArmeChoix", &Menu::ArmeChoix);
  r.operation("Achter", &Menu::Achter);
}

// The shorter list sets the limit, so a true result makes both Armes[index] and Prix[index] valid.
// With either list empty, no index passes.
bool Menu::hasEntry(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < std::min(Armes.size(), Prix.size());
}

void Menu::showLevel() { menu::setText(testMesh, choixScene == 0 ? "MENU" : std::to_string(choixScene)); }

void Menu::showPrice(int index) {
  if (hasEntry(index)) menu::setText(prixText, std::to_string(Prix[index]));
}

// The picker opens on the highest unlocked level. A stored level of zero or less is first replaced
// by 1 in the preferences, so the read that follows gets at least 1.
void Menu::start() {
  CChoix = 0;
  Preferences& prefs = world().prefs();
  if (prefs.getInt("Niveau") <= 0) prefs.setInt("Niveau", 1);
  choixScene = sceneName = prefs.getInt("Niveau");
  menu::setText(testMesh, std::to_string(choixScene));
  if (hasEntry(0)) menu::setSprite(armesImage, Armes[0]);
  showPrice(0);
  startName = prefs.getString("Armes");
  setActive(armesImage2, false);
}

void Menu::update() {
  if (achete) {
    showPrice(choix);
    achete = false;
  }
  // Runs on each update, so the price ArmeChoix writes for an owned entry is replaced by "0" on
  // the next one.
  if (hasEntry(choix) && menu::occursIn(menu::nameOf(Armes[choix]), startName)) menu::setText(prixText, "0");
}

void Menu::Jouer(int choice) {
  if (choice == 0) {
    world().loadScene(choixScene);
    return;
  }
  // Only a repeated press loads: the first opens the panel and leaves CChoix at 1, which the
  // second finds here. NiveauChoix sets 1 too, so stepping the level also readies the load.
  if (CChoix == 1) {
    world().loadScene(choixScene);
  } else {
    setActive(niveauImage, true);
    setActive(armeActive, false);
    setActive(option, false);
  }
  CChoix = 1;
}

void Menu::Niveaux(int activations) {
  setActive(Cniveaux, activations == 0);
  setActive(Cmenu, activations != 0);
  setActive(option, false);
}

void Menu::NiveauChoix(int button) {
  // With sceneName 4, a step from 3 gives 4 and a further press changes nothing.
  if (button == 1 && choixScene < sceneName) {
    ++choixScene;
    showLevel();
  }
  if (button == 0) {
    if (choixScene != 0) --choixScene;
    showLevel();
  }
  CChoix = 1;
}

void Menu::ArmeActive() {
  setActive(armeActive, true);
  if (hasEntry(0)) menu::setSprite(armesImage, Armes[0]);
  setActive(niveauImage, false);
  setActive(option, false);
  CChoix = 2;
}

void Menu::OptionActive() {
  setActive(armeActive, false);
  setActive(niveauImage, false);
  setActive(option, true);
  CChoix = 0;
}

void Menu::ArmeChoix(int button) {
  // Signed, to compare with choix + 1. With 5 entries the last move goes from 3 to 4; with none,
  // choix stays put.
  const int entries = static_cast<int>(std::min(Armes.size(), Prix.size()));
  if (button == 0 && choix > 0) --choix;
  if (button == 1 && choix + 1 < entries) ++choix;
  showEntryPicture();
  showPrice(choix);
  CChoix = 2;
}

void Menu::showEntryPicture() {
  if (!hasEntry(choix)) return;
  const bool first = choix <= lastEntryOfFirstSlot;
  setActive(first ? armesImage2 : armesImage, false);
  setActive(first ? armesImage : armesImage2, true);
  menu::setSprite(first ? armesImage : armesImage2, Armes[choix]);
}

void Menu::Achter() {
  if (!hasEntry(choix) || !GameManager::myslf) return;
  Preferences& prefs = world().prefs();
  // Read afresh because startName keeps its value from start(); a second press on an entry just
  // bought is refused here.
  const std::string armes = prefs.getString("Armes");
  const std::string name(menu::nameOf(Armes[choix]));
  // An entry without a sprite sells nothing.
  if (name.empty() || prefs.getInt("Score") < Prix[choix] || menu::occursIn(name, armes)) return;
  // AddScore takes a change, so a price of 50 is passed as -50.
  GameManager::AddScore(negated(Prix[choix]));
  prefs.setString("Armes", armes + name);
  Prix[choix] = 0;
  achete = true;
}

FURTIF_COMPONENT(Menu)

}  // namespace furtif
