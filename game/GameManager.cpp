/*
 * Runs a level's shared state: the saved score, the enemy count that opens the end section, the
 * sequence of death, ad and revive, and the weapon selector display. Static calls go through
 * `myslf`, set in awake and cleared in onDestroy, and do nothing when no manager is registered.
 * Each frame steps the selector display, then the revive flow. `deadPub`, `activePub`,
 * `activePubFinish` and `activePubFail` carry the revive sequence from frame to frame, while the
 * preferences carry the score and the error flag across scene reloads.
 */
#include "game/GameManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "game/ScalePop.h"
#include "platform/Ads.h"
#include "platform/GameSettings.h"
#include "platform/UI.h"
#include "platform/WebClient.h"
#include "platform/World.h"

namespace furtif {

namespace {

// One weapon slot of the selector display, in the order every step visits them.
struct Slot {
  PlayerWeaponType type;
  // Pointers to members, not objects, so that one constant table serves whichever manager applies
  // it with `this->*`.
  Ref<GameObject> GameManager::*selector;
  Ref<GameObject> GameManager::*image;
};

constexpr std::array<Slot, 7> slots{{
    {PlayerWeaponType::KNIFE, &GameManager::knifeSelector, &GameManager::imageKnif},
    {PlayerWeaponType::PISTOL, &GameManager::gunSelector, &GameManager::imageGun},
    {PlayerWeaponType::MITRAILLETTE, &GameManager::mitrailletteSelector, &GameManager::imageMitraillette},
    {PlayerWeaponType::AK47, &GameManager::ak47Selector, &GameManager::imageAk47},
    {PlayerWeaponType::SHOTGUN, &GameManager::shotgunSelector, &GameManager::imageShutgun},
    {PlayerWeaponType::BAZOOKA, &GameManager::bazookaSelector, &GameManager::imageBazooka},
    {PlayerWeaponType::SILENCIEUX, &GameManager::silencieuxSelector, &GameManager::imageSilencieux},
}};

// How long the full selector stays open after `timerForImage` was last reset.
constexpr float expandedSeconds = 3.0f;

const Slot* slotOf(PlayerWeaponType type) {
  auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.type == type; });
  return it == slots.end() ? nullptr : &*it;
}

// Null-safe activation of a scene setting; false when the object is missing.
bool setActive(const Ref<GameObject>& object, bool active) {
  if (!object) return false;
  object->setActive(active);
  return true;
}

Image* imageOf(const Ref<GameObject>& object) { return object ? object->getComponent<Image>() : nullptr; }

void setLabel(const Ref<GameObject>& object, int value) {
  if (Text* label = object ? object->getComponent<Text>() : nullptr) label->text = std::to_string(value);
}

// Scores saturate instead of wrapping round past the 32-bit range.
int saturatingAdd(int a, int b) {
  // The sum is taken in a wider type because int overflow is undefined: 2147483647 + 10 comes out
  // as 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void GameManager::reflect(Reflector<GameManager>& r) {
  r.field("scoreText2", &GameManager::scoreText2);
  r.field("scoreTextBG2", &GameManager::scoreTextBG2);
  r.field("erreurPub", &GameManager::erreurPub);
  r.field("restartMessage", &GameManager::restartMessage);
  r.field("restartPub", &GameManager::restartPub);
  r.field("textPub", &GameManager::textPub);
  r.field("knifeSelector", &GameManager::knifeSelector);
  r.field("gunSelector", &GameManager::gunSelector);
  r.field("mitrailletteSelector", &GameManager::mitrailletteSelector);
  r.field("ak47Selector", &GameManager::ak47Selector);
  r.field("shotgunSelector", &GameManager::shotgunSelector);
  r.field("bazookaSelector", &GameManager::bazookaSelector);
  r.field("silencieuxSelector", &GameManager::silencieuxSelector);
  r.field("endSection", &GameManager::endSection);
  r.field("Cniveaux", &GameManager::Cniveaux);
  r.field("playGame", &GameManager::playGame);
  r.field("CGame", &GameManager::CGame);
  r.field("NPCs", &GameManager::NPCs);
  r.field("allSelector", &GameManager::allSelector);
  r.field("imageSelector", &GameManager::imageSelector);
  r.field("imageKnif", &GameManager::imageKnif);
  r.field("imageGun", &GameManager::imageGun);
  r.field("imageMitraillette", &GameManager::imageMitraillette);
  r.field("imageAk47", &GameManager::imageAk47);
  r.field("imageShutgun", &GameManager::imageShutgun);
  r.field("imageBazooka", &GameManager::imageBazooka);
  r.field("imageSilencieux", &GameManager::imageSilencieux);
  r.field("currentScore", &GameManager::currentScore);
  r.field("deadPub", &GameManager::deadPub);
  r.field("gameOver", &GameManager::gameOver);
  r.field("activePub", &GameManager::activePub);
  r.field("activePubFinish", &GameManager::activePubFinish);
  r.field("activePubFail", &GameManager::activePubFail);
  r.field("deadLife", &GameManager::deadLife);
  r.field("timer", &GameManager::timer);
  r.field("timerForImage", &GameManager::timerForImage);
  r.field("time", &GameManager::time);
  r.state("enemyCount", &GameManager::enemyCount);
  r.field("myPlacementId", &GameManager::myPlacementId);
  r.field("gameId", &GameManager::gameId);
  r.field("testMode", &GameManager::testMode);

  // The score, enemy, death and weapon operations act on the instance they are called on, whereas
  // the static functions go through `myslf`.
  r.operation("AddScore", &GameManager::addScore);
  r.operation("AddToEnemyCount", [](GameManager& m) { ++m.enemyCount; });
  r.operation("RemoveEnemy", &GameManager::removeEnemy);
  r.operation("RegisterPlayerDeath", &GameManager::registerPlayerDeath);
  r.operation("SelectWeapon", [](GameManager& m, int type) { m.selectWeapon(static_cast<PlayerWeaponType>(type)); });
  r.operation("Restart", &GameManager::Restart);
  r.operation("Pausse", &GameManager::Pausse);
  r.operation("Select", &GameManager::Select);
  r.operation("deadPubRegister", &GameManager::showReviveOffer);
  r.operation("PlayPub", &GameManager::PlayPub);
  r.operation("checkPlayer", &GameManager::checkPlayer);
  r.operation("OnAdsReady", [](GameManager& m) { m.OnAdsReady(m.myPlacementId); });
  // The argument is the AdResult: 0 Failed, 1 Skipped, 2 Finished.
  r.operation("OnAdsDidFinish", [](GameManager& m, int result) {
    m.OnAdsDidFinish(m.myPlacementId, static_cast<AdResult>(result));
  });
}

// ---- Life cycle ------------------------------------------------------------------------------

void GameManager::awake() {
  // The manager that wakes last receives the static calls.
  myslf = refTo(this);
  // The ad identity comes from the game's settings unless the scene gives its own.
  if (const auto* settings = world().findService<Settings>()) {
    if (gameId.empty()) gameId = settings->game().adsGameId;
    // Either side can turn test mode on; a scene can't turn off what the settings turn on.
    testMode = testMode || settings->game().adsTestMode;
  }
}

void GameManager::onDestroy() {
  // Checked first so that an old manager destroyed after a new one has woken doesn't unregister
  // the new one.
  if (myslf.raw() == this) myslf = nullptr;
}

void GameManager::start() {
  Preferences& prefs = world().prefs();
  // checkPlayer leaves this flag just before it reloads the scene; resetting it here shows the
  // error once.
  if (prefs.getString("Erreur404") == "true") {
    setActive(erreurPub, true);
    prefs.setString("Erreur404", "false");
  }
  activePub = false;
  deadPub = 0;
  setActive(restartMessage, false);
  setActive(restartPub, false);
  setActive(textPub, false);
  // Replaces a score set in the scene; addScore stores every change, so the score survives a
  // reload.
  currentScore = prefs.getInt("Score");
  showScore();
  // A pause from the previous level's menu does not carry over.
  world().time().setTimeScale(1.0f);
  initializeAds();
  restoreSelector();
}

void GameManager::update() {
  updateSelectorDisplay();
  updateReviveFlow();
}

// ---- Score, enemies, deaths ------------------------------------------------------------------

void GameManager::AddScore(int pointsAdded) {
  if (GameManager* m = myslf.get()) m->addScore(pointsAdded);
}

void GameManager::AddToEnemyCount() {
  if (GameManager* m = myslf.get()) ++m->enemyCount;
}

void GameManager::RemoveEnemy() {
  if (GameManager* m = myslf.get()) m->removeEnemy();
}

void GameManager::RegisterPlayerDeath() {
  if (GameManager* m = myslf.get()) m->registerPlayerDeath();
}

void GameManager::SelectWeapon(PlayerWeaponType weaponType) {
  if (GameManager* m = myslf.get()) m->selectWeapon(weaponType);
}

void GameManager::addScore(int pointsAdded) {
  currentScore = saturatingAdd(currentScore, pointsAdded);
  showScore();
  if (GameObject* label = scoreTextBG2.get()) ScalePop(*label, 2.5f, 0.25f, 0.1f);
  world().prefs().setInt("Score", currentScore);
}

void GameManager::showScore() {
  setLabel(scoreText2, currentScore);
  setLabel(scoreTextBG2, currentScore);
}

void GameManager::removeEnemy() {
  --enemyCount;
  // At or below zero, so removing more enemies than were counted still opens the end. Only a
  // removal tests the count: a level that starts with no enemies doesn't open its end from here.
  if (enemyCount <= 0) setActive(endSection, true);
}

// The first death leaves `deadPub` at 1, which starts the wait for the revive offer in
// updateReviveFlow. Neither PlayPub nor checkPlayer resets it, so a death after a revive counts as
// the second and reloads the scene at once.
void GameManager::registerPlayerDeath() {
  ++deadPub;
  deadLife = true;
  if (deadPub == 2) {
    gameOver = true;
    deadPub = 0;
    reloadScene();
  }
  gameOver = true;
}

void GameManager::Restart() {
  // Works only after a death; PlayPub clears `gameOver`, so once a revive is accepted this does
  // nothing.
  if (gameOver) reloadScene();
}

void GameManager::reloadScene() { world().reloadScene(); }

// 0 shows the levels and hides the game with its NPCs; any other value does the reverse. The time
// scale is not touched here.
void GameManager::Pausse(int choix) {
  const bool showLevels = choix == 0;
  setActive(Cniveaux, showLevels);
  setActive(CGame, !showLevels);
  setActive(NPCs, !showLevels);
}

void GameManager::initializeAds() {
  if (Ads* ads = world().findService<Ads>()) ads->initialize(gameId, testMode);
}

// ---- Death, revive and connectivity ----------------------------------------------------------

void GameManager::updateReviveFlow() {
  // Set by PlayPub and handled at the next step. The result has to be recorded before checkPlayer
  // runs, since checkPlayer reloads the scene unless `activePubFinish` is set.
  if (activePub) {
    // The video counts as watched as soon as it was asked for.
    OnAdsDidFinish(myPlacementId, AdResult::Finished);
    checkPlayer();
    deadLife = true;
  }
  if (deadPub == 1) {
    timer += world().time().delta();
    // `time` is a one-shot gate, closed once the offer is out so that it isn't repeated every
    // frame. With frames of 0.4 s the offer comes on the third, at 1.2 s.
    if (timer >= 1.0f && time) {
      showReviveOffer();
      time = false;
    }
  } else {
    timer = 0.0f;
  }
}

void GameManager::deadPubRegister() {
  if (GameManager* m = myslf.get()) m->showReviveOffer();
}

// Reached after the wait in updateReviveFlow, or directly by name or static call. Only the restart
// message depends on there being exactly one death; the rest of the offer is shown in any case.
void GameManager::showReviveOffer() {
  if (deadPub == 1) {
    setActive(restartMessage, true);
    if (GameObject* prompt = restartMessage.get()) ScalePop(*prompt, 2.0f, 0.5f, 0.1f);
  }
  // Runs before the revive control appears, so `activePubFail` already holds the result when the
  // player accepts.
  GetHtmlFromUri(world().service<Settings>().game().connectivityUrl);
  initializeAds();
  setActive(restartPub, true);
  if (GameObject* control = restartPub.get()) ScalePop(*control, 2.0f, 0.5f, 0.1f);
  setActive(textPub, true);
  if (GameObject* caption = textPub.get()) ScalePop(*caption, 2.2f, 0.7f, 0.5f);
}

void GameManager::GetHtmlFromUri(const std::string& resource) {
  const WebResponse response = world().service<WebClient>().get({resource, 5000});
  // Only the status counts; the body is dropped. An answer of 200 clears the flag, even one left
  // by a skipped ad, while no answer or a 404 sets it.
  activePubFail = !(response.answered() && response.status >= 200 && response.status < 299);
}

// Accepts the offer: hides it, asks for the ad through OnAdsReady and raises `activePub`, which
// makes updateReviveFlow finish the revive.
void GameManager::PlayPub() {
  setActive(restartMessage, false);
  setActive(restartPub, false);
  setActive(textPub, false);
  OnAdsReady(myPlacementId);
  gameOver = false;
  activePub = true;
  deadLife = true;
}

void GameManager::OnAdsReady(const std::string& placementId) {
  if (placementId == myPlacementId) world().service<Ads>().show(myPlacementId);
}

// Only records the outcome for checkPlayer to act on, whichever placement it came from. A failed
// ad is logged and changes neither flag, so earlier results stand.
void GameManager::OnAdsDidFinish(const std::string&, AdResult showResult) {
  switch (showResult) {
    case AdResult::Failed:
      world().log().info("The ad did not finish due to an error.");
      break;
    case AdResult::Skipped:
      activePubFail = true;
      break;
    case AdResult::Finished:
      activePubFinish = true;
      break;
  }
}

void GameManager::checkPlayer() {
  // Both flags matter: updateReviveFlow always reports a finished ad, so there it is a failed
  // connection check or an earlier skip that refuses the revive.
  if (!activePubFinish || activePubFail) {
    // Stored in the preferences because the manager's own fields don't carry over to the reloaded
    // scene, where start reads it.
    world().prefs().setString("Erreur404", "true");
    reloadScene();
    return;
  }
  if (const GameObject* revived = playGame.get()) {
    // The copy appears where `playGame` itself stands. If that object is missing only the copy is
    // left out; the request is closed either way.
    world().instantiate(*revived, revived->transform().position(), revived->transform().rotation());
  }
  activePub = false;
}

// ---- Weapon selector display -----------------------------------------------------------------

void GameManager::Select() { timerForImage = 0.0f; }

void GameManager::selectWeapon(PlayerWeaponType weaponType) {
  // Restarts the expanded period, so the selector stays open for three seconds after the latest
  // choice.
  timerForImage = 0.0f;
  setActive(allSelector, false);
  setActive(imageSelector, false);
  // The knife's picture is left to the next frame step, which shows all seven.
  for (auto image : {&GameManager::imageGun, &GameManager::imageMitraillette, &GameManager::imageAk47,
                     &GameManager::imageShutgun, &GameManager::imageBazooka, &GameManager::imageSilencieux}) {
    setActive(this->*image, true);
  }
  const Slot* chosen = slotOf(weaponType);
  // A type without a slot still opens the display but leaves the selectors as they were.
  if (!chosen) return;
  // Comparing addresses works because `chosen` points into this same table. At most the chosen
  // selector stays active, and collapseSelector relies on that to find the weapon to sum up.
  for (const Slot& slot : slots) setActive(this->*slot.selector, &slot == chosen);
}

// Copies the stored weapon's pictures into the summary, so that the collapsed display is right
// before any choice is made. It activates nothing, and a stored text that names no weapon keeps
// the scene's own pictures.
void GameManager::restoreSelector() {
  const std::string stored = world().prefs().getString("lastArme");
  const auto type = weaponStored(stored);
  if (!type) return;
  // Relies on `slots` covering each type weaponStored can return; a type added there without a
  // slot would dereference null here.
  const Slot& slot = *slotOf(*type);
  Image* summary = imageOf(allSelector);
  Image* selector = imageOf(this->*slot.selector);
  if (summary && selector) summary->sprite = selector->sprite;
  Image* summaryWeapon = imageOf(imageSelector);
  Image* weapon = imageOf(this->*slot.image);
  if (summaryWeapon && weapon) summaryWeapon->sprite = weapon->sprite;
}

void GameManager::updateSelectorDisplay() {
  timerForImage += world().time().delta();
  // A missing object ends the step for this frame; the rest of the frame update goes on.
  if (timerForImage < expandedSeconds) {
    showExpandedSelector();
  } else {
    collapseSelector();
  }
}

// Returns false at the first missing object, keeping the changes made up to then; the next frame
// tries again from the beginning.
bool GameManager::showExpandedSelector() {
  if (!setActive(allSelector, false) || !setActive(imageSelector, false)) return false;
  for (const Slot& slot : slots) {
    if (!setActive(this->*slot.image, true)) return false;
  }
  return true;
}

// Reads the active selector's pictures into the summary, then swaps the full display for it. The
// copying has to come before the selectors are hidden, since an active selector is the only sign
// of the current weapon. On later frames none is active, so the summary keeps its pictures. If
// several were active, the last in slot order would win.
bool GameManager::collapseSelector() {
  for (const Slot& slot : slots) {
    const Ref<GameObject>& selector = this->*slot.selector;
    if (!selector) return false;
    if (!selector->activeInHierarchy()) continue;
    Image* summary = imageOf(allSelector);
    Image* selectorImage = imageOf(selector);
    Image* summaryWeapon = imageOf(imageSelector);
    Image* weapon = imageOf(this->*slot.image);
    // Returning before anything is hidden leaves the selector active, so the copy can still be
    // made on a later frame.
    if (!summary || !selectorImage || !summaryWeapon || !weapon) return false;
    summary->sprite = selectorImage->sprite;
    summaryWeapon->sprite = weapon->sprite;
  }
  if (!setActive(allSelector, true) || !setActive(imageSelector, true)) return false;
  for (const Slot& slot : slots) {
    if (!setActive(this->*slot.image, false)) return false;
  }
  for (const Slot& slot : slots) {
    if (!setActive(this->*slot.selector, false)) return false;
  }
  return true;
}

FURTIF_COMPONENT(GameManager)

}  // namespace furtif
