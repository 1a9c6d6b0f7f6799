// The level's manager: score and its persistence, enemy bookkeeping and the level's end,
// the player's deaths, restart and pause, and the HUD's weapon selector display.
//
// One per level scene. It publishes itself in `myslf` on creation; every other component reaches
// it through `myslf` or the static operations, which do nothing while no manager exists.
#pragma once

#include <string>

#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Reflection.h"
#include "player/PlayerWeaponType.h"

namespace furtif {

class GameManager : public Component {
 public:
  static void reflect(Reflector<GameManager>& r);

  // HUD labels (objects with a Text); the second one pops on every change.
  Ref<GameObject> scoreText2;
  Ref<GameObject> scoreTextBG2;
  // Error notice shown at start after a failed revive.
  Ref<GameObject> erreurPub;
  // The three objects of the revive offer.
  Ref<GameObject> restartMessage;
  Ref<GameObject> restartPub;
  Ref<GameObject> textPub;
  // Selector images (objects with an Image), one per weapon.
  Ref<GameObject> knifeSelector;
  Ref<GameObject> gunSelector;
  Ref<GameObject> mitrailletteSelector;
  Ref<GameObject> ak47Selector;
  Ref<GameObject> shotgunSelector;
  Ref<GameObject> bazookaSelector;
  Ref<GameObject> silencieuxSelector;
  // Activated when the enemy count falls to zero or below.
  Ref<GameObject> endSection;
  // Level canvas shown by Pausse(0).
  Ref<GameObject> Cniveaux;
  // Template instantiated to revive the player.
  Ref<GameObject> playGame;
  // Game canvas shown by Pausse with any other argument.
  Ref<GameObject> CGame;
  // Parent of the level's enemies.
  Ref<GameObject> NPCs;
  // The two images of the collapsed selector display.
  Ref<GameObject> allSelector;
  Ref<GameObject> imageSelector;
  // Per-weapon images of the expanded selector display.
  Ref<GameObject> imageKnif;
  Ref<GameObject> imageGun;
  Ref<GameObject> imageMitraillette;
  Ref<GameObject> imageAk47;
  Ref<GameObject> imageShutgun;
  Ref<GameObject> imageBazooka;
  Ref<GameObject> imageSilencieux;

  int currentScore = 0;
  // Deaths in the current attempt: 0 or 1 (the second reloads the level).
  int deadPub = 0;
  // The current manager; null while none exists.
  static inline Ref<GameManager> myslf;
  bool gameOver = false;
  bool activePub = false;
  bool activePubFinish = false;
  bool activePubFail = false;
  bool deadLife = false;
  // Seconds since the first death of the attempt.
  float timer = 0.0f;
  // Seconds since the last weapon selection.
  float timerForImage = 0.0f;
  // The revive offer has not been shown yet in this scene.
  bool time = true;

 private:
  int enemyCount = 0;

 public:
  std::string myPlacementId = "rewardedVideo";
  // Empty: the game's settings give it on creation (adsGameId).
  std::string gameId;
  // Also on when the settings say so (adsTestMode).
  bool testMode = false;

  // ---- Static operations: act on myslf --------------------------------------------------
  // Adds (or, negative, subtracts) points, refreshes and pops the labels, stores "Score".
  static void AddScore(int pointsAdded);
  static void AddToEnemyCount();
  // At zero or below the end section is (re)activated.
  static void RemoveEnemy();
  // The second death of an attempt reloads the level.
  static void RegisterPlayerDeath();
  // Expands the selector display with `weaponType`'s selector highlighted.
  static void SelectWeapon(PlayerWeaponType weaponType);

  // ---- Bound to UI controls -------------------------------------------------------------
  // Reloads the level, only after a death.
  void Restart();
  // 0 shows the level canvas and hides the game; anything else does the reverse.
  void Pausse(int choix);
  // Reopens the expanded selector display.
  void Select();

  // ---- Death, revive and connectivity ----------------------------------------------------
  // Shows the revive offer, running the connectivity check (blocks up to 5 s) between the
  // restart prompt and the two video objects.
  static void deadPubRegister();
  // The revive-by-video control: hides the offer, shows the video, asks for the revive.
  void PlayPub();
  // Grants the requested revive (a new player from playGame) or, when the last check failed
  // or no video was finished, reloads the level with the error notice.
  void checkPlayer();
  // The connectivity check: activePubFail is false only for a final status of 200..298.
  void GetHtmlFromUri(const std::string& resource);
  // Shows the video when `placementId` is myPlacementId.
  void OnAdsReady(const std::string& placementId);
  // Records a video result; the placement is not looked at.
  void OnAdsDidFinish(const std::string& placementId, AdResult showResult);

  int enemies() const { return enemyCount; }

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void addScore(int pointsAdded);
  void removeEnemy();
  void registerPlayerDeath();
  void selectWeapon(PlayerWeaponType weaponType);
  void showScore();
  void reloadScene();
  void initializeAds();
  void showReviveOffer();
  void updateReviveFlow();
  void restoreSelector();
  void updateSelectorDisplay();
  bool showExpandedSelector();
  bool collapseSelector();
};

}  // namespace furtif
