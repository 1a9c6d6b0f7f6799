// The keys the player chose in the options (platform/GameOptions.h) turned into what the game
// reads. A movement or weapon action reaches the game as the key the rules read for it (the
// arrows, "1", "2"), whichever key the player gave it; attack, pause and back-to-menu are
// presses of the game's own controls. The keys the rules give a meaning to are never passed on
// as themselves, so a key taken from an action no longer acts; every other key is.
#pragma once

#include <map>
#include <vector>

#include "platform/GameOptions.h"
#include "platform/Preferences.h"

namespace furtif::front {

class KeyRouter {
 public:
  // Reads the bindings; called before each key goes down, so a change in the options applies
  // to the next key.
  void reload(const Preferences& prefs);
  std::vector<options::KeyAction> actionsOf(int gameCode) const;

  // The key the rules read for a movement or weapon action; -1 for the others.
  static int ruleKeyOf(options::KeyAction action);
  // Keys the rules read (the arrows, W A S D, 1, 2): they reach the game only through actions.
  static bool readByRules(int gameCode);

  // Key-holding bookkeeping: `pressed` answers the game keys to press for a physical key that
  // went down (none already held through another physical key); `released` those to release.
  std::vector<int> pressed(int physicalKey, const std::vector<int>& gameKeys);
  std::vector<int> released(int physicalKey);
  void releaseAll();

 private:
  std::map<int, std::vector<options::KeyAction>> actions_;  // game key code -> actions
  std::map<int, std::vector<int>> held_;  // physical key -> game keys it holds
  std::map<int, int> holders_;  // game key -> physical keys holding it
};

}  // namespace furtif::front
