// The weapon shop half of NewMenu: browsing the entries, the price label, the purchase with its
// confirmation, and the video entry that pays points through the level manager.
#include <cmath>

#include "game/GameManager.h"
#include "game/ScalePop.h"
#include "menu/MenuControls.h"
#include "menu/NewMenu.h"
#include "platform/Ads.h"
#include "platform/GameSettings.h"
#include "platform/World.h"
#include "player/PlayerWeaponType.h"

namespace furtif {

namespace {

using menu::setActive;

constexpr std::string_view videoMarker = "playVideo";
constexpr Color boughtColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color priceColor{1.0f};

// The pulse of the price label (a refused purchase) and of both labels after a purchase.
void pulse(const Ref<GameObject>& label) {
  if (GameObject* object = label.get()) ScalePop(*object, 2.0f, 0.5f, 0.1f);
}

}  // namespace

void NewMenu::startShop() {
  Preferences& prefs = world().prefs();
  if (isBlank(prefs.getString("Armes"))) prefs.setString("Armes", "couteau");
  startName = prefs.getString("Armes");
  if (const GameObject* slot = armesImage1.get()) maxSize = slot->transform().position();
}

bool NewMenu::hasEntry() const {
  return choix >= 0 && static_cast<std::size_t>(choix) < Armes.size() && static_cast<std::size_t>(choix) < Prix.size();
}

std::string_view NewMenu::entryName() const { return hasEntry() ? menu::nameOf(Armes[choix]) : ""; }

bool NewMenu::owned() const { return menu::occursIn(entryName(), startName); }

void NewMenu::showPrice() {
  if (hasEntry()) menu::setText(prixText, "PRIX : " + std::to_string(Prix[choix]));
}

// Shows the first slot for a sprite well smaller than the first slot's distance from the screen's
// corner, else the second; returns the slot shown. The entry on show must exist.
const Ref<GameObject>& NewMenu::choosePictureSlot() {
  const SpriteRef& sprite = Armes[choix];
  const Vector2 size = sprite ? sprite->textureRect().size() : Vector2(0.0f);
  const bool first = glm::length(maxSize) > glm::length(size) + 100.0f;
  setActive(first ? armesImage2 : armesImage1, false);
  setActive(first ? armesImage1 : armesImage2, true);
  return first ? armesImage1 : armesImage2;
}

void NewMenu::canvasArmesActive() {
  setActive(canvasGame, false);
  setActive(canvasArmes, true);
  setActive(canvasOptions, false);
  setActive(canvasJoystick, false);
  setActive(canvasGameThis, false);
  setActive(activerLaPub, false);
  setActive(armesImage2, false);
  setActive(armesImage1, true);
  if (!hasEntry()) return;
  menu::setSprite(armesImage1, Armes[choix]);
  showPrice();
}

void NewMenu::ArmeChoix(int button) {
  const int entries = static_cast<int>(std::min(Armes.size(), Prix.size()));
  if (button == 0 && choix > 0) --choix;
  if (button == 1 && choix + 1 < entries) ++choix;
  if (!hasEntry()) return;
  menu::setSprite(choosePictureSlot(), Armes[choix]);
  if (!owned()) showPrice();
}

void NewMenu::Acheter() {
  if (hasEntry() && !owned() && menu::affords(world().prefs().getInt("Score"), Prix[choix])) {
    setActive(canvasGame, false);
    setActive(canvasArmes, false);
    setActive(canvasOptions, false);
    setActive(canvasJoystick, false);
    setActive(canvasGameThis, false);
    setActive(canvasValidationArmes, true);
    return;
  }
  pulse(prixText);
}

void NewMenu::ConfirmationAcheter(int confirmation) {
  GameManager* manager = GameManager::myslf.get();
  if (confirmation == 1) {
    canvasArmesActive();
    if (manager && manager->activePubFail) setActive(activerLaPub, true);
    return;
  }
  // Without a manager nothing could be paid for.
  if (confirmation != 0 || !manager || !hasEntry()) return;
  const std::string name(entryName());
  const bool video = name.find(videoMarker) != std::string::npos;
  if (video) playVideoEntry();
  if (manager->activePubFail) {
    setActive(activerLaPub, true);
    return;
  }
  Preferences& prefs = world().prefs();
  const std::string armes = prefs.getString("Armes");
  // An entry without a sprite sells nothing.
  if (name.empty() || !menu::affords(prefs.getInt("Score"), Prix[choix]) || menu::occursIn(name, armes)) return;
  GameManager::AddScore(Prix[choix]);
  // The entry decides, not the stored text: a stored "Armes" holding the marker must not make
  // a paid weapon go unrecorded.
  if (!video) {
    prefs.setString("Armes", armes + name);
    Prix[choix] = 0;
    menu::setText(prixText, "0");
    achete = true;
  }
  canvasArmesActive();
}

// The check blocks the game thread for up to 5 s; the video counts as watched once asked for.
void NewMenu::playVideoEntry() {
  GameManager& manager = *GameManager::myslf;
  if (Ads* ads = world().findService<Ads>()) ads->initialize(manager.gameId, manager.testMode);
  const Settings* settings = world().findService<Settings>();
  manager.GetHtmlFromUri(settings ? settings->game().connectivityUrl : GameSettings{}.connectivityUrl);
  manager.OnAdsReady(manager.myPlacementId);
  manager.OnAdsDidFinish(manager.myPlacementId, AdResult::Finished);
}

void NewMenu::updateShop() {
  if (achete) {
    startName = world().prefs().getString("Armes");
    showPrice();
    pulse(prixText);
    pulse(scoreText);
    achete = false;
  }
  if (!hasEntry()) return;
  if (Text* label = menu::textOf(prixText)) {
    if (owned()) {
      label->text = "ACHETÉ";
      label->color = boughtColor;
    } else {
      label->color = priceColor;
    }
  }
  choosePictureSlot();
  menu::setSprite(armesImage1, Armes[choix]);
}

}  // namespace furtif
